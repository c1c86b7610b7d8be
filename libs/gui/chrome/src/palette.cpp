#include "zantorel/gui/chrome/palette.hpp"

#include <algorithm>

#include "zantorel/base/text.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/engine/links.hpp"
#include "zantorel/engine/tool_catalog.hpp"
#include "zantorel/gui/i18n/language.hpp"
#include "zantorel/gui/i18n/rtl.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/render/search_fold.hpp"

namespace zantorel::gui::chrome {

namespace {

constexpr std::uint64_t kIdMatchPenalty = 50;
constexpr std::uint64_t kScatteredMatch = 100;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Each word of a query of several words found in the text: the earliest position.
std::optional<std::uint64_t> all_words_match(std::string_view folded, std::string_view query) {
    std::optional<std::uint64_t> first;
    std::size_t words = 0;
    for (std::size_t i = 0; i < query.size();) {
        while (i < query.size() && is_space(query[i])) ++i;
        std::size_t end = i;
        while (end < query.size() && !is_space(query[end])) ++end;
        if (end == i) break;
        const std::size_t at = folded.find(query.substr(i, end - i));
        if (at == std::string_view::npos) return std::nullopt;
        first = std::min(first.value_or(at), std::uint64_t(at));
        ++words;
        i = end;
    }
    return words ? first : std::nullopt;
}

// The characters of the query, each found after the one before. Both texts are valid
// UTF-8, so a found sequence always starts at a character boundary.
bool is_subsequence(std::string_view folded, std::string_view query) {
    const base::ByteView bytes = base::as_bytes(query);
    std::size_t from = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t len;
        bool ok;
        base::decode_utf8_at(bytes, i, len, ok);
        const std::size_t at = folded.find(query.substr(i, len), from);
        if (at == std::string_view::npos) return false;
        from = at + len;
        i += len;
    }
    return true;
}

// What a shown text is searched as: a right-to-left one as it would be typed (it is shown
// in display order, its Arabic letters joined), folded.
std::string search_form(std::string_view shown) {
    return render::search_fold(i18n::contains_rtl(shown) ? i18n::typing_order(shown) : std::string(shown));
}

std::optional<std::uint64_t> match_folded(std::string_view folded, std::string_view query, bool right_to_left) {
    if (query.empty()) return 0;
    if (const std::size_t at = folded.find(query); at != std::string_view::npos) return at;
    if (right_to_left && std::any_of(query.begin(), query.end(), is_space))
        if (auto words = all_words_match(folded, query)) return words;
    if (is_subsequence(folded, query)) return kScatteredMatch;
    return std::nullopt;
}

// The label match, then the English label, then the id at a penalty.
std::optional<std::uint64_t> match_texts(std::string_view label, std::string_view english, std::string_view id,
                                         std::string_view query, bool right_to_left) {
    if (auto at = match_folded(label, query, right_to_left)) return at;
    if (auto at = match_folded(english, query, right_to_left)) return at;
    if (id.empty()) return std::nullopt;
    if (auto at = match_folded(id, query, right_to_left)) return *at + kIdMatchPenalty;
    return std::nullopt;
}

std::string command_detail(const engine::Command& command, bool mac_style) {
    if (command.shortcut) return commands::translated_label(*command.shortcut, mac_style);
    if (command.menu) return std::string(i18n::tr(*command.menu));
    return std::string(i18n::tr("Command"));
}

PaletteTexts::Texts texts_of(std::string label, std::string_view english, std::string_view id, std::string detail) {
    PaletteTexts::Texts texts;
    texts.folded = search_form(label);
    texts.label = std::move(label);
    texts.english_folded = render::search_fold(english);
    texts.id_folded = render::search_fold(id);
    texts.detail = std::move(detail);
    return texts;
}

// A candidate before its row is built: only the shown ones become entries.
struct Candidate {
    std::uint64_t score = 0;
    bool enabled = true;
    const PaletteTexts::CommandTexts* command = nullptr;
    const PaletteTexts::ToolTexts* tool = nullptr;
    std::string history_label;  // the undo or redo label naming the edit, when there is one
};

}  // namespace

std::string fold_palette_query(std::string_view query) { return render::search_fold(base::trim_ascii(query)); }

std::optional<std::uint64_t> palette_filter_match(std::string_view text, std::string_view folded_query,
                                                  bool right_to_left) {
    if (folded_query.empty()) return 0;
    return match_folded(search_form(text), folded_query, right_to_left);
}

void PaletteTexts::refresh(bool mac_style) {
    const i18n::Language& language = i18n::current_language();
    if (language_ == &language && mac_style_ == mac_style) return;
    language_ = &language;
    mac_style_ = mac_style;
    ++builds_;
    commands_.clear();
    tools_.clear();
    for (const engine::Command& command : engine::commands())
        if (engine::offered_by_edition(command.id))
            commands_.push_back({&command, texts_of(i18n::tr_label(command.label), command.label, command.id,
                                                command_detail(command, mac_style))});
    for (const engine::ToolPage& page : engine::tool_pages()) {
        const std::string page_title(i18n::tr(page.title));
        tools_.push_back({page.id, std::nullopt, page.icon, page.status.is_ready(),
                          texts_of(page_title, page.title, {}, std::string(i18n::tr("Tool")))});
        for (const engine::ToolSection& section : page.sections)
            for (const engine::ToolItem& item : section.items) {
                if (engine::find_command(item.command)) continue;  // the command's own row stands for it
                tools_.push_back({page.id, item.command, item.icon, item.status.is_ready(),
                                  texts_of(std::string(i18n::tr(item.label)), item.label, item.command, page_title)});
            }
    }
}

