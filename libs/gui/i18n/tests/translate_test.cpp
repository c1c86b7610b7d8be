#include <gtest/gtest.h>

#include <thread>

#include "zantorel/gui/i18n/catalog.hpp"
#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui::i18n {
namespace {

// Temporary strings are refused at compile time: a view of one would dangle.
template <class T>
concept Translatable = requires(T&& text) { tr(std::forward<T>(text)); };
template <class T>
concept TranslatableInContext = requires(T&& text) { tr_ctx("key", std::forward<T>(text)); };
template <class T>
concept TranslatableKey = requires(T&& text) { tr_key(std::forward<T>(text)); };
static_assert(!Translatable<std::string>);
static_assert(!Translatable<const std::string>);
static_assert(!TranslatableInContext<std::string>);
static_assert(!TranslatableKey<std::string>);
static_assert(Translatable<const std::string&>);
static_assert(Translatable<std::string&>);
static_assert(Translatable<const char (&)[8]>);
static_assert(Translatable<std::string_view>);

constexpr std::string_view kGerman =
    "# German test catalogue\n"
    "\tSave\tSpeichern\n"
    "\tDelete\tLöschen\n"
    "\tRotate pages\tSeiten drehen\n"
    "\tUndo\tRückgängig\n"
    "\tRedo\tWiederholen\n"
    "\tUndo {action}\t{action} rückgängig machen\n"
    "\tInsert pages from {name}\tSeiten aus {name} einfügen\n"
    "\tChange {key}\t{key} ändern\n"
    "\tKeywords\tStichwörter\n"
    "\tTitle\tTitel\n"
    "\tFill in {name}\t{name} ausfüllen\n"
    "\tOpen…\tÖffnen…\n"
    "\tMy batch\tMein Stapel\n"
    "\tFill & Sign\tAusfüllen & unterschreiben\n"
    "key\tHome\tPos1\n"
    "scroll speed\tNormal\tMittel\n"
    "@id\tfile.open\tDatei öffnen…\n"
    "@plural\t{n} page|{n} pages\t{n} Seite|{n} Seiten\n"
    "@plural\tDelete {n} field|Delete {n} fields\t{n} Feld löschen|{n} Felder löschen\n";

constexpr std::string_view kCzech = "@plural\t{n} page|{n} pages\t{n} strana|{n} strany|{n} stran\n";
constexpr std::string_view kArabicPlural =
    "@plural\t{n} page|{n} pages\tصفر {n}|واحد {n}|اثنان {n}|قليل {n}|كثير {n}|آخر {n}\n";
constexpr std::string_view kJapanese = "@plural\t{n} page|{n} pages\t{n} ページ\n";

const Language& german() {
    static const Language language("de", "Deutsch", kGerman, plural_one_other, false);
    return language;
}

// Runs the body with the thread's language set, then back to English.
class InLanguage {
public:
    explicit InLanguage(const Language& language) { set_current_language(language); }
    ~InLanguage() { set_current_language(english()); }
};

TEST(TranslationCalls, EnglishReturnsItsInput) {
    std::thread([] {
        const std::string_view save = "Save";
        EXPECT_EQ(tr(save).data(), save.data());  // a view of the caller's text, not a copy
        EXPECT_EQ(tr_ctx("key", "Home"), "Home");
        EXPECT_EQ(tr_key("Delete"), "Delete");
        EXPECT_EQ(tr_plural(english(), 1, "{n} page", "{n} pages"), "1 page");
        EXPECT_EQ(tr_plural(english(), 0, "{n} page", "{n} pages"), "0 pages");
        EXPECT_EQ(tr_plural(english(), 2, "{n} page", "{n} pages"), "2 pages");
        EXPECT_EQ(tr_label("Undo Rotate pages"), "Undo Rotate pages");
        EXPECT_EQ(tr_action("Delete 2 fields"), "Delete 2 fields");
        EXPECT_EQ(tr_command("file.open", "Open…"), "Open…");
        EXPECT_EQ(tr_edit_label(engine::UndoLabel::with_argument("Fill in {name}", "Name")), "Fill in Name");
    }).join();
}

TEST(TranslationCalls, FillPlaceholders) {
    EXPECT_EQ(fill_placeholders("{a} {b} {a} {c", {{"a", "x"}, {"b", "{a}"}}), "x {a} x {c");
    EXPECT_EQ(fill_placeholders("{missing}", {}), "{missing}");
    EXPECT_EQ(fill_placeholders("}{", {}), "}{");
    EXPECT_EQ(fill_placeholders("{a}{a}", {{"a", "1"}, {"a", "2"}}), "11");
    EXPECT_EQ(fill_placeholders("{}", {{"", "empty"}}), "empty");
}

TEST(TranslationCalls, GermanPlainContextAndKeys) {
    InLanguage in(german());
    const std::string_view save = "Save";
    EXPECT_EQ(tr(save), "Speichern");
    const std::string_view missing = "Not in the catalogue";
    EXPECT_EQ(tr(missing).data(), missing.data());  // the caller's text, not a copy
    EXPECT_EQ(tr_string("Save"), "Speichern");
    EXPECT_EQ(tr_ctx("scroll speed", "Normal"), "Mittel");
    EXPECT_EQ(tr_ctx("scroll speed", "Save"), "Speichern");  // falls back to the plain entry
    EXPECT_EQ(tr_ctx("other", "Unknown"), "Unknown");
    EXPECT_EQ(tr_key("Home"), "Pos1");
    EXPECT_EQ(tr_key("Delete"), "Delete");  // a plain entry is never a key name
}

TEST(TranslationCalls, PluralsByLanguage) {
    const Language czech("cs", "Čeština", kCzech, plural_cs, false);
    const Language arabic("ar", "العربية", kArabicPlural, plural_ar, false);  // kept in logical order here
    const Language japanese("ja", "日本語", kJapanese, plural_none, false);
    EXPECT_EQ(tr_plural(czech, 3, "{n} page", "{n} pages"), "3 strany");
    EXPECT_EQ(tr_plural(czech, 5, "{n} page", "{n} pages"), "5 stran");
    EXPECT_EQ(tr_plural(arabic, 100, "{n} page", "{n} pages"), "آخر 100");
    for (std::uint64_t n : {0, 1, 2, 1000}) EXPECT_EQ(tr_plural(japanese, n, "{n} page", "{n} pages"), std::to_string(n) + " ページ");
    EXPECT_EQ(tr_plural(czech, 0, "{n} file", "{n} files"), "0 files");
    EXPECT_EQ(tr_plural(czech, 1, "{n} file of {m}", "{n} files of {m}"), "1 file of {m}");
}

TEST(TranslationCalls, EditDescriptions) {
    InLanguage in(german());
    EXPECT_EQ(tr_action("Insert pages from report.pdf"), "Seiten aus report.pdf einfügen");
    EXPECT_EQ(tr_action("Change Keywords"), "Stichwörter ändern");
    EXPECT_EQ(tr_action("Change Colour"), "Change Colour");
    EXPECT_EQ(tr_action("Delete many fields"), "Delete many fields");
    EXPECT_EQ(tr_action("Delete 2 fields"), "2 Felder löschen");
    EXPECT_EQ(tr_action("Delete +1 fields"), "1 Feld löschen");
    EXPECT_EQ(tr_action("Delete 99999999999999999999 fields"), "Delete 99999999999999999999 fields");
    EXPECT_EQ(tr_action("Rotate pages"), "Seiten drehen");
}

TEST(TranslationCalls, UndoRedoAndCommandLabels) {
    InLanguage in(german());
    EXPECT_EQ(tr_label("Undo Change Title"), "Titel ändern rückgängig machen");
    EXPECT_EQ(tr_label("Redo Rotate pages"), "Wiederholen Seiten drehen");  // no "Redo {action}" entry
    EXPECT_EQ(tr_label("Undo"), "Rückgängig");
    EXPECT_EQ(tr_label("Undo "), "Undo ");
    EXPECT_EQ(tr_label("Open…"), "Öffnen…");
    EXPECT_EQ(tr_command("file.open", "Open…"), "Datei öffnen…");
    EXPECT_EQ(tr_command("file.save", "Save"), "Speichern");
}

TEST(TranslationCalls, EditLabels) {
    InLanguage in(german());
    EXPECT_EQ(tr_edit_label(engine::UndoLabel::with_argument("Fill in {name}", "Name")), "Name ausfüllen");
    EXPECT_EQ(tr_edit_label(engine::UndoLabel::with_argument("{batch}", "My batch")), "Mein Stapel");
    EXPECT_EQ(tr_edit_label(engine::UndoLabel::with_argument("{batch}", "Other batch")), "Other batch");
    EXPECT_EQ(tr_edit_label(engine::UndoLabel::plain("Rotate pages")), "Seiten drehen");
    EXPECT_EQ(tr_edit_label(engine::UndoLabel::with_argument("Import {name}", "data.fdf")), "Import data.fdf");
}

TEST(TranslationCalls, LabelInSentence) {
    EXPECT_EQ(label_in_sentence("Fill & Sign"), "fill & sign");
    EXPECT_EQ(label_in_sentence("ÄRGER İ Σ"), "ärger i̇ σ");
    const Language french("fr", "Français", "", plural_fr, false);
    {
        InLanguage in(french);
        EXPECT_EQ(label_in_sentence("Remplir & Signer"), "remplir & signer");
    }
    InLanguage in(german());
    EXPECT_EQ(label_in_sentence("Fill & Sign"), "Fill & Sign");
}

TEST(TranslationCalls, ComposedTextsAreCatalogueKeys) {
    const auto texts = composed_texts();
    auto has = [&](std::string_view context, std::string_view source) {
        return std::any_of(texts.begin(), texts.end(),
                           [&](const ComposedText& t) { return t.context == context && t.source == source; });
    };
    EXPECT_TRUE(has("", "Undo {action}"));
    EXPECT_TRUE(has("", "Insert pages from {name}"));
    EXPECT_TRUE(has("", "Producer"));
    EXPECT_TRUE(has("@plural", "Delete {n} field|Delete {n} fields"));
}

}  // namespace
}  // namespace zantorel::gui::i18n
