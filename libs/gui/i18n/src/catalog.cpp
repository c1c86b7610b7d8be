#include "zantorel/gui/i18n/catalog.hpp"

#include <algorithm>

#include "zantorel/base/log.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/gui/i18n/language.hpp"
#include "zantorel/gui/i18n/rtl.hpp"

namespace zantorel::gui::i18n {

namespace {

constexpr std::string_view kLogTarget = "zantorel_gui::i18n";
constexpr std::string_view kEllipsis = "…";

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string_view::npos ? at : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

bool is_blank(std::string_view line) {
    return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

bool same_placeholders(std::string_view a, std::string_view b) { return placeholders(a) == placeholders(b); }

// The entry of one accepted line, its columns resolved.
struct Entry {
    std::string context, source, translation;
};

// Checks what depends on the context; the message of the rejection, or none.
std::optional<std::string> context_check(const Entry& e, std::size_t form_count) {
    if (e.context == "@id") return std::nullopt;
    if (e.context == "@plural") {
        const auto english = split(e.source, '|');
        if (english.size() != 2) return "plural source must be one|other";
        if (english[0].empty() || english[1].empty() || !same_placeholders(english[0], english[1]))
            return "English plural forms must be nonempty and have matching placeholders";
        const auto forms = split(e.translation, '|');
        if (forms.size() != form_count ||
            std::any_of(forms.begin(), forms.end(), [](std::string_view f) { return f.empty(); }))
            return "expected " + std::to_string(form_count) + " nonempty plural forms";
        if (any_placeholders_differ(forms, english[1])) return "plural placeholders differ from the English source";
        return std::nullopt;
    }
    if (e.context.starts_with('@')) return "unknown reserved context " + e.context;
    if (!same_placeholders(e.source, e.translation)) return "placeholders differ from the English source";
    if (e.source.ends_with(kEllipsis) != e.translation.ends_with(kEllipsis))
        return "trailing ellipsis differs from the English source";
    return std::nullopt;
}

// Reads one entry line: the entry, or the message that rejects it.
std::expected<Entry, std::string> read_entry(std::string_view line, std::size_t form_count) {
    const auto columns = split(line, '\t');
    if (columns.size() != 3) return std::unexpected("expected `context<TAB>source<TAB>translation`");
    Entry e;
    for (auto [column, into] : {std::pair{columns[0], &e.context}, std::pair{columns[1], &e.source},
                                std::pair{columns[2], &e.translation}}) {
        auto resolved = unescape_column(column);
        if (!resolved) return std::unexpected(resolved.error());
        *into = std::move(*resolved);
    }
    if (e.source.empty() || e.translation.empty())
        return std::unexpected("source and translation must be nonempty");
    if (auto rejected = context_check(e, form_count)) return std::unexpected(std::move(*rejected));
    return e;
}

bool has_key(const Catalog& c, const Entry& e) {
    if (e.context.empty()) return c.plain.contains(e.source);
    if (e.context == "@id") return c.ids.contains(e.source);
    if (e.context == "@plural") return c.plurals.contains(e.source);
    const auto inner = c.contexts.find(e.context);
    return inner != c.contexts.end() && inner->second.contains(e.source);
}

void add_entry(Catalog& c, Entry e) {
    if (e.context.empty()) {
        c.plain.emplace(std::move(e.source), std::move(e.translation));
    } else if (e.context == "@id") {
        c.ids.emplace(std::move(e.source), std::move(e.translation));
    } else if (e.context == "@plural") {
        std::vector<std::string> forms;
        for (std::string_view f : split(e.translation, '|')) forms.emplace_back(f);
        c.plurals.emplace(std::move(e.source), std::move(forms));
    } else {
        c.contexts[std::move(e.context)].emplace(std::move(e.source), std::move(e.translation));
    }
}

template <class Map>
std::optional<std::string_view> find_in(const Map& map, std::string_view key) {
    const auto it = map.find(key);
    if (it == map.end()) return std::nullopt;
    return std::string_view(it->second);
}

}  // namespace

// ---------------------------------------------------------------------------

std::optional<std::string_view> Catalog::lookup(std::string_view english) const { return find_in(plain, english); }

std::optional<std::string_view> Catalog::lookup_ctx(std::string_view context, std::string_view english) const {
    const auto inner = contexts.find(context);
    if (inner == contexts.end()) return std::nullopt;
    return find_in(inner->second, english);
}

std::optional<std::string_view> Catalog::lookup_id(std::string_view command_id) const {
    return find_in(ids, command_id);
}

std::optional<std::string_view> Catalog::plural_form(std::string_view one, std::string_view other,
                                                     std::size_t index) const {
    if (plurals.empty()) return std::nullopt;
    std::string key;
    key.reserve(one.size() + 1 + other.size());
    key.append(one).append("|").append(other);
    const auto it = plurals.find(key);
    if (it == plurals.end() || it->second.empty()) return std::nullopt;
    return std::string_view(it->second[std::min(index, it->second.size() - 1)]);
}

void Catalog::to_display_order() {
    for (auto& [source, translation] : plain) translation = display_rtl_entry(translation);
    for (auto& [context, entries] : contexts)
        for (auto& [source, translation] : entries) translation = display_rtl_entry(translation);
    for (auto& [id, label] : ids) label = display_rtl_entry(label);
    for (auto& [key, forms] : plurals)
        for (std::string& form : forms) form = display_rtl_entry(form);
}

std::expected<std::string, std::string> unescape_column(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (i + 1 == text.size()) return std::unexpected("trailing backslash; use \\\\ for a literal backslash");
        const char next = text[++i];
        switch (next) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case '\\': out += '\\'; break;
            default: {
                // The whole character after the backslash, also when it is not ASCII.
                std::size_t len = 1;
                while (i + len < text.size() && (static_cast<unsigned char>(text[i + len]) & 0xC0) == 0x80) ++len;
                return std::unexpected("unknown escape \\" + std::string(text.substr(i, len)) +
                                       "; use \\n, \\t or \\\\");
            }
        }
    }
    return out;
}

