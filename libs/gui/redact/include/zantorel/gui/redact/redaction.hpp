// Redaction in the interface: the appearance every new mark takes (fill, overlay text
// of free text or exemption codes, its font, size, colour, alignment and repetition),
// the two built-in code sets, the records of the six redaction dialogs, and the marks
// they make: whole pages, the matches of a search, an area. All free of the toolkit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/annot/model.hpp"
#include "zantorel/engine/edit.hpp"
#include "zantorel/engine/redaction_search.hpp"
#include "zantorel/gui/dialogs/signing_pieces.hpp"
#include "zantorel/gui/widgets/dialog_controls.hpp"
#include "zantorel/redact/sanitize.hpp"

namespace zantorel::gui::redact_ui {

// --- appearance ------------------------------------------------------------------------------

// A named list of exemption codes.
struct RedactionCodeSet {
    std::string_view id;
    std::string_view name;  // shown as it is
    std::span<const std::string> codes;
};
// "U.S. FOIA" (16 codes), then "U.S. Privacy Act" (10 codes).
std::span<const RedactionCodeSet> redaction_code_sets();

struct RedactionProperties {
    dialogs::RedactionFill fill_colour = std::array<double, 3>{0, 0, 0};  // none: "No colour"
    std::string custom_text;
    std::vector<std::string> chosen_codes;  // in the order picked
    double font_size = 0;                   // 0 or less: sized to the area
    annot::Rgb font_colour{1, 0, 0};
    std::uint8_t alignment = 1;  // 0 left, 1 center, 2 right
    annot::CommentFont font = annot::CommentFont::Helvetica;
    bool repeat = false;
    std::size_t code_set = 0;  // index into redaction_code_sets()
    bool use_overlay = false;
    bool use_codes = false;

