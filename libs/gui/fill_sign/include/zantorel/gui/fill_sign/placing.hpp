// What a click of a Fill & Sign tool on a page places: a check, cross or dot 12 points
// square and a line 36 by 4 points centred on the click, a text box opened there, today's
// date, or the saved signature or initials starting at the click.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "zantorel/engine/edit.hpp"
#include "zantorel/gui/canvas/mapping.hpp"
#include "zantorel/gui/edits/typed_input.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/settings/records.hpp"

namespace zantorel::gui::fill_sign {

// The tools, in the order of the catalogue's Fill & Sign items.
enum class FillTool : std::uint8_t { Text, Check, Cross, Dot, Line, Date, Signature, Initials };

struct FillSignClick {
    // AddAndSelect: a saved signature or initials, after which the tool is put down.
    enum class Kind : std::uint8_t { Nothing, Add, AddAndSelect, NeedSignature, NeedInitials, Refused };
    Kind kind = Kind::Nothing;
    std::optional<engine::Edit> edit;
    std::string text;  // the refusal
};

// What a click needs besides the tool and the point.
struct PlacingInputs {
    double size = 10;  // the Fill & Sign text size
    std::string author;
    const std::optional<settings::SavedSig>* signature = nullptr;
    const std::optional<settings::SavedSig>* initials = nullptr;
    // Today as the Date tool writes it, or why it can't.
    std::expected<std::string, std::string> today = std::unexpected(std::string());
};

// What the tool places at (x, y) of `page` in PDF user space on a page turned by
// `rotation` (its /Rotate). The Text tool opens a new box there (committing a box that
// holds text).
FillSignClick place_item(FillTool tool, std::size_t page, std::int32_t rotation, double x, double y,
                         const PlacingInputs& inputs, edits::TypedInput& input);

// The saved graphic placed from (x, y): a typed or drawn signature comment, or the
// picture stamped in an "Add signature" / "Add initials" batch; 32 points high for a
// signature, 24 for initials, at most 150 wide. Nothing when it has nothing to draw.
std::optional<engine::Edit> saved_signature_edit(const settings::SavedSig& saved, bool initials, std::size_t page,
                                                 std::int32_t rotation, double x, double y, const std::string& author);

// The mark's comment: 12 points square (a line 36 by 4) centred on (x, y).
engine::Edit fill_mark_edit(annot::SignMark mark, std::size_t page, double x, double y, const std::string& author);

// Per drawn page: the pointer's shape over the page and what a completed click places.
FillSignClick fill_sign_click(Context& ui, FillTool tool, std::size_t page, const canvas::DrawnPage& drawn,
                              const canvas::PageGeometry& geometry, bool pointer_on_pages, const PlacingInputs& inputs,
                              edits::TypedInput& input);

// The box of the Fill & Sign text being typed, over its page: Escape drops it, losing the
// focus ends it; the edit that adds the trimmed text when it ended with some.
std::optional<engine::Edit> fill_text_editor(Context& ui, engine::DocId doc, edits::TypedInput& input,
                                             std::span<const std::pair<std::size_t, canvas::DrawnPage>> drawn,
                                             std::span<const canvas::PageGeometry> pages, const std::string& author);

}  // namespace zantorel::gui::fill_sign
