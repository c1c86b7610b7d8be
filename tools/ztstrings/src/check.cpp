#include <algorithm>
#include <array>
#include <set>

#include "zantorel/gui/i18n/catalog.hpp"
#include "zantorel/gui/i18n/language.hpp"
#include "zantorel/ztstrings/ztstrings.hpp"

namespace zantorel::ztstrings {

namespace {

// The entries the finished catalogues hold: plain / context / plural.
struct FinishedCounts {
    std::string_view code;
    std::size_t plain, context, plural;
};
constexpr std::array<FinishedCounts, 21> kFinished{{
    {"ja", 2302, 13, 5},   {"zh-hans", 2268, 12, 5}, {"zh-hant", 2191, 12, 3}, {"cs", 2342, 28, 10},
    {"pt-br", 2307, 28, 5}, {"de", 2305, 16, 5},     {"es", 2425, 15, 5},      {"fr", 2304, 16, 5},
    {"ru", 2223, 12, 5},   {"kk", 2314, 28, 5},      {"bg", 2272, 15, 5},      {"te", 2223, 15, 5},
    {"hu", 2304, 15, 5},   {"uk", 2305, 28, 5},      {"it", 2306, 16, 5},      {"ar", 2306, 28, 5},
    {"pl", 2274, 28, 5},   {"sl", 2323, 16, 5},      {"el", 2322, 28, 5},      {"tr", 2312, 16, 5},
    {"lt", 2528, 51, 13},
}};

std::set<Key> catalogue_keys(const gui::i18n::Catalog& c) {
    std::set<Key> keys;
    for (const auto& [source, _] : c.plain) keys.insert({"", source});
    for (const auto& [context, entries] : c.contexts)
        for (const auto& [source, _] : entries) keys.insert({context, source});
    for (const auto& [id, _] : c.ids) keys.insert({"@id", id});
    for (const auto& [source, _] : c.plurals) keys.insert({"@plural", source});
    return keys;
}

std::size_t context_entries(const gui::i18n::Catalog& c) {
    std::size_t n = 0;
    for (const auto& [context, entries] : c.contexts) n += entries.size();
    return n;
}

void list(std::ostream& out, std::string_view what, const std::vector<Key>& keys) {
    for (const Key& k : keys) out << "  " << what << ": " << escape_column(k.context) << "\t" << escape_column(k.source) << "\n";
}

}  // namespace

bool check_catalogues(const Harvest& harvest, const Tree& tree, std::ostream& out, bool list_keys,
                      const std::vector<std::string>& only_languages) {
    const std::set<Key> harvested(harvest.keys.begin(), harvest.keys.end());
    out << "harvested: " << harvest.count(Key::Kind::Plain) << " plain, " << harvest.count(Key::Kind::Context)
        << " context, " << harvest.count(Key::Kind::Plural) << " plural, " << harvest.count(Key::Kind::Id)
        << " command ids (\"@id\" entries are optional)\n";
    bool clean = true;
    for (const FinishedCounts& finished : kFinished) {
        if (!only_languages.empty() &&
            std::find(only_languages.begin(), only_languages.end(), finished.code) == only_languages.end())
            continue;
        const gui::i18n::Language* language = gui::i18n::Language::from_code(finished.code);
        if (!language) continue;
        const auto text = read_file(tree.catalogue(finished.code)).value_or("");
        const auto parsed = gui::i18n::parse_catalog(text, language->form_count());
        const std::set<Key> present = catalogue_keys(parsed.catalog);
        std::vector<Key> missing, stale;
        for (const Key& k : harvest.keys)
            if (k.kind() != Key::Kind::Id && !present.contains(k)) missing.push_back(k);
        for (const Key& k : present)
            if (!harvested.contains(k)) stale.push_back(k);
        clean = clean && parsed.errors.empty() && missing.empty() && stale.empty();

        out << finished.code << " (" << language->native_name() << "): " << parsed.errors.size()
            << " rejected lines, " << missing.size() << " missing keys, " << stale.size() << " stale keys; entries "
            << parsed.catalog.plain.size() << " / " << context_entries(parsed.catalog) << " / "
            << parsed.catalog.plurals.size() << " (plain / context / plural), finished product " << finished.plain
            << " / " << finished.context << " / " << finished.plural << "\n";
        for (const std::string& e : parsed.errors) out << "  rejected: " << e << "\n";
        if (list_keys) {
            list(out, "missing", missing);
            list(out, "stale", stale);
        }
    }
    return clean;
}

bool print_worklist(const Harvest&, const Tree&, std::string_view, std::ostream&) { return false; }
bool print_plurals(const Tree&, std::string_view, std::ostream&) { return false; }
std::filesystem::path Tree::catalogue(std::string_view code) const {
    return root / "libs" / "gui" / "i18n" / "catalogs" / (std::string(code) + ".tsv");
}
std::filesystem::path Tree::kept(std::string_view code) const {
    return root / "tools" / "ztstrings" / "kept" / (std::string(code) + ".tsv");
}
std::filesystem::path Tree::glossary(std::string_view code) const {
    return root / "tools" / "ztstrings" / "glossary" / (std::string(code) + ".tsv");
}

}  // namespace zantorel::ztstrings
