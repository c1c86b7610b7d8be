#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "zantorel/ztstrings/ztstrings.hpp"

namespace zantorel::ztstrings {
namespace {

// A small source tree of its own: catalogue files, kept lists and glossaries.
class FixtureTree {
public:
    FixtureTree() {
        static std::atomic<int> next{0};
        root_ = std::filesystem::temp_directory_path() /
                ("ztstrings-check-" + std::to_string(::getpid()) + "-" + std::to_string(next++));
        std::filesystem::create_directories(root_ / "libs" / "gui" / "i18n" / "catalogs");
        std::filesystem::create_directories(root_ / "tools" / "ztstrings" / "kept");
        std::filesystem::create_directories(root_ / "tools" / "ztstrings" / "glossary");
    }
    ~FixtureTree() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    Tree tree() const { return Tree{root_}; }

    void catalogue(const std::string& code, const std::string& entries) const {
        write(tree().catalogue(code), "# " + code + " catalogue of the test\n#\n" + entries);
    }
    void kept(const std::string& code, const std::string& lines) const { write(tree().kept(code), lines); }
    void glossary(const std::string& code, const std::string& lines) const { write(tree().glossary(code), lines); }

private:
    static void write(const std::filesystem::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    std::filesystem::path root_;
};

struct CheckRun {
    bool clean;
    std::string text;
};

CheckRun run_check(const Harvest& h, const FixtureTree& fixture, const std::string& code) {
    std::ostringstream out;
    const bool clean = check_catalogues(h, fixture.tree(), out, true, {code});
    return {clean, out.str()};
}

// The columns of a catalogue line (with the catalogue's escapes): a harvest of just
// its key, and the catalogue of just that line.
struct FaultCase {
    std::string rule;
    std::string code;
    std::string context, source, translation;  // catalogue columns, escaped
    std::string message;                       // empty: the entry is clean
    std::string kept = {};
};

std::string unescaped(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char d = s[++i];
            out += d == 'n' ? '\n' : d == 't' ? '\t' : d;
            continue;
        }
        out += s[i];
    }
    return out;
}

TEST(Check, EachRuleCatchesItsFaultyLine) {
    const FaultCase cases[] = {
        {"ellipsis (the reader's rule)", "de", "", "Open\xE2\x80\xA6", "\xC3\x96" "ffnen",
         "rejected: line 3: trailing ellipsis differs from the English source"},
        {"placeholders (the reader's rule)", "de", "", "Remove {name}", "Entfernen",
         "rejected: line 3: placeholders differ from the English source"},
        {"plural forms (the reader's rule)", "ru", "@plural", "{n} page|{n} pages", "{n} \xD1\x81\xD1\x82\xD1\x80|{n} x",
         "rejected: line 3: expected 3 nonempty plural forms"},
        {"end white space", "de", "", "Name: ", "Name:", "white space at the ends differs from the source"},
        {"line feeds", "de", "", "One\\nTwo", "Eins Zwei", "line feeds differ from the source (1 in the source, 0 here)"},
        {"final colon", "de", "", "Name:", "Name", "final colon differs from the source"},
        {"full-width colon outside Japanese and Chinese", "de", "", "Name:", "Name\xEF\xBC\x9A",
         "final colon differs from the source"},
        {"full-width colon in Japanese", "ja", "", "Name:", "\xE5\x90\x8D\xE5\x89\x8D\xEF\xBC\x9A", ""},
        {"French space before the colon", "fr", "", "Name:", "Nom :", ""},
        {"shortcut letters", "de", "", "Select (V)", "Ausw\xC3\xA4hlen (A)",
         "shortcut letters differ from the source: (V)"},
        {"character above U+FFFF", "de", "", "Save", "Speichern \xF0\x9F\x98\x80", "character above U+FFFF: U+1F600"},
        {"control character", "de", "", "Save", "Spei\x07" "chern", "control character U+0007"},
        {"replacement character", "de", "", "Save", "Speichern \xEF\xBF\xBD", "replacement character U+FFFD"},
        {"a character no face of the language has", "de", "", "Save", "Speichern \xE4\xB8\xAD",
         "no face of the language's fonts has U+4E2D"},
        {"the same character in Chinese", "zh-hans", "", "Save", "\xE4\xB8\xAD", ""},
        {"kana in the Japanese faces", "ja", "", "Save", "\xE4\xBF\x9D\xE5\xAD\x98\xE3\x81\x97\xE3\x81\xBE\xE3\x81\x99", ""},
        {"Devanagari and Telugu faces join every set", "te", "", "Save", "\xE0\xB0\xB8\xE0\xB1\x87\xE0\xB0\xB5\xE0\xB1\x8D", ""},
        {"equal to the source", "de", "", "Export a PDF", "Export a PDF", "equal to the source (list it in kept/de.tsv"},
        {"equal to the source, kept", "de", "", "Export a PDF", "Export a PDF", "", "\tExport a PDF\tthe product's words\n"},
        {"no letters to translate", "de", "", "{a}: {b}", "{a}: {b}", ""},
        {"Latin letters in a non-Latin language", "ru", "", "Save", "Speichern",
         "Latin letters only (list it in kept/ru.tsv"},
        {"Latin letters kept", "ru", "", "PDF/A", "PDF/A", "", "\tPDF/A\ta format name\n"},
        {"traditional characters in Simplified Chinese", "zh-hans", "", "Save", "\xE5\x84\xB2\xE5\xAD\x98",
         "traditional characters (Hant-Hans gives \"\xE5\x82\xA8\xE5\xAD\x98\")"},
        {"simplified characters in Traditional Chinese", "zh-hant", "", "Save", "\xE5\x82\xA8\xE5\xAD\x98",
         "simplified characters (Hans-Hant gives \"\xE5\x84\xB2\xE5\xAD\x98\")"},
        {"a month unlike the engine's", "de", "calendar date", "March", "Mai",
         "calendar date: the engine's month name is \"M\xC3\xA4rz\""},
        {"the engine's month", "de", "calendar date", "March", "M\xC3\xA4rz", ""},
        {"the engine's genitive month", "ru", "calendar date", "March", "\xD0\xBC\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0", ""},
        {"a weekday unlike the engine's", "de", "calendar weekday", "Mo", "Di",
         "calendar weekday: the engine's abbreviation is \"Mo.\""},
        {"the engine's weekday without its full stop", "de", "calendar weekday", "Mo", "Mo", ""},
        {"letters of the weekday's name", "pl", "calendar weekday", "Mo", "Pn", ""},
        {"letters of another weekday", "pl", "calendar weekday", "Mo", "Wt",
         "calendar weekday: the engine's abbreviation is \"pon.\""},
        {"a letter of the Arabic weekday", "ar", "calendar weekday", "We", "\xD8\xB1", ""},
        {"a letter of another Arabic weekday", "ar", "calendar weekday", "Su", "\xD9\x86",
         "calendar weekday: the engine's abbreviation is"},
        {"a plural left in English", "de", "@plural", "{n} page|{n} pages", "{n} page|{n} pages",
         "equal to the source (list it in kept/de.tsv"},
        {"a plural whose one form reads like English", "de", "@plural", "{n} file|{n} files", "{n} file|{n} Dateien", ""},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.rule);
        FixtureTree fixture;
        fixture.catalogue(c.code, c.context + "\t" + c.source + "\t" + c.translation + "\n");
        if (!c.kept.empty()) fixture.kept(c.code, c.kept);
        Harvest h;
        h.add({c.context, unescaped(c.source)});
        const CheckRun run = run_check(h, fixture, c.code);
        if (c.message.empty()) {
            EXPECT_TRUE(run.clean) << run.text;
        } else {
            EXPECT_FALSE(run.clean);
            EXPECT_NE(run.text.find(c.message), std::string::npos) << run.text;
        }
    }
}

