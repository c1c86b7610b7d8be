// The records and marks of redaction in the interface.
#include "zantorel/gui/redact/redaction.hpp"

#include <algorithm>
#include <array>

#include "zantorel/annot/pages.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/redact/patterns.hpp"

namespace zantorel::gui::redact_ui {

namespace {

const std::array<std::string, 16> kFoiaCodes{"(b)(1)(A)", "(b)(1)(B)", "(b)(2)",    "(b)(3)(A)", "(b)(3)(B)", "(b)(4)",
                                             "(b)(5)",    "(b)(6)",    "(b)(7)(A)", "(b)(7)(B)", "(b)(7)(C)", "(b)(7)(D)",
                                             "(b)(7)(E)", "(b)(7)(F)", "(b)(8)",    "(b)(9)"};
const std::array<std::string, 10> kPrivacyActCodes{"(d)(5)", "(j)(1)", "(j)(2)", "(k)(1)", "(k)(2)",
                                                   "(k)(3)", "(k)(4)", "(k)(5)", "(k)(6)", "(k)(7)"};
const std::array<RedactionCodeSet, 2> kCodeSets{{{"foia", "U.S. FOIA", kFoiaCodes},
                                                 {"privacy-act", "U.S. Privacy Act", kPrivacyActCodes}}};

constexpr std::uint64_t kWordListFileLimit = 1'048'576;

std::string counted_text(std::uint64_t n, std::string_view one, std::string_view many) {
    if (n == 1) return std::string(i18n::tr(one));
    return i18n::fill_placeholders(i18n::tr(many), {{"n", std::to_string(n)}});
}

}  // namespace

std::span<const RedactionCodeSet> redaction_code_sets() { return kCodeSets; }

const RedactionCodeSet& RedactionProperties::codes() const { return kCodeSets[std::min(code_set, kCodeSets.size() - 1)]; }

std::string RedactionProperties::overlay_text() const {
    if (!use_overlay) return {};
    if (!use_codes) return custom_text;
    return redact::redaction_code_text(codes().codes, chosen_codes).value_or("");
}

engine::Edit RedactionProperties::to_annotation(std::uint64_t page, std::vector<annot::Quad> areas,
                                                std::string author) const {
    annot::CommentKind::Redact redact;
    redact.quads = std::move(areas);
    redact.overlay_text = overlay_text();
    redact.overlay.size = font_size;
    redact.overlay.colour = font_colour;
    redact.overlay.align = std::min<std::uint8_t>(alignment, 2);
    redact.overlay.font = font;
    redact.overlay.repeat = repeat;
    annot::NewComment comment;
    comment.kind = std::move(redact);
    comment.style = annot::CommentStyle::for_kind(comment.kind);
    if (fill_colour)
        comment.style.fill = annot::Rgb{(*fill_colour)[0], (*fill_colour)[1], (*fill_colour)[2]};
    else
        comment.style.fill.reset();
    comment.author = std::move(author);
    comment.page = page;
    return engine::Edit(engine::edits::AddComment{std::move(comment)});
}

void toggle_code(RedactionProperties& properties, std::string_view code) {
    std::vector<std::string>& chosen = properties.chosen_codes;
    const bool was_chosen = std::ranges::find(chosen, code) != chosen.end();
    std::erase(chosen, code);
    if (!was_chosen) chosen.emplace_back(code);
}

void choose_code_set(RedactionProperties& properties, std::size_t set) {
    if (set >= kCodeSets.size()) return;
    properties.code_set = set;
    properties.chosen_codes.clear();
}

void set_auto_size(RedactionProperties& properties, bool automatic) { properties.font_size = automatic ? 0 : 10; }

std::vector<std::span<const std::string>> code_rows(const RedactionCodeSet& set) {
    std::vector<std::span<const std::string>> rows;
    for (std::size_t i = 0; i < set.codes.size(); i += 4) rows.push_back(set.codes.subspan(i, std::min<std::size_t>(4, set.codes.size() - i)));
    return rows;
}

// --- pages ---------------------------------------------------------------------------------------

RedactPagesState pages_state_for(std::uint64_t current_page, std::uint64_t page_count) {
    return {current_page + 1, std::max<std::uint64_t>(page_count, 1), true};
}

std::vector<std::uint64_t> pages_to_mark(const RedactPagesState& state, std::uint64_t current_page,
                                         std::uint64_t page_count) {
    if (state.current_page) {
        if (current_page < page_count) return {current_page};
        return {};
    }
    std::vector<std::uint64_t> pages;
    for (std::uint64_t p = std::max<std::uint64_t>(state.from, 1) - 1; p < std::min(state.to, page_count); ++p)
        pages.push_back(p);
    return pages;
}

std::optional<engine::Edit> page_marks_edit(const RedactionProperties& properties,
                                            std::span<const std::uint64_t> pages, std::span<const geom::Rect> boxes,
                                            const std::string& author) {
    std::vector<engine::Edit> marks;
    for (const std::uint64_t page : pages) {
        if (page >= boxes.size()) continue;
        marks.push_back(properties.to_annotation(page, {annot::rect_to_quad_points(boxes[page])}, author));
    }
    if (marks.empty()) return std::nullopt;
    if (marks.size() == 1) return std::move(marks.front());
    return engine::Edit(engine::edits::Batch{"Mark pages for redaction", std::move(marks)});
}

// --- search --------------------------------------------------------------------------------------

std::size_t word_count(RedactSearchState& state) {
    if (!state.ever_counted || state.counted_list != state.fields.word_list) {
        state.counted = redact::parse_word_list(state.fields.word_list).size();
        state.counted_list = state.fields.word_list;
        state.ever_counted = true;
    }
    return state.counted;
}

std::optional<std::string> search_result_text(std::optional<std::uint64_t> result) {
    if (!result) return std::nullopt;
    if (*result == 0) return std::string(i18n::tr("No matches."));
    return i18n::fill_placeholders(i18n::tr("{n} match(es) marked for redaction."), {{"n", std::to_string(*result)}});
}

std::optional<engine::RedactionTerms> search_terms(const FindRedactFields& fields) {
    engine::RedactionTerms terms;
    terms.case_sensitive = fields.case_sensitive;
    terms.whole_words = fields.whole_words;
    switch (fields.mode) {
        case FindMode::Single:
            if (base::trim_white_space(fields.text).empty()) return std::nullopt;
            terms.terms.push_back(fields.text);
            break;
        case FindMode::Multiple:
            terms.terms = redact::parse_word_list(fields.word_list);
            if (terms.terms.empty()) return std::nullopt;
            break;
        case FindMode::Patterns:
            terms.pattern = fields.pattern;
            terms.case_sensitive = terms.whole_words = false;
            break;
    }
    return terms;
}

std::optional<engine::Edit> text_marks_edit(const RedactionProperties& properties,
                                            std::span<const engine::PageMatches> pages, const std::string& author) {
    std::vector<engine::Edit> marks;
    for (const engine::PageMatches& page : pages)
        for (const std::vector<engine::MatchQuad>& match : page.matches) {
            std::vector<annot::Quad> quads(match.begin(), match.end());
            marks.push_back(properties.to_annotation(page.page, std::move(quads), author));
        }
    if (marks.empty()) return std::nullopt;
    return engine::Edit(engine::edits::Batch{"Mark for redaction", std::move(marks)});
}

std::uint64_t match_count(std::span<const engine::PageMatches> pages) {
    std::uint64_t n = 0;
    for (const engine::PageMatches& page : pages) n += page.matches.size();
    return n;
}

std::string word_list_too_large_text(std::string_view name) {
    return i18n::fill_placeholders(i18n::tr("{name} is too large for a word list (at most 1 MB)."),
                                   {{"name", std::string(name)}});
}

std::optional<std::string> take_word_list_file(FindRedactFields& fields, std::string_view name,
                                               std::span<const std::uint8_t> bytes) {
    if (bytes.size() > kWordListFileLimit) return word_list_too_large_text(name);
    auto words = word_list_from_bytes(bytes);
    if (!words) return word_list_too_large_text(name);
    fill_word_list(fields, *words);
    return std::nullopt;
}

// --- apply and hidden information ------------------------------------------------------------

std::string apply_dialog_text(std::uint64_t marks) {
    return counted_text(marks,
                        "You are about to apply 1 redaction mark. Text, images and drawings under the marks, and "
                        "comments and form fields that overlap them, are removed permanently.",
                        "You are about to apply {n} redaction marks. Text, images and drawings under the marks, and "
                        "comments and form fields that overlap them, are removed permanently.");
}

std::string applied_toast(std::uint64_t marks) {
    return counted_text(marks, "Applied 1 redaction mark. Save to remove the content from the file.",
                        "Applied {n} redaction marks. Save to remove the content from the file.");
}

std::vector<HiddenInfoItem> hidden_info_items(std::span<const redact::HiddenInfoCount> counts) {
    std::vector<HiddenInfoItem> items;
    for (const redact::HiddenInfoCount& c : counts) items.push_back({c.count, c.category, c.count != 0});
    return items;
}

std::vector<engine::HiddenInfoCategory> chosen_hidden_categories(std::span<const HiddenInfoItem> items) {
    std::vector<engine::HiddenInfoCategory> chosen;
    for (const HiddenInfoItem& item : items)
        if (item.selected && item.found > 0) chosen.push_back(item.category);
    return chosen;
}

std::uint64_t chosen_hidden_total(std::span<const HiddenInfoItem> items) {
    std::uint64_t total = 0;
    for (const HiddenInfoItem& item : items)
        if (item.selected && item.found > 0) total += item.found;
    return total;
}

std::string removed_toast(std::uint64_t items) {
    return counted_text(items, "Removed 1 hidden item. Save to remove them from the file.",
                        "Removed {n} hidden items. Save to remove them from the file.");
}

}  // namespace zantorel::gui::redact_ui
