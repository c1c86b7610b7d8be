#include "zantorel/gui/i18n/translate.hpp"

#include <unicode/ucasemap.h>

#include <array>
#include <charconv>
#include <memory>

#include "zantorel/gui/i18n/catalog.hpp"

namespace zantorel::gui::i18n {

namespace {

// The catalogue of the thread's language; none in English (the thread never set a
// language), where every text is its own translation.
const Catalog* current_catalog() {
    const Language* language = current_language_if_set();
    return language ? &language->catalog() : nullptr;
}

// Edit descriptions that begin with a fixed text followed by a name.
struct PrefixRule {
    std::string_view prefix;
    std::string_view template_text;
};
constexpr std::array<PrefixRule, 5> kPrefixRules{{
    {"Insert pages from ", "Insert pages from {name}"},
    {"Fill in ", "Fill in {name}"},
    {"Set the image of ", "Set the image of {name}"},
    {"Edit script of ", "Edit script of {name}"},
    {"Import ", "Import {name}"},
}};

// "Change Title" and the other document information keys.
constexpr std::string_view kChangeKeyPrefix = "Change ";
constexpr std::string_view kChangeKeyTemplate = "Change {key}";
constexpr std::array<std::string_view, 6> kInfoKeys{"Title", "Author", "Subject", "Keywords", "Creator", "Producer"};

// "Delete 2 fields".
constexpr std::string_view kDeleteFieldsPrefix = "Delete ";
constexpr std::string_view kDeleteFieldsSuffix = " fields";
constexpr std::string_view kDeleteFieldOne = "Delete {n} field";
constexpr std::string_view kDeleteFieldOther = "Delete {n} fields";

// Undo and redo labels: the word alone, or the word, a space and an action.
struct HistoryWord {
    std::string_view word;
    std::string_view template_text;
};
constexpr std::array<HistoryWord, 2> kHistoryWords{{{"Undo", "Undo {action}"}, {"Redo", "Redo {action}"}}};

constexpr std::string_view kBatchTemplate = "{batch}";

// A count written as decimal digits with at most one leading "+", within 64 bits.
std::optional<std::uint64_t> parse_count(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    std::uint64_t n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return n;
}

// The template with its first "{", up to the first "}" after it, replaced by the argument.
std::string render_edit_label(std::string_view template_text, const std::optional<std::string>& argument) {
    if (!argument) return std::string(template_text);
    const std::size_t open = template_text.find('{');
    const std::size_t close = open == std::string_view::npos ? open : template_text.find('}', open + 1);
    if (close == std::string_view::npos) return std::string(template_text);
    std::string out(template_text.substr(0, open));
    out += *argument;
    out += template_text.substr(close + 1);
    return out;
}

struct CaseMapCloser {
    void operator()(UCaseMap* map) const noexcept { ucasemap_close(map); }
};

}  // namespace

std::string_view tr(std::string_view english) {
    const Catalog* catalog = current_catalog();
    if (!catalog || catalog->plain.empty()) return english;
    const auto it = catalog->plain.find(english);
    return it == catalog->plain.end() ? english : std::string_view(it->second);
}

std::string tr_string(std::string_view english) { return std::string(tr(english)); }

std::string_view tr_ctx(std::string_view context, std::string_view english) {
    const Catalog* catalog = current_catalog();
    if (!catalog) return english;
    if (auto found = catalog->lookup_ctx(context, english)) return *found;
    return tr(english);
}

std::string_view tr_key(std::string_view key) {
    const Catalog* catalog = current_catalog();
    if (!catalog) return key;
    return catalog->lookup_ctx("key", key).value_or(key);
}

std::string fill_placeholders(std::string_view template_text, std::span<const Placeholder> arguments) {
    std::string out;
    out.reserve(template_text.size());
    std::size_t pos = 0;
    while (true) {
        const std::size_t open = template_text.find('{', pos);
        if (open == std::string_view::npos) {
            out.append(template_text.substr(pos));
            return out;
        }
        out.append(template_text.substr(pos, open - pos));
        const std::size_t close = template_text.find('}', open + 1);
        if (close == std::string_view::npos) {
            out.append(template_text.substr(open));
            return out;
        }
        const std::string_view name = template_text.substr(open + 1, close - open - 1);
        const auto arg = std::find_if(arguments.begin(), arguments.end(),
                                      [&](const Placeholder& p) { return p.name == name; });
        if (arg != arguments.end())
            out.append(arg->value);
        else
            out.append(template_text.substr(open, close - open + 1));
        pos = close + 1;
    }
}

std::string tr_plural(const Language& language, std::uint64_t n, std::string_view one, std::string_view other) {
    const std::size_t index = language.plural_rule()(n);
    const std::optional<std::string_view> form = language.catalog().plural_form(one, other, index);
    const std::string count = std::to_string(n);
    return fill_placeholders(form.value_or(n == 1 ? one : other), {{"n", count}});
}

std::string tr_action(std::string_view description) {
    for (const PrefixRule& rule : kPrefixRules)
        if (description.starts_with(rule.prefix))
            return fill_placeholders(tr(rule.template_text), {{"name", description.substr(rule.prefix.size())}});
    if (description.starts_with(kChangeKeyPrefix)) {
        const std::string_view key = description.substr(kChangeKeyPrefix.size());
        if (std::find(kInfoKeys.begin(), kInfoKeys.end(), key) != kInfoKeys.end())
            return fill_placeholders(tr(kChangeKeyTemplate), {{"key", tr(key)}});
    }
    if (description.starts_with(kDeleteFieldsPrefix) && description.ends_with(kDeleteFieldsSuffix) &&
        description.size() > kDeleteFieldsPrefix.size() + kDeleteFieldsSuffix.size()) {
        const std::string_view count = description.substr(
            kDeleteFieldsPrefix.size(), description.size() - kDeleteFieldsPrefix.size() - kDeleteFieldsSuffix.size());
        if (auto n = parse_count(count)) return tr_plural(current_language(), *n, kDeleteFieldOne, kDeleteFieldOther);
    }
    return std::string(tr(description));
}

std::string tr_label(std::string_view label) {
    for (const HistoryWord& h : kHistoryWords) {
        if (label.size() <= h.word.size() + 1 || !label.starts_with(h.word) || label[h.word.size()] != ' ') continue;
        const std::string action = tr_action(label.substr(h.word.size() + 1));
        const Catalog* catalog = current_catalog();
        if (catalog)
            if (auto translated = catalog->lookup(h.template_text))
                return fill_placeholders(*translated, {{"action", action}});
        return std::string(tr(h.word)) + " " + action;
    }
    return std::string(tr(label));
}

std::string tr_command(std::string_view command_id, std::string_view label) {
    if (const Catalog* catalog = current_catalog())
        if (auto own = catalog->lookup_id(command_id)) return std::string(*own);
    return tr_label(label);
}

std::string tr_edit_label(const engine::UndoLabel& label) {
    if (label.argument && label.template_ == kBatchTemplate) return std::string(tr(*label.argument));
    return render_edit_label(tr(label.template_), label.argument);
}

std::string label_in_sentence(std::string_view text) {
    if (current_language().code() == "de") return std::string(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCaseMap, CaseMapCloser> map(ucasemap_open("", 0, &status));
    if (U_FAILURE(status)) return std::string(text);
    std::string out(text.size() + 8, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        status = U_ZERO_ERROR;
        const std::int32_t length =
            ucasemap_utf8ToLower(map.get(), out.data(), static_cast<std::int32_t>(out.size()), text.data(),
                                 static_cast<std::int32_t>(text.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.assign(static_cast<std::size_t>(length), '\0');
            continue;
        }
        if (U_FAILURE(status)) return std::string(text);
        out.resize(static_cast<std::size_t>(length));
        return out;
    }
    return std::string(text);
}

std::vector<ComposedText> composed_texts() {
    std::vector<ComposedText> out;
    for (const PrefixRule& rule : kPrefixRules) out.push_back({"", std::string(rule.template_text)});
    out.push_back({"", std::string(kChangeKeyTemplate)});
    for (std::string_view key : kInfoKeys) out.push_back({"", std::string(key)});
    out.push_back({"@plural", std::string(kDeleteFieldOne) + "|" + std::string(kDeleteFieldOther)});
    for (const HistoryWord& h : kHistoryWords) {
        out.push_back({"", std::string(h.word)});
        out.push_back({"", std::string(h.template_text)});
    }
    return out;
}

}  // namespace zantorel::gui::i18n
