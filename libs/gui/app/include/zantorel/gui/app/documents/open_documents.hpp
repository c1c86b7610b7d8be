// documents/: the documents of the other tabs, as the dialogs that take a second
// document (comparing, signing options) offer them.
#pragma once

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "zantorel/engine/engine.hpp"
#include "zantorel/gui/canvas/tab.hpp"

namespace zantorel::gui::app {

// In tab order, the id and display name of every tab's document but `except`'s that the
// engine still holds open; tabs whose document was closed are left out.
std::vector<std::pair<engine::DocId, std::string>> other_open_documents(std::span<const canvas::DocumentTab> tabs,
                                                                        engine::DocId except,
                                                                        const engine::Engine& engine);

}  // namespace zantorel::gui::app
