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
        void draw(const State& state, std::string_view context) {
            // A parameter would make draw a translating wrapper; a member is reported.
            label(tr(state.message));
            label(tr("Fixed " + state.message));
            label(tr_ctx(context, "Word"));
            label(tr_plural(lang, n, one, other));
        }
    )cpp",
                h);
    ASSERT_EQ(h.reports.size(), 4u);
    EXPECT_EQ(h.reports[0].where, "panel.cpp:6");
    EXPECT_EQ(h.reports[0].call, "tr");
    EXPECT_EQ(h.reports[0].argument, "state.message");
    EXPECT_EQ(h.reports[1].argument, "\"Fixed \" + state.message");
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
    EXPECT_EQ(h.count(Key::Kind::Id), 197u);
}

TEST(SourceScan, WrappersTablesAndMarkers) {
    Harvest h;
    scan_sources({{"libs/gui/a/include/zantorel/gui/a/texts.hpp", R"cpp(
        inline constexpr std::string_view kBusy = i18n::tr_noop("Already running");
        struct Tab { int id; std::string_view label; };
        inline constexpr Tab kTabs[] = {{1, i18n::tr_noop("General")}, {2, i18n::tr_noop("Security")}};
    )cpp"},
                  {"libs/gui/a/src/view.cpp", R"cpp(
        namespace {
        std::string tr_text(std::string_view english) { return std::string(i18n::tr(english)); }
        constexpr std::array<std::string_view, 2> kModes{"Fit Page", "Fit Width"};
        std::string_view side_title(Side s) {
            switch (s) { case Side::Left: return "Left panel"; }
            return s == Side::Top ? "Top panel" : kModes[0];
        }
        }  // namespace
        std::string counted(std::uint64_t n, std::string_view one, std::string_view many) {
            return n == 1 ? std::string(i18n::tr(one)) : i18n::tr_string(many);
        }
        void draw(App& app, int n, const Document& doc) {
            label(tr_text("Compress images"));
            label(counted(n, "Exported 1 image", "Exported {n} images"));
            label(i18n::tr(kModes[n]));
            label(i18n::tr(side_title(side)));
            const std::string_view message = n > 1 ? "Saved copies" : "Saved a copy";
            app.show_toast(message);
            for (std::string_view s : {"None", "Accepted"}) label(i18n::tr(s));
            app.show_toast(kBusy);
            for (const Tab& t : kTabs) label(i18n::tr(t.label));
            label(i18n::tr(doc.file_name));
            label(i18n::tr_ctx("calendar date", kModes[n]));
        }
    )cpp"}},
                 h);
    for (std::string_view text : {"Already running", "General", "Security", "Compress images", "Exported 1 image",
                                  "Exported {n} images", "Fit Page", "Fit Width", "Left panel", "Top panel",
                                  "Saved copies", "Saved a copy", "None", "Accepted"})
        EXPECT_TRUE(has(h, "", text)) << text;
    EXPECT_TRUE(has(h, "calendar date", "Fit Width"));
    EXPECT_FALSE(has(h, "", "english"));
    // Only the document's file name is left to explain.
    ASSERT_EQ(h.reports.size(), 1u);
    EXPECT_EQ(h.reports[0].where, "libs/gui/a/src/view.cpp:23");
    EXPECT_EQ(h.reports[0].argument, "doc.file_name");
    const Use* use = h.use_of({"", "Compress images"});
    ASSERT_NE(use, nullptr);
    EXPECT_EQ(use->where, "libs/gui/a/src/view.cpp:14");
    EXPECT_EQ(use->call, "tr_text");
    EXPECT_EQ(use->outer, "label");

    explain_reports("# reasons\nlibs/gui/a/src/view.cpp\ttr\tdoc.file_name\tthe document's file name\n"
                    "libs/gui/a/src/view.cpp\ttr\tgone\tno such call\n"
                    "libs/gui/a/src/view.cpp\ttr\n",
                    h);
    EXPECT_TRUE(h.reports.empty());
    ASSERT_EQ(h.explained.size(), 1u);
    ASSERT_EQ(h.unused_explanations.size(), 1u);
    EXPECT_EQ(h.unused_explanations[0].line, 3u);
    ASSERT_EQ(h.explanation_errors.size(), 1u);
    EXPECT_EQ(h.explanation_errors[0], "runtime_texts.tsv line 4: expected file<TAB>call<TAB>argument<TAB>reason");
}

TEST(SourceScan, RowsOfTheInterfacesOwnTablesAreNoEngineTexts) {
    Harvest h;
    scan_source("libs/gui/a/src/rail.cpp", R"cpp(
        struct RailButton { Panel panel; std::string_view icon; std::string_view label; };
        constexpr RailButton kRail[] = {{Panel::Pages, "files", "Page thumbnails"}};
        constexpr RailButton kMarked[] = {{Panel::Tags, "tag", i18n::tr_noop("Tags")}};
        void draw(const Engine& engine, std::size_t i) {
            for (const RailButton& b : kRail) button(tr(b.label));
            label(tr(kRail[i].label));
            for (const RailButton& b : kMarked) button(tr(b.label));
            for (const Command& c : engine.commands()) item(tr(c.label));
        }
    )cpp",
                h);
    // The unmarked table is reported at both reads; the marked one gives its key.
    ASSERT_EQ(h.reports.size(), 2u);
    EXPECT_EQ(h.reports[0].where, "libs/gui/a/src/rail.cpp:6");
    EXPECT_EQ(h.reports[0].argument, "b.label");
    EXPECT_EQ(h.reports[1].argument, "kRail[i].label");
    EXPECT_TRUE(has(h, "", "Tags"));
    EXPECT_FALSE(has(h, "", "Page thumbnails"));
    // What the engine's tables hold is still taken as theirs.
    ASSERT_EQ(h.table_reads.size(), 1u);
    EXPECT_EQ(h.table_reads[0].argument, "c.label");
}

TEST(Harvest, TheTreeLeavesNothingUnexplained) {
    const Harvest h = harvest_tree(ZT_SOURCE_DIR);
    for (const Report& r : h.reports) ADD_FAILURE() << r.where << ": " << r.call << " " << r.argument;
    EXPECT_TRUE(h.unused_explanations.empty());
    EXPECT_TRUE(h.explanation_errors.empty());
    EXPECT_TRUE(has(h, "calendar date", "March"));
    EXPECT_TRUE(has(h, "calendar weekday", "Mo"));
    EXPECT_TRUE(has(h, "key", "Tab"));
}

TEST(Check, EmptyCataloguesMissEveryHarvestedKey) {
    Harvest h;
    h.add({"", "Save"});
    h.add({"@id", "file.save"});
    h.add({"@plural", "{n} page|{n} pages"});
    std::ostringstream out;
    // A tree without catalogue files: every catalogue is empty.
    EXPECT_FALSE(check_catalogues(h, Tree{std::filesystem::temp_directory_path() / "ztstrings-no-tree"}, out, true, {"de"}));
    const std::string text = out.str();
    EXPECT_NE(text.find("de (Deutsch): 0 rejected lines, 2 missing keys, 0 stale keys"), std::string::npos) << text;
    EXPECT_NE(text.find("finished product 2305 / 16 / 5"), std::string::npos);
    EXPECT_NE(text.find("  missing: \tSave\n"), std::string::npos);
    EXPECT_EQ(text.find("ja ("), std::string::npos);
}

}  // namespace
}  // namespace zantorel::ztstrings
