// The translator's and the reviewer's lists: the missing keys of a language with what
// each needs, and the plural entries filled for a row of counts.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <set>

#include "zantorel/gui/i18n/catalog.hpp"
#include "zantorel/gui/i18n/language.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/ztstrings/ztstrings.hpp"

namespace zantorel::ztstrings {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool mentions(std::string_view name, std::initializer_list<std::string_view> words) {
    const std::string l = lower(name);
    return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return l.find(w) != std::string::npos; });
}

// What kind of interface text a key is, from its context, the table it comes from or
// the calls around its first use.
std::string kind_of(const Key& key, const Use* use) {
    if (key.context == "@plural") return "counted text (one plural form per count)";
    if (key.context == "key") return "key name (as printed on the keyboard)";
    if (key.context == "calendar date") return "month name inside a date";
    if (key.context == "calendar weekday") return "weekday abbreviation of the date picker";
    if (!use) return "text";
    if (use->where == "engine command table") return use->call == "menu" ? "menu title" : "command label (menus, palette, toolbar)";
    if (use->where == "engine tool table") return "Tools page text";
    if (use->where == "engine action table") return "batch action name, step or description";
    if (use->where.starts_with("engine undo label")) return "undo label";
    if (use->where == "accessibility checker table") return "accessibility check text";
    if (use->where == "translation calls") return "part of a composed label";
    if (use->where == "engine shortcut table") return "key name (as printed on the keyboard)";
    for (const std::string* name : {&use->call, &use->outer}) {
        if (name->empty()) continue;
        if (mentions(*name, {"tooltip", "tip", "hover"})) return "tooltip";
        if (mentions(*name, {"toast", "notice", "operation_error", "status"})) return "message";
        if (mentions(*name, {"menuitem", "menu_item", "beginmenu", "menu_entry", "menu"})) return "menu command";
        if (mentions(*name, {"tab"})) return "tab";
        if (mentions(*name, {"checkbox", "check_box"})) return "check box";
        if (mentions(*name, {"radio"})) return "radio button";
        if (mentions(*name, {"button", "action_row", "footer"})) return "button";
        if (mentions(*name, {"combo", "choice", "selectable", "option", "entries"})) return "choice in a list";
        if (mentions(*name, {"column", "header_cell"})) return "column header";
        if (mentions(*name, {"title", "heading", "section", "header"})) return "title or heading";
        if (mentions(*name, {"hint", "muted", "placeholder", "empty_state"})) return "hint";
        if (mentions(*name, {"label", "text", "wrapped"})) return "label";
    }
    const std::string_view s = key.source;
    if (s.ends_with("\xE2\x80\xA6")) return "command that opens a dialog";
    if (s.ends_with(":")) return "field label";
    if (s.ends_with(".") || s.find(". ") != std::string_view::npos) return "message";
    return "text";
}

std::string placeholder_list(std::string_view text) {
    std::string out;
    for (std::string_view name : gui::i18n::placeholders(text)) {
        const std::string shown = "{" + std::string(name) + "}";
        if (out.find(shown) != std::string::npos) continue;
        out += (out.empty() ? "" : ", ") + shown;
    }
    return out.empty() ? "none" : out;
}

// "zero | one | two | few | many | other": the form names the catalogue header gives,
// else those of the language's rule.
std::string form_names(const gui::i18n::Language& language, std::string_view catalogue) {
    constexpr std::string_view marker = "# Plural forms (";
    if (const std::size_t at = catalogue.find(marker); at != std::string_view::npos) {
        const std::size_t colon = catalogue.find("):", at);
        const std::size_t end = catalogue.find('\n', at);
        if (colon != std::string_view::npos && colon < end) {
            std::string_view names = catalogue.substr(colon + 2, end - colon - 2);
            while (!names.empty() && names.front() == ' ') names.remove_prefix(1);
            if (!names.empty()) return std::string(names);
        }
    }
    std::string out;
    for (std::string_view n : language.plural_rule().form_names) out += (out.empty() ? "" : " | ") + std::string(n);
    return out;
}

