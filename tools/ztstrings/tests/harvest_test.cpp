#include <gtest/gtest.h>

#include <sstream>

#include "lexer.hpp"
#include "zantorel/ztstrings/ztstrings.hpp"

namespace zantorel::ztstrings {
namespace {

bool has(const Harvest& h, std::string_view context, std::string_view source) {
    return std::find(h.keys.begin(), h.keys.end(), Key{std::string(context), std::string(source)}) != h.keys.end();
}

TEST(Lexer, LiteralsCommentsAndDirectives) {
    const auto tokens = tokenize(
        "#include \"x.hpp\"\n"
        "// tr(\"in a comment\")\n"
        "/* tr(\"block\") */ a = u8\"caf\\u00e9\\n\" R\"x(raw \"text\")x\" 'c' 1'000;\n");
    std::vector<std::string> strings;
    for (const Token& t : tokens)
        if (t.kind == Token::Kind::String) strings.push_back(t.text);
    EXPECT_EQ(strings, (std::vector<std::string>{"café\n", "raw \"text\""}));
    EXPECT_EQ(tokens.front().text, "a");
    EXPECT_EQ(tokens.front().line, 3u);
}

TEST(SourceScan, LiteralsOfEveryCallKind) {
    Harvest h;
    scan_source("view.cpp", R"cpp(
        void draw(App& app, const Command& c, int n) {
            label(tr("Save"));
            label(i18n::tr("Open " "file"));
            label(tr(n > 1 ? "Many" : "One"));
            label(tr_ctx("scroll speed", "Normal"));
            label(tr_key("Home"));
            text = tr_plural(current_language(), n, "{n} page", "{n} pages");
            app.show_toast("Saved");
            app.show_toast_fmt("Saved {name}", {{"name", file}});
            dialog_action_row(ui, "Apply", {"Cancel", "Help"});
            menu_item(tr_command(c.id, c.label));
            menu_item(tr_command("file.open", "Open…"));
            tab(tr(c.label));
            tab(tr(page.title));
            tab(tr(step_kind_label(kind)));
            tab(tr("Line\tone\\two"));
        }
    )cpp",
                h);
    for (std::string_view text : {"Save", "Open file", "Many", "One", "Saved", "Saved {name}", "Apply", "Cancel",
                                  "Help", "Open…", "Line\tone\\two"})
        EXPECT_TRUE(has(h, "", text)) << text;
    EXPECT_TRUE(has(h, "scroll speed", "Normal"));
    EXPECT_TRUE(has(h, "key", "Home"));
    EXPECT_TRUE(has(h, "@plural", "{n} page|{n} pages"));
    EXPECT_TRUE(has(h, "@id", "file.open"));
    EXPECT_FALSE(has(h, "", "name"));
    EXPECT_TRUE(h.reports.empty()) << h.reports.front().where << " " << h.reports.front().argument;
}

TEST(SourceScan, ReportsTextsThatAreNotLiterals) {
    Harvest h;
    scan_source("panel.cpp", R"cpp(
        std::string_view tr(std::string_view english);
        std::string_view App::show_toast(std::string_view text) { return {}; }
        void draw(const std::string& message, std::string_view context) {
            label(tr(message));
            label(tr("Fixed " + message));
            label(tr_ctx(context, "Word"));
            label(tr_plural(lang, n, one, other));
        }
    )cpp",
                h);
    ASSERT_EQ(h.reports.size(), 4u);
    EXPECT_EQ(h.reports[0].where, "panel.cpp:5");
    EXPECT_EQ(h.reports[0].call, "tr");
    EXPECT_EQ(h.reports[0].argument, "message");
    EXPECT_EQ(h.reports[1].argument, "\"Fixed \" + message");
    EXPECT_EQ(h.reports[2].argument, "context");
    EXPECT_EQ(h.reports[3].argument, "one, other");
    EXPECT_TRUE(h.keys.empty());
}

TEST(SourceScan, LiteralsOfLabelFunctions) {
    Harvest h;
    scan_function_literals(R"cpp(
        UndoLabel Edit::label() const;
        std::string other() { return "Not a label"; }
        UndoLabel Edit::label() const {
            if (x) return counted(n, "Rotate page", "Rotate pages");
            if (y) return UndoLabel::with_argument("Insert pages from {name}", e.name);
            return UndoLabel::with_argument("{batch}", e.name);
        }
    )cpp",
                           "Edit::label", h);
    EXPECT_EQ(h.keys, (std::vector<Key>{{"", "Rotate page"}, {"", "Rotate pages"}, {"", "Insert pages from {name}"}}));
}

TEST(Harvest, TheTreeYieldsTablesAndUndoLabels) {
    const Harvest h = harvest_tree(ZT_SOURCE_DIR);
    EXPECT_TRUE(has(h, "", "Open…"));
    EXPECT_TRUE(has(h, "@id", "file.open"));
    EXPECT_TRUE(has(h, "", "File"));
    EXPECT_TRUE(has(h, "", "Export a PDF"));
    EXPECT_TRUE(has(h, "", "Optional"));
    EXPECT_TRUE(has(h, "", "Run a JavaScript"));
    EXPECT_TRUE(has(h, "", "Prepare for Distribution"));
    EXPECT_TRUE(has(h, "", "Undo {action}"));
    EXPECT_TRUE(has(h, "", "Rotate pages"));
    EXPECT_TRUE(has(h, "", "Add sticky note"));
    EXPECT_FALSE(has(h, "", "{batch}"));
    EXPECT_TRUE(has(h, "", "Figures alternate text"));
    EXPECT_TRUE(has(h, "", "{ty} element on page {p}: {what}"));
    EXPECT_TRUE(has(h, "", "no header cells (TH)"));
    EXPECT_EQ(h.count(Key::Kind::Id), 196u);
}

TEST(Check, EmptyCataloguesMissEveryHarvestedKey) {
    Harvest h;
    h.add({"", "Save"});
    h.add({"@id", "file.save"});
    h.add({"@plural", "{n} page|{n} pages"});
    std::ostringstream out;
    EXPECT_FALSE(check_catalogues(h, Tree{ZT_SOURCE_DIR}, out, true, {"de"}));
    const std::string text = out.str();
    EXPECT_NE(text.find("de (Deutsch): 0 rejected lines, 2 missing keys, 0 stale keys"), std::string::npos) << text;
    EXPECT_NE(text.find("finished product 2305 / 16 / 5"), std::string::npos);
    EXPECT_NE(text.find("  missing: \tSave\n"), std::string::npos);
    EXPECT_EQ(text.find("ja ("), std::string::npos);
}

}  // namespace
}  // namespace zantorel::ztstrings