std::vector<PaletteEntry> palette_entries(const PaletteTexts& texts, std::string_view query,
                                          const commands::CommandContext& context, bool right_to_left) {
    std::vector<Candidate> candidates;
    for (const PaletteTexts::CommandTexts& row : texts.commands()) {
        const engine::Command& command = *row.command;
        Candidate candidate{0, false, &row, nullptr, {}};
        std::optional<std::uint64_t> score;
        if (context.engine && (command.availability.kind == engine::AvailabilityKind::Undo ||
                               command.availability.kind == engine::AvailabilityKind::Redo)) {
            if (std::string english = command.menu_label(*context.engine, context.active_document);
                english != command.label) {
                candidate.history_label = i18n::tr_label(english);
                score = match_texts(search_form(candidate.history_label), render::search_fold(english),
                                    row.texts.id_folded, query, right_to_left);
            }
        }
        if (candidate.history_label.empty())
            score = match_texts(row.texts.folded, row.texts.english_folded, row.texts.id_folded, query, right_to_left);
        if (!score) continue;
        candidate.score = *score;
        candidate.enabled = commands::command_available(context, command);
        candidates.push_back(std::move(candidate));
    }
    for (const PaletteTexts::ToolTexts& row : texts.tools()) {
        auto score = match_texts(row.texts.folded, row.texts.english_folded, row.texts.id_folded, query, right_to_left);
        if (!score) continue;
        candidates.push_back({*score + (row.item ? 1 : 0), row.enabled, nullptr, &row, {}});
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.score != b.score) return a.score < b.score;
        return a.enabled && !b.enabled;
    });
    if (candidates.size() > kPaletteRows) candidates.resize(kPaletteRows);

    std::vector<PaletteEntry> entries;
    entries.reserve(candidates.size());
    for (Candidate& candidate : candidates) {
        PaletteEntry entry;
        entry.score = candidate.score;
        entry.enabled = candidate.enabled;
        if (candidate.command) {
            const engine::Command& command = *candidate.command->command;
            entry.label = candidate.history_label.empty() ? candidate.command->texts.label
                                                          : std::move(candidate.history_label);
            entry.detail = candidate.command->texts.detail;
            entry.icon = command.icon;
            entry.target = command.id;
        } else {
            entry.label = candidate.tool->texts.label;
            entry.detail = candidate.tool->texts.detail;
            entry.icon = candidate.tool->icon;
            entry.page = candidate.tool->page;
            entry.target = candidate.tool->item;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

PaletteRowsKey palette_rows_key(const PaletteTexts& texts, std::string_view folded_query,
                                const commands::CommandContext& context, bool right_to_left) {
    PaletteRowsKey key;
    key.query = std::string(folded_query);
    key.texts_build = texts.builds();
    key.right_to_left = right_to_left;
    key.document = context.active_document;
    if (context.engine && context.active_document)
        if (const engine::OpenDocument* doc = context.engine->document(*context.active_document)) {
            key.document_state = doc;
            key.revision = doc->revision();
            key.full_access = doc->has_full_access();
        }
    key.combine_showing = context.combine_showing;
    key.combine_can_undo = context.combine_can_undo;
    key.combine_can_redo = context.combine_can_redo;
    key.two_up = context.two_up;
    return key;
}

const std::vector<PaletteEntry>& PaletteRows::rows(const PaletteTexts& texts, std::string_view folded_query,
                                                   const commands::CommandContext& context, bool right_to_left) {
    PaletteRowsKey key = palette_rows_key(texts, folded_query, context, right_to_left);
    if (key_ == key) return rows_;
    rows_ = palette_entries(texts, folded_query, context, right_to_left);
    key_ = std::move(key);
    ++filterings_;
    return rows_;
}

PaletteSelection next_palette_selection(const std::optional<PaletteSelection>& stored, std::string_view folded_query,
                                        std::size_t rows, bool arrow_down, bool arrow_up) {
    std::size_t index = stored && stored->query == folded_query ? stored->index : 0;
    const std::size_t last = rows == 0 ? 0 : rows - 1;
    index = std::min(index, last);
    if (arrow_down) index = std::min(index + 1, last);
    else if (arrow_up && index > 0) --index;
    return {std::string(folded_query), index};
}

PaletteOutcome palette_outcome(const PaletteInput& input, std::size_t rows, std::size_t selected) {
    using Kind = PaletteOutcome::Kind;
    if (input.escape) return {Kind::Close};
    if (input.primary_pressed && input.pointer && input.previous_rect && !input.previous_rect->contains(*input.pointer))
        return {Kind::CloseAndClear};
    if (input.clicked_row && *input.clicked_row < rows) return {Kind::Choose, *input.clicked_row};
    if (input.enter && selected < rows) return {Kind::Choose, selected};
    return {Kind::StayOpen};
}

std::string_view palette_empty_text() { return i18n::tr("No matching tools"); }

}  // namespace zantorel::gui::chrome
