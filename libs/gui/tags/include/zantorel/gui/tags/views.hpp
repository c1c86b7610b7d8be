// The Tags page of the right panel: the search box, the folded tree of tags in a list
// that lays out only the rows in view, the selected tag's reference, its page, its five
// fields and the save, revert and move buttons. It hands back a page to go to and at
// most one edit a frame.
#pragma once

#include <optional>

#include "zantorel/gui/tags/tags.hpp"
#include "zantorel/gui/theme/palette.hpp"

namespace zantorel::gui {
class Context;
}

namespace zantorel::gui::tags {

struct TagsPanelOutput {
    std::optional<std::uint64_t> go_to_page;
    std::optional<engine::Edit> edit;
};

TagsPanelOutput tags_panel_ui(Context& ctx, const ThemePalette& palette, engine::DocId doc, const TagList& tags,
                              TagsPanelState& state, bool editable);

}  // namespace zantorel::gui::tags
