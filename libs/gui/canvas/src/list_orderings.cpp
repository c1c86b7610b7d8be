#include "zantorel/gui/canvas/list_orderings.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>

#include "zantorel/gui/i18n/case.hpp"
#include "zantorel/gui/i18n/natural.hpp"
#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui::canvas {

namespace {

// The path's text as UTF-8; bytes that are not valid UTF-8 read as U+FFFD in the comparison.
std::string path_text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::uint8_t colour_byte(float component) {
    if (std::isnan(component)) return 0;
    const float scaled = std::clamp(component * 255.0f, 0.0f, 255.0f);
    return static_cast<std::uint8_t>(scaled);
}

// Sorts ascending by a text key computed once per comment; string comparison is by bytes.
template <typename Key>
void stable_sort_by(std::vector<const annot::CommentListEntry*>& comments, Key key) {
    std::vector<std::pair<std::string, const annot::CommentListEntry*>> keyed;
    keyed.reserve(comments.size());
    for (const annot::CommentListEntry* comment : comments) keyed.emplace_back(key(comment), comment);
    std::ranges::stable_sort(keyed, std::less<>(), [](const auto& entry) -> const std::string& { return entry.first; });
    for (std::size_t i = 0; i < keyed.size(); ++i) comments[i] = keyed[i].second;
}

void sort_by_date(std::vector<const annot::CommentListEntry*>& comments) {
    // Greatest date text first; comments without a date after every dated one.
    std::ranges::stable_sort(comments, [](const annot::CommentListEntry* a, const annot::CommentListEntry* b) {
        if (!b->modified) return a->modified.has_value();
        if (!a->modified) return false;
        return *a->modified > *b->modified;
    });
}

}  // namespace

std::string_view comment_list_sort_label(CommentListSort sort) noexcept {
    switch (sort) {
        case CommentListSort::Page: return "Page";
        case CommentListSort::Author: return "Author";
        case CommentListSort::Date: return "Date";
        case CommentListSort::Type: return "Type";
        case CommentListSort::Colour: return "Colour";
    }
    return "Page";
}

bool compare_names_naturally(const std::filesystem::path& a, const std::filesystem::path& b) {
    return i18n::compare_natural(path_text(a), path_text(b)) == std::strong_ordering::less;
}

void sort_commands_for_shortcuts(std::vector<const engine::Command*>& commands) {
    std::ranges::stable_sort(commands, std::greater<>(), [](const engine::Command* command) {
        return command->shortcut ? command->shortcut->modifier_count() : 0;
    });
}

std::string comment_kind_name(const annot::CommentListEntry& comment) {
    if (comment.intent == "FreeTextTypeWriter") return std::string(i18n::tr_noop("Typewriter"));
    if (comment.intent == "FreeTextCallout") return std::string(i18n::tr_noop("Callout"));
    if (comment.intent == "PolygonCloud") return std::string(i18n::tr_noop("Cloud"));
    static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
        {"Text", i18n::tr_noop("Note")},           {"FreeText", i18n::tr_noop("Text box")},  {"Square", i18n::tr_noop("Rectangle")},
        {"Circle", i18n::tr_noop("Oval")},         {"StrikeOut", i18n::tr_noop("Strikethrough")}, {"Ink", i18n::tr_noop("Drawing")},
        {"PolyLine", i18n::tr_noop("Polyline")},   {"Caret", i18n::tr_noop("Insert text")},  {"FileAttachment", i18n::tr_noop("Attachment")},
    };
    for (const auto& [subtype, name] : kNames)
        if (comment.subtype == subtype) return std::string(name);
    return comment.subtype;
}

std::string comment_colour_key(const annot::CommentListEntry& comment) {
    if (!comment.colour) return {};
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string key;
    for (const float component : *comment.colour) {
        const std::uint8_t byte = colour_byte(component);
        key.push_back(kHex[byte >> 4]);
        key.push_back(kHex[byte & 0x0F]);
    }
    return key;
}

void sort_comment_list(std::vector<const annot::CommentListEntry*>& comments, CommentListSort sort) {
    switch (sort) {
        case CommentListSort::Page: return;
        case CommentListSort::Author:
            return stable_sort_by(comments, [](const annot::CommentListEntry* c) {
                return c->author ? i18n::lower_case(*c->author) : std::string();
            });
        case CommentListSort::Date: return sort_by_date(comments);
        case CommentListSort::Type: return stable_sort_by(comments, [](const annot::CommentListEntry* c) { return comment_kind_name(*c); });
        case CommentListSort::Colour: return stable_sort_by(comments, [](const annot::CommentListEntry* c) { return comment_colour_key(*c); });
    }
}

}  // namespace zantorel::gui::canvas
