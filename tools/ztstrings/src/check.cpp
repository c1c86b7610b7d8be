#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <set>

#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>

#include "faults.hpp"
#include "tsv_lines.hpp"
#include "zantorel/base/regex.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/engine/dates.hpp"
#include "zantorel/fonts/system_fonts.hpp"
#include "zantorel/gui/i18n/catalog.hpp"
#include "zantorel/gui/i18n/language.hpp"
#include "zantorel/gui/theme/fonts.hpp"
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

// Languages whose own script is not Latin: a translation in Latin letters only is
// most likely left untranslated.
constexpr std::string_view kNonLatin[] = {"ja", "zh-hans", "zh-hant", "ru", "uk", "bg", "kk", "el", "ar", "te"};

bool non_latin(std::string_view code) {
    return std::find(std::begin(kNonLatin), std::end(kNonLatin), code) != std::end(kNonLatin);
}

std::string hex(char32_t c) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
    return buffer;
}

std::string utf8(char32_t c) {
    std::string s;
    base::append_utf8(s, c);
    return s;
}

std::size_t count_of(std::string_view text, char c) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), c)); }

std::pair<std::size_t, std::size_t> end_spaces(std::string_view text) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    std::size_t lead = 0, trail = 0;
    while (lead < text.size() && space(text[lead])) ++lead;
    while (trail < text.size() - lead && space(text[text.size() - 1 - trail])) ++trail;
    return {lead, trail};
}

std::string_view trimmed_end(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool ends_with_colon(std::string_view text, std::string_view code) {
    const std::string_view t = trimmed_end(text);
    if (t.ends_with(":")) return true;
    // The full-width colon of Japanese and Chinese.
    return (code == "ja" || code == "zh-hans" || code == "zh-hant") && t.ends_with("\xEF\xBC\x9A");
}

// "(V)", "(Ctrl+S)": a shortcut letter or key in parentheses.
std::vector<std::string> shortcut_letters(std::string_view text) {
    static const std::regex pattern(R"(\(([A-Z0-9]|[A-Z][a-z]*\+[^)]*)\))");
    std::vector<std::string> out;
    const std::string s(text);
    for (auto it = std::sregex_iterator(s.begin(), s.end(), pattern); it != std::sregex_iterator(); ++it)
        out.push_back(it->str());
    return out;
}

// The text without its placeholders: "{name}" names no letters of the translation.
std::string without_placeholders(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t open = text.find('{', i);
        if (open == std::string_view::npos) break;
        const std::size_t close = text.find('}', open + 1);
        if (close == std::string_view::npos) break;
        out += text.substr(i, open - i);
        i = close + 1;
    }
    out += text.substr(i);
    return out;
}

bool has_letters(std::string_view text) {
    for (char32_t c : base::decode_utf8(without_placeholders(text)))
        if (u_isalpha(static_cast<UChar32>(c))) return true;
    return false;
}

bool latin_only(std::string_view text) {
    bool any = false;
    for (char32_t c : base::decode_utf8(without_placeholders(text))) {
        if (!u_isalpha(static_cast<UChar32>(c))) continue;
        UErrorCode status = U_ZERO_ERROR;
        if (uscript_getScript(static_cast<UChar32>(c), &status) != USCRIPT_LATIN) return false;
        any = true;
    }
    return any;
}

std::string case_folded(std::string_view text) {
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    s.foldCase();
    std::string out;
    s.toUTF8String(out);
    return out;
}

// The faces the interface draws the language's texts with: the compiled-in faces and
// the system faces the program's font choice adds for it.
struct FaceSet {
    gui::FontSet set;
    std::vector<std::string> names;
};

FaceSet language_faces(std::string_view code) {
    FaceSet out;
    const gui::InterfaceFontKind kind = gui::interface_font_kind(code);
    if (code == "ja" && kind == gui::InterfaceFontKind::General) {
        // Japanese draws with the face fontconfig gives for "ja" (Noto Sans CJK JP), found
        // like the Chinese faces: probe U+3042, the Chinese size limit.
        gui::SystemFaces faces{gui::devanagari_fallback_font(), gui::telugu_fallback_font(), std::nullopt};
        for (const fonts::SystemFace& candidate : fonts::faces_covering("ja", U'\u3042'))
            if (auto font = gui::read_font_file(candidate.path, U'\u3042', gui::chinese_fallback_limit, candidate.face_index)) {
                faces.general = std::move(font);
                break;
            }
        out.set = gui::add_system_fallback_fonts(faces);
    } else {
        out.set = gui::add_system_fallback_fonts(kind);
    }
    if (const gui::FontFamily* family = out.set.family("proportional")) out.names = family->faces;
    return out;
}

