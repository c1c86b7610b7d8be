#include "zantorel/gui/dialogs/tool_dialog.hpp"
#include "zantorel/gui/dialogs/document_properties.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "zantorel/base/utf8.hpp"
#include "zantorel/gui/commands/availability.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/settings/state_words.hpp"
#include "zantorel/organize/split.hpp"

namespace zantorel::gui {

namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

std::string decimal(std::uint64_t n) { return std::to_string(n); }

// White space at both ends removed (the Unicode spaces an Info text may hold included).
std::string_view trimmed(std::string_view text) {
    constexpr std::string_view kSpaces[] = {"\xC2\xA0", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83",
                                            "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87",
                                            "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8",
                                            "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80",
                                            "\xC2\x85", "\xE1\x9A\x80"};
    const auto ascii_space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    bool changed = true;
    while (changed && !text.empty()) {
        changed = false;
        if (ascii_space(text.front())) { text.remove_prefix(1); changed = true; continue; }
        if (ascii_space(text.back())) { text.remove_suffix(1); changed = true; continue; }
        for (std::string_view s : kSpaces) {
            if (text.starts_with(s)) { text.remove_prefix(s.size()); changed = true; break; }
            if (text.ends_with(s)) { text.remove_suffix(s.size()); changed = true; break; }
        }
    }
    return text;
}

std::string files_line(std::uint64_t files, std::uint64_t pages) {
    if (files == 1) return i18n::fill_placeholders(i18n::tr("Creates 1 file from {n} pages."), {{"n", decimal(pages)}});
    return i18n::fill_placeholders(i18n::tr("Creates {f} files from {n} pages."),
                                   {{"f", decimal(files)}, {"n", decimal(pages)}});
}

}  // namespace

float tool_dialog_min_width(Dialog kind) {
    switch (kind) {
        case Dialog::Properties: return 640;
        case Dialog::About: return 780;
        case Dialog::Marks: return 720;
        case Dialog::FieldProps:
        case Dialog::BulkFieldProps: return 600;
        case Dialog::Print: return 820;
        case Dialog::JsConsole:
        case Dialog::DocumentJs: return 640;
        case Dialog::ActionWizard: return 620;
        case Dialog::CertificateViewer: return 700;
        default: return 520;
    }
}

std::uint64_t clamp_page(std::uint64_t page, std::uint64_t max) { return std::clamp<std::uint64_t>(page, 1, std::max<std::uint64_t>(max, 1)); }

// --- Split document ----------------------------------------------------------------------