std::vector<std::string_view> placeholders(std::string_view text) {
    std::vector<std::string_view> names;
    std::size_t pos = 0;
    while (true) {
        const std::size_t open = text.find('{', pos);
        if (open == std::string_view::npos) break;
        const std::size_t close = text.find('}', open + 1);
        if (close == std::string_view::npos) break;
        names.push_back(text.substr(open + 1, close - open - 1));
        pos = close + 1;
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool any_placeholders_differ(std::span<const std::string_view> forms, std::string_view reference) {
    const auto expected = placeholders(reference);
    return std::any_of(forms.begin(), forms.end(), [&](std::string_view f) { return placeholders(f) != expected; });
}

ParsedCatalog parse_catalog(std::string_view text, std::size_t form_count) {
    ParsedCatalog out;
    std::size_t number = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t nl = text.find('\n', start);
        std::string_view line = text.substr(start, nl == std::string_view::npos ? nl : nl - start);
        start = nl == std::string_view::npos ? text.size() : nl + 1;
        if (nl != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        ++number;
        if (is_blank(line) || line.starts_with('#')) continue;

        auto entry = read_entry(line, form_count);
        if (!entry) {
            out.errors.push_back("line " + std::to_string(number) + ": " + entry.error());
            continue;
        }
        if (has_key(out.catalog, *entry)) {
            out.errors.push_back("line " + std::to_string(number) + ": duplicate key " + entry->context + " / " +
                                 entry->source);
            continue;
        }
        add_entry(out.catalog, std::move(*entry));
    }
    return out;
}

namespace {

std::set<char32_t> added_characters(const Catalog& catalog) {
    std::set<char32_t> out;
    auto take = [&](std::string_view translation, std::string_view source) {
        const std::u32string english = base::decode_utf8(source);
        for (char32_t c : base::decode_utf8(translation))
            if (c >= 0x80 && english.find(c) == std::u32string::npos) out.insert(c);
    };
    for (const auto& [source, translation] : catalog.plain) take(translation, source);
    for (const auto& [context, entries] : catalog.contexts)
        for (const auto& [source, translation] : entries) take(translation, source);
    for (const auto& [id, label] : catalog.ids) take(label, {});
    for (const auto& [sources, forms] : catalog.plurals)
        for (const std::string& form : forms) take(form, sources);
    return out;
}

}  // namespace

Catalog load_catalog(const Language& language) {
    ParsedCatalog parsed = parse_catalog(language.catalogue_text(), language.form_count());
    for (const std::string& error : parsed.errors)
        base::log_warn(kLogTarget, std::string(language.code()) + " interface catalog: " + error +
                                       "; that entry shows in English");
    if (language.right_to_left()) parsed.catalog.to_display_order();
    parsed.catalog.added_characters = added_characters(parsed.catalog);
    return std::move(parsed.catalog);
}

}  // namespace zantorel::gui::i18n
