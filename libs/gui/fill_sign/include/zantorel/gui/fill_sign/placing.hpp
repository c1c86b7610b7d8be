// What a click of a Fill & Sign tool on a page places: a check, cross or dot 12 points
// square and a line 36 by 4 points centred on the click, or a text box opened there;
// the date, signature and initials answer what they need instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "zantorel/engine/edit.hpp"
#include "zantorel/gui/canvas/mapping.hpp"
#include "zantorel/gui/edits/typed_input.hpp"
#include "zantorel/gui/input/context.hpp"

namespace zantorel::gui::fill_sign {

// The tools, in the order of the catalogue's Fill & Sign items.
enum class FillTool : std::uint8_t { Text, Check, Cross, Dot, Line, Date, Signature, Initials };

struct FillSignClick {
    enum class Kind : std::uint8_t { Nothing, Add, NeedSignature, NeedInitials, Refused };
    Kind kind = Kind::Nothing;
    std::optional<engine::Edit> edit;
    std::string text;  // the refusal
};

// What the tool places at (x, y) of `page` in PDF user space. The Text tool opens a new
// box there (committing a box that holds text); `size` is the Fill & Sign text size.
FillSignClick place_item(FillTool tool, std::size_t page, double x, double y, double size, const std::string& author,
                         bool signature_saved, bool initials_saved, edits::TypedInput& input);

// The mark's comment: 12 points square (a line 36 by 4) centred on (x, y).
engine::Edit fill_mark_edit(annot::SignMark mark, std::size_t page, double x, double y, const std::string& author);

// Per drawn page: the pointer's shape over the page and what a completed click places.
FillSignClick fill_sign_click(Context& ui, FillTool tool, std::size_t page, const canvas::DrawnPage& drawn,
                              const canvas::PageGeometry& geometry, bool pointer_on_pages, double size,
                              const std::string& author, bool signature_saved, bool initials_saved,
                              edits::TypedInput& input);

// The box of the Fill & Sign text being typed, over its page: Escape drops it, losing the
// focus ends it; the edit that adds the trimmed text when it ended with some.
std::optional<engine::Edit> fill_text_editor(Context& ui, engine::DocId doc, edits::TypedInput& input,
                                             std::span<const std::pair<std::size_t, canvas::DrawnPage>> drawn,
                                             std::span<const canvas::PageGeometry> pages, const std::string& author);

}  // namespace zantorel::gui::fill_sign