// The characters of `chars` that no face of the set maps.
std::set<char32_t> missing_glyphs(const FaceSet& faces, const std::set<char32_t>& chars) {
    std::vector<char32_t> open(chars.begin(), chars.end());
    for (const std::string& name : faces.names) {
        const gui::FontFace* face = faces.set.face(name);
        if (!face || open.empty()) continue;
        const std::vector<char32_t> found = gui::chars_in_face(face->data, face->face_index, open);
        const std::set<char32_t> has(found.begin(), found.end());
        std::erase_if(open, [&](char32_t c) { return has.contains(c); });
    }
    return {open.begin(), open.end()};
}

// One entry of a catalogue file, with its line.
struct Entry {
    std::size_t line;
    std::string context, source, translation;
};

std::vector<Entry> entries_of(std::string_view text) {
    std::vector<Entry> out;
    for_each_tsv_line(text, [&](std::size_t number, std::string_view line) {
        const std::vector<std::string> cols = split_tabs(line);
        if (cols.size() != 3) return;
        auto c = gui::i18n::unescape_column(cols[0]), s = gui::i18n::unescape_column(cols[1]),
             t = gui::i18n::unescape_column(cols[2]);
        if (!c || !s || !t) return;
        out.push_back({number, *c, *s, *t});
    });
    return out;
}

std::vector<std::string> split_bars(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = text.find('|', start);
        out.emplace_back(text.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
        if (bar == std::string_view::npos) return out;
        start = bar + 1;
    }
}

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

// The English month and weekday names the calendar's keys use, as the engine's date
// table writes them for English.
const engine::DateLanguage& english_dates() { return engine::date_languages().front(); }

}  // namespace

// One ICU transliterator, made on first use; none when ICU lacks it.
class Transliteration {
public:
    explicit Transliteration(const char* id) {
        UErrorCode status = U_ZERO_ERROR;
        translit_.reset(icu::Transliterator::createInstance(icu::UnicodeString(id), UTRANS_FORWARD, status));
        if (U_FAILURE(status)) translit_.reset();
    }
    bool available() const { return translit_ != nullptr; }
    std::string operator()(std::string_view text) const {
        icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
        translit_->transliterate(s);
        std::string out;
        s.toUTF8String(out);
        return out;
    }

private:
    std::unique_ptr<icu::Transliterator> translit_;
};

std::filesystem::path Tree::catalogue(std::string_view code) const {
    return root / "libs" / "gui" / "i18n" / "catalogs" / (std::string(code) + ".tsv");
}
std::filesystem::path Tree::kept(std::string_view code) const {
    return root / "tools" / "ztstrings" / "kept" / (std::string(code) + ".tsv");
}
std::filesystem::path Tree::glossary(std::string_view code) const {
    return root / "tools" / "ztstrings" / "glossary" / (std::string(code) + ".tsv");
}

std::vector<std::string> catalogue_codes() {
    std::vector<std::string> out;
    for (const FinishedCounts& f : kFinished) out.emplace_back(f.code);
    return out;
}

KeptList read_kept(std::string_view text, std::vector<std::string>& faults) {
    KeptList kept;
    for_each_tsv_line(text, [&](std::size_t number, std::string_view line) {
        const std::size_t a = line.find('\t');
        const std::size_t b = a == std::string_view::npos ? a : line.find('\t', a + 1);
        if (b == std::string_view::npos || line.find('\t', b + 1) != std::string_view::npos || b + 1 >= line.size()) {
            faults.push_back("kept line " + std::to_string(number) + ": expected context<TAB>source<TAB>reason");
            return;
        }
        auto context = gui::i18n::unescape_column(line.substr(0, a));
        auto source = gui::i18n::unescape_column(line.substr(a + 1, b - a - 1));
        if (!context || !source || source->empty()) {
            faults.push_back("kept line " + std::to_string(number) + ": " +
                             (!context ? context.error() : !source ? source.error() : std::string("empty source")));
            return;
        }
        kept.insert({*context, *source});
    });
    return kept;
}

