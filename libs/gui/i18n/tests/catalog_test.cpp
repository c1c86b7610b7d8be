#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <set>
#include <thread>

#include "zantorel/base/log.hpp"
#include "zantorel/gui/i18n/catalog.hpp"
#include "zantorel/gui/i18n/catalogue_builds.hpp"
#include "zantorel/gui/i18n/language.hpp"
#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui::i18n {
namespace {

// One catalogue line from its three columns.
std::string line(std::string_view context, std::string_view source, std::string_view translation) {
    return std::string(context) + "\t" + std::string(source) + "\t" + std::string(translation) + "\n";
}

// The error of a one-line catalogue, or "" when the line is accepted.
std::string verdict(const std::string& text, std::size_t forms = 2) {
    const ParsedCatalog parsed = parse_catalog(text, forms);
    if (parsed.errors.empty()) return "";
    EXPECT_EQ(parsed.errors.size(), 1u);
    return parsed.errors.front();
}

TEST(CatalogReader, EachRejectionText) {
    struct Case {
        std::string text;
        std::size_t forms;
        std::string error;  // "" when accepted
    };
    const std::string bad_columns = "line 1: expected `context<TAB>source<TAB>translation`";
    for (const Case& c : std::initializer_list<Case>{
             {line("", "Open…", "Öffnen…"), 2, ""},
             {line("", "Open…", "Öffnen"), 2, "line 1: trailing ellipsis differs from the English source"},
             {line("", "Open", "Öffnen…"), 2, "line 1: trailing ellipsis differs from the English source"},
             {line("", "Open...", "Öffnen"), 2, ""},
             {line("", "Remove {name} from Recent", "{name} entfernen"), 2, ""},
             {line("", "Remove {name} from Recent", "Entfernen"), 2,
              "line 1: placeholders differ from the English source"},
             {line("", "{a} and {b}", "{b} und {a}"), 2, ""},
             {line("", "{a} and {b}", "{a} und {a}"), 2, "line 1: placeholders differ from the English source"},
             {"  #\tcomment\n", 2, bad_columns},
             {"a\tb\tc\td\n", 2, bad_columns},
             {"no tabs at all\n", 2, bad_columns},
             {line("", "a\\qb", "x"), 2, "line 1: unknown escape \\q; use \\n, \\t or \\\\"},
             {line("", "ab", "x\\"), 2, "line 1: trailing backslash; use \\\\ for a literal backslash"},
             {line("ctx\\", "ab", "x"), 2, "line 1: trailing backslash; use \\\\ for a literal backslash"},
             {line("", "", "x"), 2, "line 1: source and translation must be nonempty"},
             {line("", "x", ""), 2, "line 1: source and translation must be nonempty"},
             {line("@plural", "{n} page|{n} pages", "{n} a|{n} b"), 3, "line 1: expected 3 nonempty plural forms"},
             {line("@plural", "{n} page|{n} pages", "{n} a||{n} b"), 3, "line 1: expected 3 nonempty plural forms"},
             {line("@plural", "{n} page|{n} pages", "{n} a|{n} b|{n} c"), 3, ""},
             {line("@plural", "{n} page", "{n} a|{n} b|{n} c"), 3, "line 1: plural source must be one|other"},
             {line("@plural", "{n} page|pages", "{n} a|{n} b|{n} c"), 3,
              "line 1: English plural forms must be nonempty and have matching placeholders"},
             {line("@plural", "|{n} pages", "{n} a|{n} b|{n} c"), 3,
              "line 1: English plural forms must be nonempty and have matching placeholders"},
             {line("@plural", "{n} page|{n} pages", "{n} a|b|{n} c"), 3,
              "line 1: plural placeholders differ from the English source"},
             {line("@idx", "file.open", "Öffnen"), 2, "line 1: unknown reserved context @idx"},
             {line("@", "file.open", "Öffnen"), 2, "line 1: unknown reserved context @"},
             {line("@id", "file.open", "Öffnen"), 2, ""},
             {line("@id", "file.open", "{x} Öffnen…"), 2, ""},
         }) {
        EXPECT_EQ(verdict(c.text, c.forms), c.error) << c.text;
    }
}

TEST(CatalogReader, MapsEscapesAndDuplicates) {
    const std::string text = line("", "Delete", "Löschen") + line("key", "Delete", "Entf") +
                             line("key", "Delete", "Löschen") + line("@id", "file.open", "Datei öffnen") +
                             line("@plural", "{n} page|{n} pages", "{n} Seite|{n} Seiten") +
                             line("", "Two\\nlines\\tand \\\\", "Zwei\\nZeilen\\tund \\\\") +
                             line("", "Delete", "Entfernen");
    const ParsedCatalog parsed = parse_catalog(text, 2);
    EXPECT_EQ(parsed.errors, (std::vector<std::string>{"line 3: duplicate key key / Delete",
                                                       "line 7: duplicate key  / Delete"}));
    const Catalog& c = parsed.catalog;
    EXPECT_EQ(c.lookup("Delete"), "Löschen");
    EXPECT_EQ(c.lookup_ctx("key", "Delete"), "Entf");
    EXPECT_EQ(c.lookup_ctx("key", "Home"), std::nullopt);
    EXPECT_EQ(c.lookup_id("file.open"), "Datei öffnen");
    EXPECT_EQ(c.lookup("file.open"), std::nullopt);
    EXPECT_EQ(c.lookup("Two\nlines\tand \\"), "Zwei\nZeilen\tund \\");
    EXPECT_EQ(c.plural_form("{n} page", "{n} pages", 1), "{n} Seiten");
    EXPECT_EQ(c.plural_form("{n} page", "{n} pages", 7), "{n} Seiten");
    EXPECT_EQ(c.plural_form("{n} file", "{n} files", 0), std::nullopt);
}

TEST(CatalogReader, LineNumbersCountEveryLineAndCrLfEqualsLf) {
    const std::string text = "# one\n# two\n\n# four\n" + line("", "A {x}", "B") + line("", "C", "D");
    EXPECT_EQ(parse_catalog(text, 2).errors,
              std::vector<std::string>{"line 5: placeholders differ from the English source"});

    std::string crlf;
    for (char ch : text) {
        if (ch == '\n') crlf += '\r';
        crlf += ch;
    }
    const ParsedCatalog a = parse_catalog(text, 2), b = parse_catalog(crlf, 2);
    EXPECT_EQ(a.errors, b.errors);
    EXPECT_EQ(a.catalog.plain, b.catalog.plain);
    // A last line without a line feed counts.
    EXPECT_EQ(parse_catalog("\tA\tB", 2).catalog.lookup("A"), "B");
    EXPECT_TRUE(parse_catalog("", 2).errors.empty());
}

TEST(CatalogReader, PlaceholderNames) {
    using V = std::vector<std::string_view>;
    EXPECT_EQ(placeholders("{b} {a} {b}"), (V{"a", "b", "b"}));
    EXPECT_EQ(placeholders("{{a}"), (V{"{a"}));
    EXPECT_EQ(placeholders("{} x {y"), (V{""}));
    EXPECT_EQ(placeholders("}{"), V{});
    const std::string_view forms[] = {"{n} a", "{n} b"};
    EXPECT_FALSE(any_placeholders_differ(forms, "{n} c"));
    EXPECT_TRUE(any_placeholders_differ(forms, "{m} c"));
}

// Records the warnings of the translation layer.
class RecordingLogger : public base::Logger {
public:
    bool enabled(base::LogLevel, std::string_view) const override { return true; }
    void log(base::LogLevel level, std::string_view target, std::string_view message) override {
        std::lock_guard lock(mutex);
        if (target == "zantorel_gui::i18n" && level == base::LogLevel::Warn) lines.emplace_back(message);
    }
    void flush() override {}
    std::mutex mutex;
    std::vector<std::string> lines;
};

RecordingLogger& recording_logger() {
    static RecordingLogger logger;
    static const bool installed = [] {
        base::set_max_level(base::LevelFilter::Trace);
        return base::set_logger(&logger);
    }();
    EXPECT_TRUE(installed);
    return logger;
}

TEST(CatalogLoading, FaultyLineLoadsWithOneWarningAndShowsEnglish) {
    RecordingLogger& logger = recording_logger();
    std::string text;
    for (int i = 1; i <= 11; ++i) text += "# header line\n";
    text += line("", "Remove {name}", "Entfernen");
    text += line("", "Save", "Speichern");
    const Language german("de", "Deutsch", text, plural_one_other, false);
    // Two threads translating at once build the catalogue once.
    std::string first, second;
    std::thread a([&] {
        set_current_language(german);
        first = tr("Save");
    });
    std::thread b([&] {
        set_current_language(german);
        second = tr("Remove {name}");
    });
    a.join();
    b.join();
    EXPECT_EQ(first, "Speichern");
    EXPECT_EQ(second, "Remove {name}");
    std::lock_guard lock(logger.mutex);
    EXPECT_EQ(std::count(logger.lines.begin(), logger.lines.end(),
                         "de interface catalog: line 12: placeholders differ from the English source; "
                         "that entry shows in English"),
              1);
}

TEST(CatalogLoading, NotesTheCharactersTranslationsAddAsTheyAreDrawn) {
    std::string text = line("", "Café", "Kaffee für Café");
    text += line("menu", "Save", "Speichern ß");
    text += line("@id", "file.open", "Öffnen");
    text += line("@plural", "{n} page|{n} pages", "{n} Seite|{n} Señas");
    const Language german("de", "Deutsch", text, plural_one_other, false);
    // "é" stands in the English source too, ASCII is never noted.
    EXPECT_EQ(german.catalog().added_characters, (std::set<char32_t>{U'ü', U'ß', U'Ö', U'ñ'}));

    // A right-to-left catalogue is noted in the joined forms it is drawn in, not in its letters.
    const std::string arabic_text = line("", "Save", "حفظ");
    const Language arabic("ar", "العربية", arabic_text, plural_ar, true);
    const std::set<char32_t>& joined = arabic.catalog().added_characters;
    ASSERT_FALSE(joined.empty());
    for (char32_t c : joined) EXPECT_TRUE(c >= 0xFE70 && c <= 0xFEFF) << std::hex << static_cast<std::uint32_t>(c);
    for (char32_t c : std::u32string(U"حفظ")) EXPECT_FALSE(joined.contains(c)) << std::hex << static_cast<std::uint32_t>(c);
}

TEST(CatalogueBuilds, ALanguageIsBuiltOnceOnAKeptThreadAndEndsAfterItsCall) {
    const Language& arabic = *Language::from_code("ar");
    EXPECT_FALSE(catalogue_built_off_thread(arabic));
    std::promise<void> let_go;
    const std::shared_future<void> held = let_go.get_future().share();
    std::thread::id built_on;
    int calls = 0;
    const std::shared_future<void> build = build_catalogue_off_thread(arabic, [&, held] {
        built_on = std::this_thread::get_id();
        ++calls;
        held.wait();
    });
    // Asked again while it runs: the same build, whose call alone runs.
    const std::shared_future<void> again = build_catalogue_off_thread(arabic, [&] { ++calls; });
    EXPECT_FALSE(catalogue_built_off_thread(arabic));
    let_go.set_value();
    again.wait();
    build.wait();
    EXPECT_TRUE(catalogue_built_off_thread(arabic));
    EXPECT_EQ(calls, 1);
    EXPECT_NE(built_on, std::this_thread::get_id());
    EXPECT_TRUE(arabic.catalog().lookup("Save").has_value());
    EXPECT_FALSE(catalogue_built_off_thread(*Language::from_code("ja")));
}

TEST(CompiledCatalogues, EveryCatalogueLoadsWithoutARejectedLine) {
    for (const Language& language : languages()) {
        if (language.code() == "en") continue;
        const ParsedCatalog parsed = parse_catalog(language.catalogue_text(), language.form_count());
        EXPECT_TRUE(parsed.errors.empty()) << language.code() << ": " << parsed.errors.front();
        const std::string rule_line =
            "# Plural forms (" + std::string(language.plural_rule().name) + ", " +
            std::to_string(language.form_count()) + (language.form_count() == 1 ? " form)" : " forms)");
        EXPECT_NE(language.catalogue_text().find(rule_line), std::string_view::npos) << language.code();
        EXPECT_TRUE(language.catalogue_text().starts_with("# ")) << language.code();
    }
}

}  // namespace
}  // namespace zantorel::gui::i18n
