// Small controls that dialogs of many areas draw every frame: page scope rows, print
// options, link destination fields, the space audit's cells, the
// find-and-redact inputs, protection options, certificate chains and the little button
// rows of form, comment and job dialogs. Each writes straight into the values it is
// handed and keeps nothing itself; the logic each applies is here too, free of the
// toolkit, so it is tested without drawing.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/gui/input/types.hpp"
#include "zantorel/gui/theme/response.hpp"
#include "zantorel/redact/patterns.hpp"

namespace zantorel::gui {

class Context;

// A radio button, greyed and not clickable while disabled; true when clicked.
bool radio_button(Context& ctx, std::string_view text, bool active, bool enabled = true);
// The width of a radio button or check box with the label TEXT.
float choice_width(std::string_view text);
// Puts the next widget, WIDTH wide, after the last one on its row, or on a line of its own
// below at START (a cursor position in the window) where it would reach past the edge of
// the window's contents, as a longer word of another language may make it.
void follow_on_row(float width, float start);
// A check box, greyed and not changeable while disabled; true when the user changed it.
bool labelled_check(Context& ctx, std::string_view text, bool& value, bool enabled = true);
// A page number dragged (0.25 a point) or typed, kept between 1 and the page count (1 for
// none), 70 points wide; reported under `id`. True when the user changed it.
bool page_number_drag(Context& ctx, std::string_view id, std::uint64_t& value, std::uint64_t count,
                      bool enabled = true);

// --- names and counts ------------------------------------------------------------------------

// The word the interface shows for a comment's subtype ("Square" → "Rectangle"); any
// other subtype, compared exactly, comes back unchanged. The caller translates it.
std::string_view annotation_kind_label(std::string_view subtype);

// One word or phrase a line, trimmed, without empty lines and repeats, at most 1000
// (the redaction library's reading).
inline constexpr std::size_t kWordListEntries = redact::kMaxWordListEntries;
using redact::parse_word_list;
// A word list file of at most 1 MiB, in UTF-8 or, with its byte-order mark, UTF-16;
// its size is checked before it is read.
inline constexpr std::uint64_t kWordListFileLimit = 1'048'576;
std::expected<std::vector<std::string>, std::string> word_list_from_bytes(std::span<const std::uint8_t> bytes);
std::expected<std::vector<std::string>, std::string> read_word_list_file(const std::filesystem::path& path);

// --- document fonts of the text editing panel ----------------------------------------------

// A font the page uses: its resource name and the text the list shows.
struct PageFontEntry {
    std::string resource;
    std::string display;
    friend bool operator==(const PageFontEntry&, const PageFontEntry&) = default;
};
// The fonts offered: those the program wrote itself ("ZTApproved…") are left out.
std::vector<PageFontEntry> offered_page_fonts(std::span<const PageFontEntry> fonts);
// "document-font-resource": "Keep source fonts" (no choice), then the page's fonts;
// `changed` is set when the user picks one.
void page_font_list(Context& ctx, bool& changed, std::optional<std::string>& choice,
                    std::span<const PageFontEntry> fonts);
// "installed-document-font": "Finding document fonts…" until the search has ended, then
// one button per font; the file of a clicked one, which the caller loads as if it had
// been picked with "Load font…".
struct InstalledFont {
    std::filesystem::path path;
    std::string display;
};
std::optional<std::filesystem::path> installed_font_list(Context& ctx,
                                                         const std::optional<std::vector<InstalledFont>>& fonts);

// --- page scopes -------------------------------------------------------------------------------

struct PageScope {
    enum class Kind : std::uint8_t { All, Current, Range };
    Kind kind = Kind::All;
    std::uint64_t from = 1, to = 1;  // 1-based, for Range
    friend bool operator==(const PageScope&, const PageScope&) = default;
};
// The range row's numbers as shown: the scope's own for a range, else 1 and the count.
std::pair<std::uint64_t, std::uint64_t> shown_scope_range(const PageScope& scope, std::uint64_t page_count);
// After either number was dragged: a range from the smaller to the larger.
PageScope dragged_scope_range(std::uint64_t from, std::uint64_t to);

// "All", "Current page ({n})" and the range row "From … to …".
void page_scope_choice(Context& ctx, PageScope& scope, std::uint64_t current_page, std::uint64_t page_count);
// "From", two dragged numbers enabled only while the mode is 2, "of {name}".
void range_row_of(Context& ctx, std::uint8_t& mode, std::uint64_t& from, std::uint64_t& to, std::uint64_t page_count);
// "All" (0), "Current page" (1), "Pages" (2) and the page list field with the hint "1-{n}".
std::string print_pages_hint(std::uint64_t page_count);
void print_scope_row(Context& ctx, std::uint8_t& scope, std::string& pages, std::uint64_t page_count);
// "More options:", the subset drop-down (all, odd, even) and "Reverse pages".
void print_subset_row(Context& ctx, std::uint8_t& subset, bool& reverse);

// A drop-down with an id over texts shown as given, the current one (if any) selected;
// the index chosen in this frame.
std::optional<std::size_t> text_combo(Context& ctx, std::string_view id, std::string_view shown,
                                      std::span<const std::string> entries, std::optional<std::size_t> current,
                                      float width = 0);

// A drop-down over (value, English label) choices; the labels are translated.
struct Choice {
    std::uint8_t value;
    std::string_view label;
};
void choice_combo(Context& ctx, std::string_view salt, std::uint8_t& value, std::span<const Choice> choices,
                  float width);

// --- print and protection options ------------------------------------------------------------

// "duplex": "Off" (0), "Flip on long edge" (1), "Flip on short edge" (2).
std::span<const Choice> duplex_choices();
void duplex_choice(Context& ctx, bool enabled, std::uint8_t& duplex);
// "All document contents" / "… except metadata"; the second only for encryption codes above 1.
bool metadata_scope_choosable(std::uint8_t encryption);
void encryption_scope(Context& ctx, std::uint8_t encryption, bool& encrypt_metadata);
void access_options(Context& ctx, bool& allow_copy, bool& allow_screen_readers);

// The chain from the root end: row i shows certificate n−1−i, indented 12 points a level.
struct ChainRow {
    std::size_t certificate;
    float indent;
};
std::vector<ChainRow> certificate_chain_rows(std::size_t certificates);
void certificate_chain(Context& ctx, std::span<const std::string> subjects, std::size_t& chosen);

// "Zip Code" (0) … "Arbitrary Mask" (4) as selectable entries.
std::span<const Choice> special_format_choices();
void special_format_choice(Context& ctx, std::uint8_t& format);

// The alternate-text dialog's "Previous figure" and "Next figure" buttons.
struct FigureSteps {
    bool previous = false, next = false;
};
FigureSteps figure_navigation(Context& ctx, bool enabled);
bool remove_button(Context& ctx, bool enabled);

// --- link destinations ------------------------------------------------------------------------

// "Page", a number within 1..=count (1 when there are no pages), "of {name}".
std::uint64_t clamp_link_page(std::uint64_t page, std::uint64_t page_count);
void link_page_field(Context& ctx, std::uint64_t& page, std::uint64_t page_count);
void link_address_field(Context& ctx, std::string& address);

// --- space audit ----------------------------------------------------------------------------------

// The space audit's cells: "1234", "12.50%", and the total's "100.00%".
std::string audit_bytes_text(std::uint64_t bytes);
std::string audit_percent_text(double percent);
void audit_bytes_cell(Context& ctx, std::uint64_t bytes);
void audit_percent_cell(Context& ctx, double percent);
void audit_total_bytes_cell(Context& ctx, std::uint64_t bytes);
void audit_total_percent_cell(Context& ctx);

// --- find and redact -----------------------------------------------------------------------------

enum class FindMode : std::uint8_t { Single, Multiple, Patterns };
using SearchPattern = redact::SearchPattern;
std::string_view search_pattern_name(SearchPattern pattern);
// The fields of the "Find text and redact" dialog these inputs edit.
struct FindRedactFields {
    FindMode mode = FindMode::Single;
    std::string text;
    bool whole_words = false;
    bool case_sensitive = false;
    bool submit = false;
    SearchPattern pattern = SearchPattern::PhoneNumbers;
    std::string word_list;
    bool import_requested = false;
};
// A word list read from a file fills the list and switches to it.
void fill_word_list(FindRedactFields& fields, std::span<const std::string> words);
// "{n} word(s) or phrase(s)".
std::string word_count_text(std::string_view word_list);
std::string word_count_text(std::size_t entries);
void find_text_field(Context& ctx, FindRedactFields& fields);
void find_options_row(Context& ctx, FindRedactFields& fields, bool enabled);
void pattern_choice(Context& ctx, FindRedactFields& fields);
// `entries`: the list's count as the dialog keeps it (parsing a long list every frame
// would cost the frame).
void word_list_editor(Context& ctx, FindRedactFields& fields, std::size_t entries);
// One category of "Remove hidden information": disabled when the document has none.
void hidden_info_row(Context& ctx, std::string_view category, bool present, bool& chosen);

// --- choice lists -----------------------------------------------------------------------------

// "Show:", then "File Name" (0) and "Document Title" (1) as selectable labels; a click
// stores its value.
void window_title_choice(Context& ctx, std::uint8_t& field);
// The entries of a Yes/No drop-down: "Yes" sets true, "No" false.
void yes_no_choices(Context& ctx, bool& value);
// The entries of "bulk-align": "Left" (0), "Center" (1), "Right" (2).
std::span<const Choice> bulk_align_choices();
void bulk_align_choices(Context& ctx, std::uint8_t& alignment);
// The number found for a category, or "None found"; in the secondary text colour.
std::string found_count_text(std::uint64_t count);
void found_count_cell(Context& ctx, std::uint64_t count);

// --- small rows of page, form and job dialogs -------------------------------------------------

void fit_to_page_check(Context& ctx, bool allowed, bool& fit);
Response enhance_page_button(Context& ctx, bool allowed);
bool delete_button(Context& ctx);
// Ticked makes the colour absent; unticked makes an absent colour black and keeps one that is there.
void set_no_colour(std::optional<std::array<float, 3>>& colour, bool no_colour);
void no_color_check(Context& ctx, std::optional<std::array<float, 3>>& colour);
// "Delete" (hover "Delete {o}") and, but for the first row, "Up".
void list_row_actions(Context& ctx, std::size_t index, std::string_view text, std::optional<std::size_t>& delete_row,
                      std::optional<std::size_t>& move_up_row);
// Posting needs a text that is not blank, or the composer's state 5.
bool posting_allowed(std::uint8_t state, std::string_view text);
void post_cancel_buttons(Context& ctx, std::uint8_t state, std::string_view text, Color32 accent, bool submit_pressed,
                         bool& post, bool& cancel);
// "43%" for 0.426; the colour at 70 % of its premultiplied channels.
std::string percent_text(double fraction);
Color32 seventy_percent(Color32 colour);
void percent_label(Context& ctx, double fraction, Color32 colour);
void cancel_link_button(Context& ctx, Color32 colour, bool& cancel);

}  // namespace zantorel::gui