std::vector<std::string> glossary_faults(std::string_view text) {
    std::vector<std::string> faults;
    for_each_tsv_line(text, [&](std::size_t number, std::string_view line) {
        const std::size_t a = line.find('\t');
        const std::size_t b = a == std::string_view::npos ? a : line.find('\t', a + 1);
        // The note may be empty, with or without its TAB.
        const std::size_t stop = b == std::string_view::npos ? line.size() : b;
        if (a == std::string_view::npos || (b != std::string_view::npos && line.find('\t', b + 1) != std::string_view::npos))
            faults.push_back("glossary line " + std::to_string(number) + ": expected term<TAB>translation<TAB>note");
        else if (a == 0 || stop == a + 1)
            faults.push_back("glossary line " + std::to_string(number) + ": term and translation must be nonempty");
    });
    return faults;
}

EntryChecker::EntryChecker(std::string code, KeptList kept) : code_(std::move(code)), kept_(std::move(kept)) {}

EntryChecker::~EntryChecker() = default;

void EntryChecker::text_faults(const std::string& source, const std::string& translation, std::vector<std::string>& out,
                               std::set<char32_t>& chars) const {
    for (char32_t c : base::decode_utf8(translation)) {
        if (c > 0xFFFF)
            out.push_back("character above U+FFFF: " + hex(c));
        else if (c == 0xFFFD)
            out.push_back("replacement character U+FFFD");
        else if ((c < 0x20 && c != '\n') || (c >= 0x7F && c <= 0x9F))
            out.push_back("control character " + hex(c));
        else if (c != '\n' && c != ' ')
            chars.insert(c);
    }
    if (end_spaces(source) != end_spaces(translation)) out.push_back("white space at the ends differs from the source");
    if (count_of(source, '\n') != count_of(translation, '\n'))
        out.push_back("line feeds differ from the source (" + std::to_string(count_of(source, '\n')) + " in the source, " +
                      std::to_string(count_of(translation, '\n')) + " here)");
    if (ends_with_colon(source, "") != ends_with_colon(translation, code_)) out.push_back("final colon differs from the source");
    const std::vector<std::string> keys = shortcut_letters(source);
    if (keys != shortcut_letters(translation)) {
        std::string list;
        for (const std::string& k : keys) list += (list.empty() ? "" : " ") + k;
        out.push_back("shortcut letters differ from the source" + (list.empty() ? std::string() : ": " + list));
    }
}

void EntryChecker::review_faults(const std::string& context, const std::string& source, const std::string& english,
                                 const std::string& translation, std::vector<std::string>& out) const {
    if (kept_.contains({context, source})) return;
    if (!has_letters(english)) return;
    if (translation == english)
        out.push_back("equal to the source (list it in kept/" + code_ + ".tsv when meant)");
    else if (non_latin(code_) && latin_only(translation))
        out.push_back("Latin letters only (list it in kept/" + code_ + ".tsv when meant)");
    script_faults(translation, out);
}

void EntryChecker::script_faults(const std::string& translation, std::vector<std::string>& out) const {
    if (code_ != "zh-hans" && code_ != "zh-hant") return;
    if (!script_) script_ = std::make_unique<Transliteration>(code_ == "zh-hans" ? "Hant-Hans" : "Hans-Hant");
    if (!script_->available())
        out.push_back("ICU has no transliterator for this language's script");
    else if (const std::string changed = (*script_)(translation); changed != translation)
        out.push_back(std::string(code_ == "zh-hans" ? "traditional characters (Hant-Hans gives \""
                                                      : "simplified characters (Hans-Hant gives \"") +
                      changed + "\")");
}

