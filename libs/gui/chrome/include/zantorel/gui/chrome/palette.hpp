// The command palette's model: matching a typed query against the command and tool
// catalogues, ranking the rows, keeping the selected row, and what a frame's input
// does to the palette. The drawing lives with the window's views.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/engine/command_catalog.hpp"
#include "zantorel/gui/commands/availability.hpp"
#include "zantorel/gui/input/types.hpp"

namespace zantorel::gui::i18n {
class Language;
}

namespace zantorel::gui::chrome {

// The most rows the palette shows.
inline constexpr std::size_t kPaletteRows = 12;

// One candidate row.
struct PaletteEntry {
    std::uint64_t score = 0;  // lower ranks first
    std::string label;        // translated
    std::string detail;       // shortcut text, menu group, "Tool" or the item's page
    std::string_view icon;
    std::optional<std::string_view> page;    // tool pages and tool items
    std::optional<std::string_view> target;  // command id or tool item id
    bool enabled = true;
    friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};

// The query as matched: trimmed at both ends and folded.
std::string fold_palette_query(std::string_view query);

// The match position of the folded query in `text`: the byte offset of its first
// occurrence in the folded text; in a right-to-left language also every word of a
// query of several words; else 100 when its characters occur in order; none when not.
std::optional<std::uint64_t> palette_filter_match(std::string_view text, std::string_view folded_query,
                                                  bool right_to_left);

// The catalogue texts the palette matches, translated and folded once per interface
// language. Rebuilt by `refresh` when the calling thread's language has changed.
class PaletteTexts {
public:
    struct Texts {
        std::string label;   // translated
        std::string folded;  // the translated label folded
        std::string english_folded;
        std::string id_folded;  // empty for tool pages
        std::string detail;
    };
    struct CommandTexts {
        const engine::Command* command = nullptr;
        Texts texts;
    };
    struct ToolTexts {
        std::string_view page;
        std::optional<std::string_view> item;  // none for the page itself
        std::string_view icon;
        bool enabled = true;
        Texts texts;
    };

    // Builds the texts for the current language when they were built for another one.
    void refresh(bool mac_style = false);

    const std::vector<CommandTexts>& commands() const noexcept { return commands_; }
    const std::vector<ToolTexts>& tools() const noexcept { return tools_; }
    // How many times the texts were built; they are built once per language.
    std::size_t builds() const noexcept { return builds_; }

private:
    const i18n::Language* language_ = nullptr;
    bool mac_style_ = false;
    std::size_t builds_ = 0;
    std::vector<CommandTexts> commands_;
    std::vector<ToolTexts> tools_;
};

// The rows for a folded query, best first, at most 12: every matching command, then
// every matching tool page followed by its items (tool items that are commands are
// left to the command), sorted stably by score with enabled rows first among equals.
std::vector<PaletteEntry> palette_entries(const PaletteTexts& texts, std::string_view folded_query,
                                          const commands::CommandContext& context, bool right_to_left);

// Everything the rows depend on besides the catalogue: the folded query, the build of
// the catalogue texts, the reading direction and what command availability reads (the
// active document with its revision and access, the Combine view's state, two-up).
struct PaletteRowsKey {
    std::string query;
    std::size_t texts_build = 0;
    bool right_to_left = false;
    std::optional<engine::DocId> document;
    const void* document_state = nullptr;  // the open document's record, null when none
    std::uint64_t revision = 0;
    bool full_access = false;
    bool combine_showing = false;
    bool combine_can_undo = false;
    bool combine_can_redo = false;
    bool two_up = false;
    friend bool operator==(const PaletteRowsKey&, const PaletteRowsKey&) = default;
};
PaletteRowsKey palette_rows_key(const PaletteTexts& texts, std::string_view folded_query,
                                const commands::CommandContext& context, bool right_to_left);

// The rows of the open palette, filtered again only when their key changes, so that
// a frame with the same query and document draws the rows it has.
class PaletteRows {
public:
    // The rows for the query; `palette_entries` runs only when the key differs from
    // the last call's.
    const std::vector<PaletteEntry>& rows(const PaletteTexts& texts, std::string_view folded_query,
                                          const commands::CommandContext& context, bool right_to_left);
    // How many times the rows were filtered; a new value means new rows.
    std::size_t filterings() const noexcept { return filterings_; }

private:
    std::optional<PaletteRowsKey> key_;
    std::vector<PaletteEntry> rows_;
    std::size_t filterings_ = 0;
};

// The selected row, kept with the folded query it was chosen for.
struct PaletteSelection {
    std::string query;
    std::size_t index = 0;
    friend bool operator==(const PaletteSelection&, const PaletteSelection&) = default;
};

// The selection of this frame: the stored index while the query is the same, else the
// first row; clamped to the rows; moved by Arrow Down or else Arrow Up.
PaletteSelection next_palette_selection(const std::optional<PaletteSelection>& stored, std::string_view folded_query,
                                        std::size_t rows, bool arrow_down, bool arrow_up);

// The input of one frame that can close the palette or choose a row.
struct PaletteInput {
    bool escape = false;
    bool primary_pressed = false;
    std::optional<Vec2> pointer{};
    std::optional<Rect> previous_rect{};  // where the palette was drawn last frame
    bool enter = false;
    std::optional<std::size_t> clicked_row{};
};

struct PaletteOutcome {
    enum class Kind : std::uint8_t {
        StayOpen,
        Close,           // Escape: the query stays for the next opening
        CloseAndClear,   // a press outside the palette
        Choose,          // close, clear the query, then open `page` and run `target`
    };
    Kind kind = Kind::StayOpen;
    std::size_t row = 0;  // Choose
    friend bool operator==(const PaletteOutcome&, const PaletteOutcome&) = default;
};

// What the frame's input does, given the number of rows and the selected one. Enter
// with no row shown does nothing; a click chooses a disabled row too.
PaletteOutcome palette_outcome(const PaletteInput& input, std::size_t rows, std::size_t selected);

// The text shown when no row matches, translated.
std::string_view palette_empty_text();

}  // namespace zantorel::gui::chrome