std::uint64_t split_size_bytes(double megabytes) {
    const double bytes = megabytes * 1048576.0;
    if (!(bytes > 0)) return 0;
    if (bytes >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(bytes);
}

SplitSummary split_summary(SplitOptions& options, std::uint64_t page_count, std::span<const std::uint64_t> selected,
                           std::span<const std::uint64_t> bookmark_pages) {
    if (selected.empty() && options.mode == SplitMode::Selection) options.mode = SplitMode::Pages;
    SplitSummary out;
    if (options.mode == SplitMode::Size) {
        out.request = SplitMaxBytes{split_size_bytes(options.max_mb)};
        out.line = i18n::fill_placeholders(i18n::tr("Each file holds as many of the {n} pages as fit."),
                                           {{"n", decimal(page_count)}});
        return out;
    }
    SplitChoice request;
    organize::SplitRequest ranges_of;
    switch (options.mode) {
        case SplitMode::Selection:
            request = SplitBeforePages{{selected.begin(), selected.end()}};
            ranges_of = organize::SplitAt{{selected.begin(), selected.end()}};
            break;
        case SplitMode::Bookmarks:
            request = SplitAtTopBookmarks{};
            ranges_of = organize::SplitAt{{bookmark_pages.begin(), bookmark_pages.end()}};
            break;
        default: {
            const std::uint64_t n = std::max<std::uint64_t>(options.pages_per_file, 1);
            request = SplitEveryN{n};
            ranges_of = organize::SplitEvery{n};
            break;
        }
    }
    const std::uint64_t files = organize::split_page_ranges(page_count, ranges_of).size();
    out.line = files_line(files, page_count);
    if (files >= 2) out.request = std::move(request);
    return out;
}

// --- Number pages ------------------------------------------------------------------------

std::span<const LabelStyleChoice> label_style_choices() {
    using organize::LabelStyle;
    static constexpr LabelStyleChoice kChoices[] = {
        {LabelStyle::Decimal, "1, 2, 3"},      {LabelStyle::LowerRoman, "i, ii, iii"},
        {LabelStyle::UpperRoman, "I, II, III"}, {LabelStyle::LowerLetters, "a, b, c"},
        {LabelStyle::UpperLetters, "A, B, C"},  {LabelStyle::NoNumber, i18n::tr_noop("None (prefix only)")},
    };
    return kChoices;
}

std::string label_style_text(organize::LabelStyle style) {
    for (const LabelStyleChoice& c : label_style_choices()) {
        if (c.style != style) continue;
        return style == organize::LabelStyle::NoNumber ? i18n::tr_string(c.text) : std::string(c.text);
    }
    return "1, 2, 3";
}

void clamp_number_range(NumberPagesOptions& options, std::uint64_t page_count) {
    const std::uint64_t p = std::max<std::uint64_t>(page_count, 1);
    options.to = clamp_page(options.to, p);
    options.from = clamp_page(options.from, options.to);
}

std::string page_label_preview(organize::LabelStyle style, std::string_view prefix, std::uint64_t number) {
    std::string out(prefix);
    if (style == organize::LabelStyle::NoNumber) return out;
    if (number > std::numeric_limits<std::uint32_t>::max()) return out + decimal(number);
    return out + organize::label_number_or_decimal(style, static_cast<std::uint32_t>(number));
}

std::string number_pages_line(const NumberPagesOptions& o) {
    const auto label = [&](std::uint64_t n) { return page_label_preview(o.style, o.prefix, n); };
    std::string preview = label(o.start);
    if (o.from != o.to) {
        const std::uint64_t span = o.to > o.from ? o.to - o.from : 0;
        preview += ", " + label(std::uint64_t{o.start} + 1) + " " + std::string(kEllipsis) + " " +
                   label(std::uint64_t{o.start} + span);
    }
    return i18n::fill_placeholders(i18n::tr("Labels: {preview}. Later pages keep their labels."), {{"preview", preview}});
}

engine::Edit number_pages_edit(const NumberPagesOptions& o) {
    engine::PageLabelRange range;
    range.first = std::max<std::uint64_t>(o.from, 1) - 1;
    range.last = std::max<std::uint64_t>(o.to, 1) - 1;
    range.style = static_cast<std::uint8_t>(o.style);
    range.prefix = o.prefix;
    range.start = std::max<std::uint32_t>(o.start, 1);
    return engine::edits::SetPageLabels{std::move(range)};
}

// --- Extract, replace and rotate -------------------------------------------------------------

std::string pages_selected_line(std::uint64_t n) {
    if (n == 1) return i18n::tr_string("1 page selected.");
    return i18n::fill_placeholders(i18n::tr("{n} pages selected."), {{"n", decimal(n)}});
}

ReplaceLimits clamp_replace_range(ReplaceFields& f, std::uint64_t page_count) {
    const std::uint64_t p = std::max<std::uint64_t>(page_count, 1);
    f.last = clamp_page(f.last, p);
    f.first = clamp_page(f.first, f.last);
    ReplaceLimits limits;
    limits.count = f.last - f.first + 1;
    limits.enough = f.source_pages >= limits.count;
    limits.max_start = limits.enough ? f.source_pages - limits.count + 1 : 1;
    f.replacement_start = clamp_page(f.replacement_start, limits.max_start);
    return limits;
}

std::span<const RotateDirection> rotate_directions() {
    static constexpr RotateDirection kDirections[] = {
        {90, i18n::tr_noop("Clockwise 90 degrees")}, {270, i18n::tr_noop("Counterclockwise 90 degrees")}, {180, i18n::tr_noop("180 degrees")}};
    return kDirections;
}

std::string_view rotate_direction_text(std::uint64_t angle) {
    if (angle == 180) return "180 degrees";
    if (angle == 270) return "Counterclockwise 90 degrees";
    return "Clockwise 90 degrees";
}

// --- Summary, duplicate field, page boxes ----------------------------------------------------

engine::Edit duplicate_field_edit(DuplicateFieldRequest& r, std::uint64_t page_count) {
    const std::uint64_t p = std::max<std::uint64_t>(page_count, 1);
    r.from = clamp_page(r.from, p);
    r.to = std::max(clamp_page(r.to, p), r.from);
    engine::PageList pages;
    const std::uint64_t first = r.all_pages ? 0 : r.from - 1;
    const std::uint64_t end = r.all_pages ? p : std::min(r.to, p);
    for (std::uint64_t i = first; i < end; ++i) pages.push_back(i);
    return engine::edits::DuplicateField{r.field_name, std::move(pages)};
}

std::vector<std::uint64_t> page_box_indices(PageBoxChoice choice, std::uint64_t from, std::uint64_t to,
                                            std::uint64_t current, std::uint64_t count) {
    std::vector<std::uint64_t> out;
    if (count == 0) return out;
    switch (choice) {
        case PageBoxChoice::All:
            for (std::uint64_t i = 0; i < count; ++i) out.push_back(i);
            break;
        case PageBoxChoice::Current: out.push_back(std::min(current, count - 1)); break;
        case PageBoxChoice::Range:
            for (std::uint64_t i = from == 0 ? 0 : from - 1; i < std::min(to, count); ++i) out.push_back(i);
            break;
    }
    return out;
}

// --- Comment properties -----------------------------------------------------------------------

std::vector<engine::Edit> comment_properties_edits(const CommentPropertiesState& state) {
    constexpr double kOpacityTolerance = 0.000001;
    const CommentProperties& was = state.read;
    const CommentProperties& now = state.working;
    const auto lock = [&](bool locked) { return engine::Edit(engine::edits::LockComment{state.page, state.comment, locked}); };
    std::vector<engine::Edit> out;
    if (was.locked && !now.locked) out.push_back(lock(false));
    if (state.appearance_editable) {
        engine::CommentStyleChange style;
        if (now.colour != was.colour) style.colour = now.colour;
        if (std::abs(now.opacity - was.opacity) > kOpacityTolerance) style.opacity = now.opacity;
        if (now.width && now.width != was.width) style.width = now.width;
        if (now.line_endings && now.line_endings != was.line_endings) style.line_endings = now.line_endings;
        if (style != engine::CommentStyleChange{}) out.emplace_back(engine::edits::SetCommentStyle{state.page, state.comment, style});
        if (state.takes_fill && now.fill != was.fill)
            out.emplace_back(engine::edits::SetCommentFill{state.page, state.comment, {now.fill}});
    }
    engine::CommentDetailsChange details;
    if (now.author != was.author) details.author = now.author;
    if (now.subject != was.subject) details.subject = now.subject;
    if (now.icon && now.icon != was.icon) details.icon = now.icon;
    if (details != engine::CommentDetailsChange{})
        out.emplace_back(engine::edits::SetCommentDetails{state.page, state.comment, details});
    if (!was.locked && now.locked) out.push_back(lock(true));
    return out;
}

std::optional<engine::Edit> comment_properties_step(const CommentPropertiesState& state) {
    std::vector<engine::Edit> edits = comment_properties_edits(state);
    if (edits.empty()) return std::nullopt;
    if (edits.size() == 1) return std::move(edits.front());
    return engine::Edit(engine::edits::Batch{"Change comment properties", std::move(edits)});
}

// --- Document properties ------------------------------------------------------------------------

bool info_entry_changed(const engine::OpenDocument& document, std::string_view key, std::string_view typed) {
    const std::string current = document.info_text(key).value_or(std::string());
    return trimmed(current) != trimmed(typed);
}

bool same_initial_view(const organize::InitialView& a, const organize::InitialView& b) {
    return same_magnification(a.open_zoom, b.open_zoom) && a.lang == b.lang && a.open_page == b.open_page &&
           a.fit_window == b.fit_window && a.center_window == b.center_window && a.full_screen == b.full_screen &&
           a.display_doc_title == b.display_doc_title && a.hide_menubar == b.hide_menubar &&
           a.hide_toolbar == b.hide_toolbar && a.hide_window_ui == b.hide_window_ui &&
           a.right_to_left == b.right_to_left && a.page_mode == b.page_mode && a.page_layout == b.page_layout;
}

std::optional<std::vector<engine::Edit>> document_properties_edits(const engine::OpenDocument* document,
                                                                  const std::optional<DescriptionFields>& description,
                                                                  const std::optional<InitialViewCopy>& view) {
    if (!document || !description || description->document != document->id()) return std::nullopt;
    std::vector<engine::Edit> edits;
    for (std::size_t i = 0; i < kDescriptionKeys.size(); ++i) {
        if (info_entry_changed(*document, kDescriptionKeys[i], description->texts[i]))
            edits.push_back(engine::edits::SetDocumentInfo{std::string(kDescriptionKeys[i]), description->texts[i]});
    }
    if (view && view->document == document->id() &&
        !same_initial_view(view->view, engine::organizer_initial_view(document->initial_view())))
        edits.push_back(engine::edits::SetInitialView{engine::engine_initial_view(view->view)});
    return edits;
}

// --- Keyboard shortcuts ---------------------------------------------------------------------------

std::optional<ShortcutRow> shortcut_entry(const engine::Command& command, bool mac_style) {
    if (!command.shortcut) return std::nullopt;
    std::string label = i18n::tr_command(command.id, command.label);
    while (label.ends_with(kEllipsis)) label.resize(label.size() - kEllipsis.size());
    return ShortcutRow{commands::translated_label(*command.shortcut, mac_style), std::move(label)};
}

std::vector<ShortcutRow> shortcut_rows(bool mac_style) {
    std::vector<ShortcutRow> rows;
    for (const engine::Command& c : engine::commands())
        if (auto row = shortcut_entry(c, mac_style)) rows.push_back(std::move(*row));
    const auto keys = [&](std::string_view key, bool shift = false) {
        return commands::translated_label(engine::Shortcut{key, true, shift, false}, mac_style);
    };
    const std::string slash = " / ";
    const std::string minus = "\xE2\x88\x92";
    const std::string ctrl = mac_style ? std::string("\xE2\x8C\x98") : std::string(i18n::tr_key("Ctrl"));
    const auto row = [&](std::string k, std::string_view description) {
        rows.push_back({std::move(k), i18n::tr_string(description)});
    };
    row(keys("G") + slash + keys("G", true), "Next / previous match");
    row(keys("C"), "Copy selected text");
    row(i18n::tr_string("Double-click"), "Select a word");
    row(std::string(i18n::tr_key("Esc")), "Clear selection / close find");
    row(keys("1"), "Actual size");
    row(keys("0"), "Zoom to page level");
    row(keys("2"), "Fit to width");
    rows.push_back({keys("+") + slash + keys(minus),
                    i18n::fill_placeholders(i18n::tr("Zoom in / out (also pinch or {key}-scroll)"), {{"key", ctrl}})});
    row(keys("+", true) + slash + keys(minus, true), "Rotate view");
    row(std::string(i18n::tr_key("Home")) + slash + std::string(i18n::tr_key("End")), "First / last page");
    row("\xE2\x86\x90 / \xE2\x86\x92, " + keys("\xE2\x86\x90") + slash + keys("\xE2\x86\x92"), "Previous / next page");
    row(i18n::tr_string("V"), "Select (V)");
    row(i18n::tr_string("H / Space (hold)"), "Hand (H)");
    row(std::string(i18n::tr_key("Delete")), "Delete selected pages (Organize)");
    row(keys("A"), "Select all pages (Organize)");
    return rows;
}

// --- Recovery ---------------------------------------------------------------------------------------

std::string recovery_age_text(std::uint64_t now, std::uint64_t saved_at, bool encrypted) {
    const std::uint64_t age = now > saved_at ? now - saved_at : 0;
    std::string text;
    if (age <= 59)
        text = i18n::tr_string("just now");
    else if (age < 3600)
        text = i18n::fill_placeholders(i18n::tr("{n} min ago"), {{"n", std::to_string(age / 60)}});
    else
        text = i18n::fill_placeholders(i18n::tr("{n} h ago"), {{"n", std::to_string(age / 3600)}});
    if (encrypted) text += i18n::tr_string(" \u00b7 password-protected");
    return text;
}

// --- JavaScript console and document scripts ---------------------------------------------------------

std::optional<ConsoleRun> console_run_of(std::string_view input) {
    const std::string_view trimmed = base::trim_white_space(input);
    if (trimmed.empty()) return std::nullopt;
    return ConsoleRun{std::string(input), "> " + std::string(trimmed)};
}

std::optional<engine::Edit> save_script_edit(std::string_view name, const std::string& source) {
    const std::string_view trimmed = base::trim_white_space(name);
    if (trimmed.empty()) return std::nullopt;
    return engine::Edit(engine::edits::SetDocumentScript{std::string(trimmed), source});
}

std::optional<engine::Edit> delete_script_edit(std::span<const engine::DocumentScript> scripts, std::string_view name) {
    const std::string_view trimmed = base::trim_white_space(name);
    for (const engine::DocumentScript& script : scripts)
        if (script.name == trimmed)
            return engine::Edit(engine::edits::SetDocumentScript{std::string(trimmed), std::nullopt});
    return std::nullopt;
}

// --- Which kinds are drawn here ---------------------------------------------------------------------

bool tool_dialog_drawn_here(Dialog kind) {
    switch (kind) {
        case Dialog::Properties:
        case Dialog::About:
        case Dialog::Shortcuts:
        case Dialog::Split:
        case Dialog::NumberPages:
        case Dialog::ReplacePages:
        case Dialog::Revert:
        case Dialog::Extract:
        case Dialog::RotatePages:
        case Dialog::SummarizeComments:
        case Dialog::DuplicateField:
        case Dialog::Recovery:
        case Dialog::Protect:
        case Dialog::JsConsole:
        case Dialog::DocumentJs:
        case Dialog::Marks:
        case Dialog::FieldProps:
        case Dialog::BulkFieldProps:
        case Dialog::CertificateViewer: return true;
        default: return false;
    }
}

}  // namespace zantorel::gui