TEST(Check, MissingStaleAndUnresolved) {
    FixtureTree fixture;
    fixture.catalogue("de", "\tSave\tSpeichern\n\tGone\tWeg\n@id\tfile.gone\tWeg\n");
    Harvest h;
    h.add({"", "Save"});
    h.add({"", "Open"});
    h.add({"@id", "file.save"});  // command ids are optional
    CheckRun run = run_check(h, fixture, "de");
    EXPECT_FALSE(run.clean);
    EXPECT_NE(run.text.find("de (Deutsch): 0 rejected lines, 1 missing keys, 2 stale keys"), std::string::npos) << run.text;
    EXPECT_NE(run.text.find("  missing: \tOpen\n"), std::string::npos);
    EXPECT_NE(run.text.find("  stale: \tGone\n"), std::string::npos);
    EXPECT_NE(run.text.find("  stale: @id\tfile.gone\n"), std::string::npos);
    EXPECT_EQ(run.text.find("ja ("), std::string::npos);

    fixture.catalogue("de", "\tSave\tSpeichern\n\tOpen\t\xC3\x96" "ffnen\n");
    EXPECT_TRUE(run_check(h, fixture, "de").clean);
    h.reports.push_back({"libs/gui/x.cpp", "libs/gui/x.cpp:3", "tr", "message"});
    run = run_check(h, fixture, "de");
    EXPECT_FALSE(run.clean);
    EXPECT_NE(run.text.find("unresolved: libs/gui/x.cpp:3: tr of a text that is not a literal: message"), std::string::npos);
}