    const RedactionCodeSet& codes() const;
    // Empty without overlay; the chosen codes in the set's order joined by ", " (empty
    // when one is not in the set), or the custom text.
    std::string overlay_text() const;
    // The edit that adds one Redact annotation over the areas of the page.
    engine::Edit to_annotation(std::uint64_t page, std::vector<annot::Quad> areas, std::string author) const;
};

// A code button clicked: every equal entry goes, and the code comes last when it was
// not chosen before.
void toggle_code(RedactionProperties& properties, std::string_view code);
// Choosing a set empties the chosen codes.
void choose_code_set(RedactionProperties& properties, std::size_t set);
// "Auto-size text to fit redaction region": on sets 0, off sets 10 points.
void set_auto_size(RedactionProperties& properties, bool automatic);
// The codes of the set in rows of four (the last may be shorter).
std::vector<std::span<const std::string>> code_rows(const RedactionCodeSet& set);

// --- "Mark Page Range" -------------------------------------------------------------------------

struct RedactPagesState {
    std::uint64_t from = 1;  // 1-based
    std::uint64_t to = 1;
    bool current_page = true;
};
// The command's opening state: from the current page (0-based) to the last.
RedactPagesState pages_state_for(std::uint64_t current_page, std::uint64_t page_count);
// The 0-based pages to mark: the current page alone, or max(from, 1) up to min(to, count).
std::vector<std::uint64_t> pages_to_mark(const RedactPagesState& state, std::uint64_t current_page,
                                         std::uint64_t page_count);
// One mark over each page's whole MediaBox (content cropped away is marked too): none
// for no page, the plain "Add redaction mark" edit for one, else one step "Mark pages
// for redaction". `boxes` holds every page's MediaBox.
std::optional<engine::Edit> page_marks_edit(const RedactionProperties& properties,
                                            std::span<const std::uint64_t> pages, std::span<const geom::Rect> boxes,
                                            const std::string& author);

// --- "Find text and redact" ------------------------------------------------------------------

struct RedactSearchState {
    std::optional<std::uint64_t> result;  // marks made by the last "Mark all"
    FindRedactFields fields;
    // The entries of the word list as last counted, kept while the text stays the same.
    std::string counted_list;
    std::size_t counted = 0;
    bool ever_counted = false;
};
// The number of entries of the word list, parsed again only when the text changed.
std::size_t word_count(RedactSearchState& state);
// "No matches." or "{n} match(es) marked for redaction."; none before a search.
std::optional<std::string> search_result_text(std::optional<std::uint64_t> result);
// What to search for; none when the mode's terms are empty (a blank phrase, a list of
// blank lines): then nothing is read and the result is 0.
std::optional<engine::RedactionTerms> search_terms(const FindRedactFields& fields);
// One mark per match, as one step "Mark for redaction"; none without a match.
std::optional<engine::Edit> text_marks_edit(const RedactionProperties& properties,
                                            std::span<const engine::PageMatches> pages, const std::string& author);
std::uint64_t match_count(std::span<const engine::PageMatches> pages);
// A picked word-list file: its entries fill the list and the mode becomes the word
// list's; a file above 1,048,576 bytes is refused with the notice returned.
std::optional<std::string> take_word_list_file(FindRedactFields& fields, std::string_view name,
                                               std::span<const std::uint8_t> bytes);
std::string word_list_too_large_text(std::string_view name);

// --- "Apply redactions", "Remove hidden information", "Sanitize document" ---------------------

// "You are about to apply 1 redaction mark. …" / "… {n} redaction marks. …".
std::string apply_dialog_text(std::uint64_t marks);
// "Applied 1 redaction mark. Save to remove the content from the file." / "Applied {n} …".
std::string applied_toast(std::uint64_t marks);

struct HiddenInfoItem {
    std::uint64_t found = 0;
    redact::HiddenInfoCategory category = redact::HiddenInfoCategory::Metadata;
    bool selected = false;
    friend bool operator==(const HiddenInfoItem&, const HiddenInfoItem&) = default;
};
// One row per reported category in order, chosen when something was found.
std::vector<HiddenInfoItem> hidden_info_items(std::span<const redact::HiddenInfoCount> counts);
// The chosen categories with something found, in row order.
std::vector<engine::HiddenInfoCategory> chosen_hidden_categories(std::span<const HiddenInfoItem> items);
std::uint64_t chosen_hidden_total(std::span<const HiddenInfoItem> items);
// "Removed 1 hidden item. Save to remove them from the file." / "Removed {n} hidden items. …".
std::string removed_toast(std::uint64_t items);

// --- the dialogs' bodies ------------------------------------------------------------------------

// What a dialog's buttons answered in a frame.
struct RedactionAnswer {
    bool primary = false;  // OK, Mark all (also Enter in "Text to find"), Apply, Remove, Sanitize
    bool cancel = false;
    bool import_list = false;
};

}  // namespace zantorel::gui::redact_ui

namespace zantorel::gui {
class Context;
struct ThemePalette;
}  // namespace zantorel::gui

namespace zantorel::gui::redact_ui {

// "Pages from", the first and last page (1 to the count, greyed while `current_page`),
// "to" between them and "of {name}" with the count.
void redaction_page_range_row(Context& ctx, bool& current_page, std::uint64_t& from, std::uint64_t& to,
                              std::uint64_t page_count);
RedactionAnswer mark_page_range_dialog(Context& ctx, RedactPagesState& state, std::uint64_t page_count);
// `searching`: a search runs; "Mark all" waits disabled meanwhile.
RedactionAnswer find_and_redact_dialog(Context& ctx, RedactSearchState& state, const ThemePalette& palette,
                                       bool searching);
// The eleven rows of the "redact-props" grid, editing the record in place.
void redaction_properties_grid(Context& ctx, RedactionProperties& properties);
RedactionAnswer redaction_properties_dialog(Context& ctx, RedactionProperties& properties);
RedactionAnswer apply_redactions_dialog(Context& ctx, std::uint64_t marks, const ThemePalette& palette);
RedactionAnswer remove_hidden_dialog(Context& ctx, std::vector<HiddenInfoItem>& items, const ThemePalette& palette);
RedactionAnswer sanitize_dialog(Context& ctx, const ThemePalette& palette);

}  // namespace zantorel::gui::redact_ui