void EntryChecker::calendar_faults(const std::string& context, const std::string& source, const std::string& translation,
                                   std::vector<std::string>& out) const {
    const engine::DateLanguage* row = engine::find_date_language(code_);
    if (!row || kept_.contains({context, source})) return;
    const engine::DateLanguage& en = english_dates();
    const std::string folded = case_folded(translation);
    if (context == "calendar date") {
        const auto at = std::find(en.months.begin(), en.months.end(), source);
        if (at == en.months.end()) {
            out.push_back("calendar date: the source is not an English month name");
            return;
        }
        const std::size_t i = static_cast<std::size_t>(at - en.months.begin());
        // The month as the engine writes it in dates: its name, its genitive where the
        // language has one, or its short form ("1月").
        const bool nominative = folded == case_folded(row->months[i]);
        const bool genitive = row->has_genitive() && folded == case_folded(row->genitive_months[i]);
        const bool short_form = folded == case_folded(row->short_months[i]);
        if (!nominative && !genitive && !short_form)
            out.push_back("calendar date: the engine's month name is \"" +
                          std::string(row->has_genitive() ? row->genitive_months[i] : row->months[i]) + "\"");
    } else if (context == "calendar weekday") {
        std::size_t i = 0;
        while (i < 7 && !en.weekdays[i].starts_with(source)) ++i;
        if (i == 7) {
            out.push_back("calendar weekday: the source is not an English weekday abbreviation");
            return;
        }
        // The engine's abbreviation, with or without its full stop; the start or the end
        // of the weekday's name ("日" of "星期日"); or letters of the name in their order,
        // from its first letter ("Pn" of "poniedziałek", "Πε" of "Πέμπτη"), in Arabic
        // from any letter of the name without its article ("ر" of "الأربعاء").
        static const Transliteration unmarked("NFD; [:Nonspacing Mark:] Remove; NFC");
        auto loose = [&](std::string_view text) {
            std::string out = case_folded(unmarked.available() ? unmarked(text) : std::string(text));
            if (code_ == "ar" && out.starts_with("\xD8\xA7\xD9\x84")) out.erase(0, 4);  // the article
            return base::decode_utf8(out);
        };
        const std::string abbreviation = case_folded(row->short_weekdays[i]);
        const std::string full = case_folded(row->weekdays[i]);
        const std::u32string wanted = loose(translation), name = loose(row->weekdays[i]);
        auto in_order = [&] {
            if (wanted.empty() || name.empty()) return false;
            if (code_ != "ar" && wanted.front() != name.front()) return false;
            std::size_t at = 0;
            for (char32_t c : wanted) {
                at = name.find(c, at);
                if (at == std::u32string::npos) return false;
                ++at;
            }
            return true;
        };
        const bool ok = folded == abbreviation ||
                        (abbreviation.ends_with(".") && folded == abbreviation.substr(0, abbreviation.size() - 1)) ||
                        (!folded.empty() && (full.starts_with(folded) || abbreviation.starts_with(folded) ||
                                             full.ends_with(folded) || abbreviation.ends_with(folded))) ||
                        in_order();
        if (!ok)
            out.push_back("calendar weekday: the engine's abbreviation is \"" + std::string(row->short_weekdays[i]) + "\"");
    }
}

std::vector<std::string> EntryChecker::faults(const std::string& context, const std::string& source,
                                              const std::string& translation, std::set<char32_t>& chars) const {
    std::vector<std::string> out;
    if (context == "@id") {
        // A command's label: only its characters are checked here.
        for (char32_t c : base::decode_utf8(translation)) {
            if (c > 0xFFFF) out.push_back("character above U+FFFF: " + hex(c));
            else if (c == 0xFFFD) out.push_back("replacement character U+FFFD");
            else if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) out.push_back("control character " + hex(c));
            else if (c != ' ') chars.insert(c);
        }
        return out;
    }
    if (context == "@plural") {
        const std::vector<std::string> english = split_bars(source);
        const std::vector<std::string> forms = split_bars(translation);
        if (english.size() != 2) return out;
        for (const std::string& form : forms) text_faults(english[1], form, out, chars);
        // Untranslated: every form is one of the English forms (or Latin only in a
        // language of another script); a single form may well read like English.
        const bool all_english = std::all_of(forms.begin(), forms.end(), [&](const std::string& f) {
            return f == english[0] || f == english[1];
        });
        const bool all_latin = std::all_of(forms.begin(), forms.end(), [](const std::string& f) { return latin_only(f); });
        if (!kept_.contains({context, source}) && has_letters(english[1])) {
            if (all_english)
                out.push_back("equal to the source (list it in kept/" + code_ + ".tsv when meant)");
            else if (non_latin(code_) && all_latin)
                out.push_back("Latin letters only (list it in kept/" + code_ + ".tsv when meant)");
            if (code_ == "zh-hans" || code_ == "zh-hant")
                for (const std::string& form : forms) script_faults(form, out);
        }
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }
    text_faults(source, translation, out, chars);
    if (context == "calendar date" || context == "calendar weekday") {
        // The engine's names decide; "Mo" may well read as in English.
        calendar_faults(context, source, translation, out);
        script_faults(translation, out);
    } else {
        review_faults(context, source, source, translation, out);
    }
    return out;
}

