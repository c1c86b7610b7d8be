// The links listed in the same walk that tells a later reader of the pages' annotations
// which of them it need not load again.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "zantorel/annot/links.hpp"

namespace zantorel::annot {

// list_links, which also sets not_widgets[n] for every annotation object n it loaded
// whose /Subtype is not Widget (the vector grows as needed; nothing else is cleared)
// and, when given `widgets`, puts there each loaded one that is a widget.
std::vector<LinkInfo> list_links(const cos::Document& doc, std::vector<bool>& not_widgets,
                                 std::unordered_map<std::uint32_t, cos::ObjectRef>* widgets = nullptr);

}  // namespace zantorel::annot