TEST(Check, KeptAndGlossaryLinesAreChecked) {
    struct ListCase {
        std::string kept, glossary, message;
    };
    const ListCase cases[] = {
        {"\tSave\n", "", "kept line 1: expected context<TAB>source<TAB>reason"},
        {"# comment\n\tSave\\q\treason\n", "", "kept line 2: unknown escape \\q"},
        {"", "page\n", "glossary line 1: expected term<TAB>translation<TAB>note"},
        {"", "# style\npage\t\tnote\n", "glossary line 2: term and translation must be nonempty"},
        {"", "page\tSeite\tfeminine\tone more\n", "glossary line 1: expected term<TAB>translation<TAB>note"},
        {"\tSave\tthe reason\n", "# style\n\npage\tSeite\tfeminine\ncomment\tKommentar\n", ""},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.message);
        FixtureTree fixture;
        fixture.catalogue("de", "\tSave\tSpeichern\n");
        fixture.kept("de", c.kept);
        fixture.glossary("de", c.glossary);
        Harvest h;
        h.add({"", "Save"});
        const CheckRun run = run_check(h, fixture, "de");
        if (c.message.empty()) {
            EXPECT_TRUE(run.clean) << run.text;
        } else {
            EXPECT_FALSE(run.clean);
            EXPECT_NE(run.text.find(c.message), std::string::npos) << run.text;
        }
    }
}

TEST(Worklist, MissingKeysWithWhatTheTranslatorNeeds) {
    Harvest h;
    scan_sources({{"libs/gui/x/src/view.cpp", R"cpp(
        void draw(Context& ctx, int n) {
            if (ImGui::Button(i18n::tr("Apply"), ImVec2(80, 0))) apply();
            tooltip_on_hover(ctx, shown, i18n::tr("Remove {name} from the list"));
            ImGui::SetNextItemWidth(140);
            combo(i18n::tr("Fit Width"));
            label(i18n::tr_plural(i18n::current_language(), n, "{n} page", "{n} pages"));
            label(i18n::tr("Done"));
        }
    )cpp"}},
                 h);
    FixtureTree fixture;
    fixture.catalogue("ru", "\tDone\t\xD0\x93\xD0\xBE\xD1\x82\xD0\xBE\xD0\xB2\xD0\xBE\n");
    std::ostringstream out;
    ASSERT_TRUE(print_worklist(h, fixture.tree(), "ru", out));
    const std::string text = out.str();
    EXPECT_NE(text.find("\tApply\n  kind: button\n  first use: libs/gui/x/src/view.cpp:3 (tr in Button)\n"
                        "  placeholders: none\n  fixed box: 80 pt wide (set at the call)\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\tRemove {name} from the list\n  kind: tooltip\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  placeholders: {name}\n  fixed box: none (the widget grows with its text)\n"), std::string::npos);
    EXPECT_NE(text.find("\tFit Width\n  kind: choice in a list\n  first use: libs/gui/x/src/view.cpp:6 (tr in combo)\n"
                        "  placeholders: none\n  fixed box: 140 pt wide"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("@plural\t{n} page|{n} pages\n  kind: counted text (one plural form per count)\n"), std::string::npos);
    // The form names of the language's rule (the fixture's header names none).
    EXPECT_NE(text.find("  placeholders: {n}\n  plural forms: one | few | many\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("\tDone\n"), std::string::npos);
    EXPECT_NE(text.find("ru: 4 missing keys\n"), std::string::npos);
    EXPECT_FALSE(print_worklist(h, fixture.tree(), "xx", out));
}

TEST(Plurals, EachEntryForTheReviewersCounts) {
    FixtureTree fixture;
    fixture.catalogue("ru", "@plural\t{n} page|{n} pages\t{n} \xD1\x81\xD1\x82\xD1\x80\xD0\xB0\xD0\xBD\xD0\xB8\xD1\x86\xD0\xB0|"
                            "{n} \xD1\x81\xD1\x82\xD1\x80\xD0\xB0\xD0\xBD\xD0\xB8\xD1\x86\xD1\x8B|"
                            "{n} \xD1\x81\xD1\x82\xD1\x80\xD0\xB0\xD0\xBD\xD0\xB8\xD1\x86\n");
    std::ostringstream out;
    ASSERT_TRUE(print_plurals(fixture.tree(), "ru", out));
    const std::string text = out.str();
    const std::string one = "\xD1\x81\xD1\x82\xD1\x80\xD0\xB0\xD0\xBD\xD0\xB8\xD1\x86\xD0\xB0";
    const std::string few = "\xD1\x81\xD1\x82\xD1\x80\xD0\xB0\xD0\xBD\xD0\xB8\xD1\x86\xD1\x8B";
    const std::string many = "\xD1\x81\xD1\x82\xD1\x80\xD0\xB0\xD0\xBD\xD0\xB8\xD1\x86";
    const std::string expected = "@plural\t{n} page|{n} pages\n"
                                 "  0 (many): 0 " + many + "\n  1 (one): 1 " + one + "\n  2 (few): 2 " + few +
                                 "\n  3 (few): 3 " + few + "\n  5 (many): 5 " + many + "\n  11 (many): 11 " + many +
                                 "\n  12 (many): 12 " + many + "\n  21 (one): 21 " + one + "\n  22 (few): 22 " + few +
                                 "\n  25 (many): 25 " + many + "\n  100 (many): 100 " + many + "\n  101 (one): 101 " +
                                 one + "\n  111 (many): 111 " + many + "\nru: 1 plural entries\n";
    EXPECT_EQ(text, expected);
}

}  // namespace
}  // namespace zantorel::ztstrings
