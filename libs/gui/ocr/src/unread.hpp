// The failure text of a recognition run that read no page.
#pragma once

#include <span>
#include <string>

#include "zantorel/engine/document.hpp"
#include "zantorel/gui/ocr/state.hpp"

namespace zantorel::gui::ocr {

// Each page tried and why it gave nothing, and the first of the document's load
// warnings (a damaged file is repaired on opening, and what the repair lost is not on
// its pages).
std::string unread_file_text(const engine::OpenDocument& document, std::span<const PageOutcome> pages);

}  // namespace zantorel::gui::ocr