bool check_catalogues(const Harvest& harvest, const Tree& tree, std::ostream& out, bool list_keys,
                      const std::vector<std::string>& only_languages) {
    const std::set<Key> harvested(harvest.keys.begin(), harvest.keys.end());
    out << "harvested: " << harvest.count(Key::Kind::Plain) << " plain, " << harvest.count(Key::Kind::Context)
        << " context, " << harvest.count(Key::Kind::Plural) << " plural, " << harvest.count(Key::Kind::Id)
        << " command ids (\"@id\" entries are optional)\n";
    bool clean = true;
    // Translation calls the harvest could not read, and the reasons file's own faults.
    for (const Report& r : harvest.reports) {
        out << "unresolved: " << r.where << ": " << r.call << " of a text that is not a literal: " << r.argument << "\n";
        clean = false;
    }
    for (const std::string& e : harvest.explanation_errors) {
        out << "unresolved: " << e << "\n";
        clean = false;
    }
    for (const RuntimeText& t : harvest.unused_explanations) {
        out << "unresolved: runtime_texts.tsv line " << t.line << " explains no call (" << t.file << ", " << t.call << ", "
            << t.argument << ")\n";
        clean = false;
    }
    for (const FinishedCounts& finished : kFinished) {
        if (!only_languages.empty() &&
            std::find(only_languages.begin(), only_languages.end(), finished.code) == only_languages.end())
            continue;
        const gui::i18n::Language* language = gui::i18n::Language::from_code(finished.code);
        if (!language) continue;
        const std::string text = read_file(tree.catalogue(finished.code)).value_or("");
        const auto parsed = gui::i18n::parse_catalog(text, language->form_count());
        const std::set<Key> present = catalogue_keys(parsed.catalog);
        std::vector<Key> missing, stale;
        for (const Key& k : harvest.keys)
            if (k.kind() != Key::Kind::Id && !present.contains(k)) missing.push_back(k);
        for (const Key& k : present)
            if (!harvested.contains(k)) stale.push_back(k);

        std::vector<std::string> list_faults;
        const KeptList kept = read_kept(read_file(tree.kept(finished.code)).value_or(""), list_faults);
        const auto glossary = read_file(tree.glossary(finished.code));
        if (glossary)
            for (std::string& f : glossary_faults(*glossary)) list_faults.push_back(std::move(f));

        // The faults of each accepted entry, by its line.
        const EntryChecker checker(std::string(finished.code), kept);
        std::set<char32_t> chars;
        std::map<char32_t, std::pair<std::size_t, Key>> first_use;
        std::vector<std::string> entry_faults;
        std::set<Key> seen;
        for (const Entry& e : entries_of(text)) {
            const Key key{e.context, e.source};
            if (!present.contains(key) || !seen.insert(key).second) continue;  // rejected or a duplicate
            std::set<char32_t> used;
            for (const std::string& f : checker.faults(e.context, e.source, e.translation, used))
                entry_faults.push_back("line " + std::to_string(e.line) + ": " + f + ": " + escape_column(e.context) +
                                       "\t" + escape_column(e.source));
            for (char32_t c : used) {
                chars.insert(c);
                first_use.emplace(c, std::pair<std::size_t, Key>{e.line, key});
            }
        }
        std::vector<std::string> glyph_faults;
        if (!chars.empty()) {
            const FaceSet faces = language_faces(finished.code);
            for (char32_t c : missing_glyphs(faces, chars)) {
                const auto& [line, key] = first_use[c];
                glyph_faults.push_back("line " + std::to_string(line) + ": no face of the language's fonts has " + hex(c) +
                                       " " + utf8(c) + ": " + escape_column(key.context) + "\t" + escape_column(key.source));
            }
        }
        const bool language_clean = parsed.errors.empty() && missing.empty() && stale.empty() && entry_faults.empty() &&
                                    glyph_faults.empty() && list_faults.empty();
        clean = clean && language_clean;

        out << finished.code << " (" << language->native_name() << "): " << parsed.errors.size() << " rejected lines, "
            << missing.size() << " missing keys, " << stale.size() << " stale keys, "
            << entry_faults.size() + glyph_faults.size() << " faulty entries, " << list_faults.size()
            << " faulty kept or glossary lines; entries " << parsed.catalog.plain.size() << " / "
            << context_entries(parsed.catalog) << " / " << parsed.catalog.plurals.size()
            << " (plain / context / plural), finished product " << finished.plain << " / " << finished.context << " / "
            << finished.plural << "\n";
        for (const std::string& e : parsed.errors) out << "  rejected: " << e << "\n";
        for (const std::string& f : entry_faults) out << "  fault: " << f << "\n";
        for (const std::string& f : glyph_faults) out << "  fault: " << f << "\n";
        for (const std::string& f : list_faults) out << "  fault: " << f << "\n";
        if (list_keys) {
            list(out, "missing", missing);
            list(out, "stale", stale);
        }
    }
    return clean;
}

}  // namespace zantorel::ztstrings