std::set<Key> present_keys(const gui::i18n::Catalog& c) {
    std::set<Key> keys;
    for (const auto& [source, _] : c.plain) keys.insert({"", source});
    for (const auto& [context, entries] : c.contexts)
        for (const auto& [source, _] : entries) keys.insert({context, source});
    for (const auto& [source, _] : c.plurals) keys.insert({"@plural", source});
    return keys;
}

}  // namespace

bool print_worklist(const Harvest& harvest, const Tree& tree, std::string_view code, std::ostream& out) {
    const gui::i18n::Language* language = gui::i18n::Language::from_code(code);
    if (!language || language->code() == "en") return false;
    const std::string text = read_file(tree.catalogue(language->code())).value_or("");
    const auto parsed = gui::i18n::parse_catalog(text, language->form_count());
    const std::set<Key> present = present_keys(parsed.catalog);
    const std::string forms = form_names(*language, text);
    std::size_t missing = 0;
    for (const Key& key : harvest.keys) {
        if (key.kind() == Key::Kind::Id || present.contains(key)) continue;
        ++missing;
        const Use* use = harvest.use_of(key);
        out << escape_column(key.context) << "\t" << escape_column(key.source) << "\n";
        out << "  kind: " << kind_of(key, use) << "\n";
        out << "  first use: " << (use ? use->where : std::string("unknown"));
        if (use && !use->call.empty() && use->where.find(':') != std::string::npos) {
            out << " (" << use->call;
            if (!use->outer.empty()) out << " in " << use->outer;
            out << ")";
        }
        out << "\n";
        const std::string_view english =
            key.kind() == Key::Kind::Plural ? std::string_view(key.source).substr(key.source.find('|') + 1) : key.source;
        out << "  placeholders: " << placeholder_list(english) << "\n";
        if (key.kind() == Key::Kind::Plural) out << "  plural forms: " << forms << "\n";
        if (use && use->width) {
            char width[32];
            std::snprintf(width, sizeof width, "%g", *use->width);
            out << "  fixed box: " << width << " pt wide (set at the call)\n";
        } else {
            out << "  fixed box: none (the widget grows with its text)\n";
        }
    }
    out << language->code() << ": " << missing << " missing keys\n";
    return true;
}

bool print_plurals(const Tree& tree, std::string_view code, std::ostream& out) {
    const gui::i18n::Language* language = gui::i18n::Language::from_code(code);
    if (!language || language->code() == "en") return false;
    static constexpr std::array<std::uint64_t, 13> kCounts{0, 1, 2, 3, 5, 11, 12, 21, 22, 25, 100, 101, 111};
    const std::string text = read_file(tree.catalogue(language->code())).value_or("");
    const auto parsed = gui::i18n::parse_catalog(text, language->form_count());
    std::vector<std::string> names;
    {
        const std::string all = form_names(*language, text);
        std::size_t start = 0;
        for (;;) {
            const std::size_t bar = all.find(" | ", start);
            names.push_back(all.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
            if (bar == std::string::npos) break;
            start = bar + 3;
        }
    }
    std::vector<std::string> sources;
    for (const auto& [source, _] : parsed.catalog.plurals) sources.push_back(source);
    std::sort(sources.begin(), sources.end());
    for (const std::string& source : sources) {
        const std::vector<std::string>& forms = parsed.catalog.plurals.at(source);
        out << "@plural\t" << escape_column(source) << "\n";
        for (std::uint64_t n : kCounts) {
            const std::size_t index = language->plural_rule()(n);
            const std::string& form = forms[std::min(index, forms.size() - 1)];
            const std::string count = std::to_string(n);
            out << "  " << n << " (" << (index < names.size() ? names[index] : std::to_string(index))
                << "): " << escape_column(gui::i18n::fill_placeholders(form, {{"n", count}})) << "\n";
        }
    }
    out << language->code() << ": " << sources.size() << " plural entries\n";
    return true;
}

}  // namespace zantorel::ztstrings
