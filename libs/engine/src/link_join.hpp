// Joining the page reader's links with the comment layer's, in two steps for an open
// that lists the comment layer's links while the page reader still reads.
#pragma once

#include <vector>

#include "zantorel/annot/links.hpp"
#include "zantorel/engine/document.hpp"

namespace zantorel::engine::services {

// join_link_lists (services.hpp) over links that annot::list_links listed already.
std::vector<LinkRecord> join_listed_links(const std::vector<LinkRecord>& reader_links,
                                          std::vector<annot::LinkInfo> listed);

}  // namespace zantorel::engine::services
