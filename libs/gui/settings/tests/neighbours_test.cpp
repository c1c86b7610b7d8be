// Comment styles, pinned folders, the system's measurement unit and the state words.
#include <gtest/gtest.h>

#include <map>

#include "zantorel/gui/settings/comment_styles.hpp"
#include "zantorel/gui/settings/folders.hpp"
#include "zantorel/gui/settings/measurement.hpp"
#include "zantorel/gui/settings/state_words.hpp"

namespace zantorel::gui::settings {
namespace {

Json j(std::string_view text) { return parse_json(text).value(); }

i18n::EnvironmentLookup environment(std::map<std::string, std::string> values) {
    return [values = std::move(values)](std::string_view name) -> std::optional<std::string> {
        auto it = values.find(std::string(name));
        if (it == values.end()) return std::nullopt;
        return it->second;
    };
}

TEST(CommentStyles, DefaultsInTheirStoredOrder) {
    const CommentStyles styles = default_comment_styles();
    ASSERT_EQ(styles.size(), kCommentToolCount);
    std::vector<std::string_view> order;
    for (const auto& [tool, style] : styles) order.push_back(command_id(tool));
    EXPECT_EQ(order, (std::vector<std::string_view>{
                         "comment.eraser", "comment.replace", "comment.attach", "comment.polygon", "comment.polyline",
                         "comment.cloud", "comment.callout", "comment.caret", "comment.note", "comment.freetext",
                         "comment.highlight", "comment.underline", "comment.strikeout", "comment.squiggly",
                         "comment.ink", "comment.line", "comment.arrow", "comment.square", "comment.circle"}));
    EXPECT_EQ(style_of(styles, CommentTool::FreeText).width, 0.0);
    EXPECT_EQ(style_of(styles, CommentTool::Eraser).color, (RgbFraction{0.0, 0.4, 0.87}));
    EXPECT_EQ(style_of({}, CommentTool::Ink), CommentStyle{});
    EXPECT_EQ(write_json(serialize_comment_style(CommentTool::Square, style_of(styles, CommentTool::Square))),
              R"({"color":[0.89,0.13,0.13],"fill":null,"opacity":1.0,"tool":"comment.square","width":2.0})");
    CommentStyle black_fill;
    black_fill.fill = RgbFraction{0, 0, 0};
    EXPECT_EQ(serialize_comment_style(CommentTool::Circle, black_fill)["fill"].dump(), "[0.0,0.0,0.0]");
    for (std::size_t i = 0; i < kCommentToolCount; ++i)
        EXPECT_EQ(comment_tool_from_command(command_id(static_cast<CommentTool>(i))), static_cast<CommentTool>(i));
    EXPECT_FALSE(comment_tool_from_command("Comment.ink"));
}

TEST(CommentStyles, MergeClampsAndSkips) {
    CommentStyles styles = default_comment_styles();
    merge_comment_styles(styles, j(R"([
        {"tool":"comment.ink","width":40,"opacity":0},
        {"tool":"Comment.ink","width":3},
        {"tool":"comment.line","color":[2,-1,0.5],"fill":[0.1,0.2,0.3]},
        {"tool":"comment.circle","fill":[0.1,0.2]},
        {"tool":"comment.square","color":[1,1],"width":0.1,"fill":[5,0,0]},
        {"tool":"comment.freetext","width":0},
        {"tool":"comment.nothing","width":3}, 7, {"width":3}])"));
    EXPECT_EQ(style_of(styles, CommentTool::Ink).width, 12.0);
    EXPECT_EQ(style_of(styles, CommentTool::Ink).opacity, 0.1);
    EXPECT_EQ(style_of(styles, CommentTool::Line).color, (RgbFraction{1, 0, 0.5}));
    EXPECT_EQ(style_of(styles, CommentTool::Line).fill, (RgbFraction{0.1, 0.2, 0.3}));
    EXPECT_FALSE(style_of(styles, CommentTool::Circle).fill);
    EXPECT_EQ(style_of(styles, CommentTool::Square).color, (RgbFraction{0.89, 0.13, 0.13}));
    EXPECT_EQ(style_of(styles, CommentTool::Square).width, 0.5);
    EXPECT_EQ(style_of(styles, CommentTool::Square).fill, (RgbFraction{1, 0, 0}));
    // The text box draws no border by default: its width of 0 survives a save and a read.
    EXPECT_EQ(style_of(styles, CommentTool::FreeText).width, 0.0);
    merge_comment_styles(styles, j(R"([{"tool":"comment.square","fill":null}])"));
    EXPECT_FALSE(style_of(styles, CommentTool::Square).fill);
    EXPECT_EQ(styles.size(), kCommentToolCount);
    merge_comment_styles(styles, j(R"({"tool":"comment.ink","width":1})"));
    EXPECT_EQ(style_of(styles, CommentTool::Ink).width, 12.0);
}

TEST(CommentStyles, Author) {
    EXPECT_EQ(default_author(environment({{"USER", "  "}, {"USERNAME", " ann "}, {"LOGNAME", "bob"}})), " ann ");
    EXPECT_EQ(default_author(environment({{"LOGNAME", "bob"}})), "bob");
    EXPECT_EQ(default_author(environment({{"USER", ""}, {"USERNAME", "\t"}})), "Guest");
    EXPECT_EQ(read_author(Json("  Ann Lee \n")), "Ann Lee");
    EXPECT_EQ(read_author(Json("   ")), std::nullopt);
    EXPECT_EQ(read_author(Json(3)), std::nullopt);
    EXPECT_EQ(read_author(Json(std::string(250, 'a'))), std::string(200, 'a'));
    std::string accented;
    for (int i = 0; i < 201; ++i) accented += "\xc3\xa9";
    EXPECT_EQ(read_author(Json(accented))->size(), 400u);  // 200 characters, never half of one
}

TEST(PinnedFolders, CheckAndRead) {
    EXPECT_EQ(check_folder_path("  /home/ann/  ").value(), "/home/ann");
    EXPECT_EQ(check_folder_path("/home/ann\\").value(), "/home/ann");
    EXPECT_EQ(check_folder_path("/").value(), "/");
    EXPECT_EQ(check_folder_path("/c:\\").value(), "/c:\\");
    for (std::string_view bad : {std::string_view(""), std::string_view("   "), std::string_view("docs/x"), std::string_view("C:\\"), std::string_view("/a\0b", 4)})
        EXPECT_FALSE(check_folder_path(bad)) << bad;
    EXPECT_TRUE(check_folder_path("/" + std::string(4095, 'a')));
    EXPECT_FALSE(check_folder_path("/" + std::string(4096, 'a')));

    Json list = Json::array();
    list.push_back("relative");
    list.push_back("");
    list.push_back(5);
    for (int i = 0; i < 10; ++i) {
        list.push_back("/f" + std::to_string(i));
        list.push_back("/f" + std::to_string(i) + "/");
    }
    auto folders = read_pinned_folders(list);
    ASSERT_TRUE(folders);
    EXPECT_EQ(*folders, (std::vector<std::string>{"/f0", "/f1", "/f2", "/f3", "/f4", "/f5", "/f6", "/f7"}));
    EXPECT_FALSE(read_pinned_folders(j(R"({"a":"/x"})")));
    EXPECT_EQ(read_pinned_folders(j(R"(["/A","/a","/A/"])")).value(), (std::vector<std::string>{"/A", "/a"}));
}

TEST(MeasurementUnit, FromTheLocaleVariables) {
    struct Case {
        std::map<std::string, std::string> env;
        std::optional<Unit> unit;
    };
    const Case cases[] = {
        {{{"LANG", "en_US.UTF-8"}}, Unit::Inches},
        {{{"LANG", "en_GB.UTF-8"}}, Unit::Millimetres},
        {{{"LC_ALL", "C"}, {"LANG", "en_US.UTF-8"}}, Unit::Inches},
        {{{"LC_ALL", "de_DE"}, {"LANG", "en_US.UTF-8"}}, Unit::Millimetres},
        {{{"LC_ALL", ""}, {"LC_MEASUREMENT", "en_LR"}, {"LANG", "de_DE"}}, Unit::Inches},
        {{{"LANG", "my_mm"}}, Unit::Inches},
        {{{"LANG", "sr_RS@latin"}}, Unit::Millimetres},
        {{{"LANG", "zh-Hant-TW"}}, Unit::Millimetres},
        {{{"LANG", "en_US@x_GB"}}, Unit::Inches},
        {{{"LANG", "en"}}, std::nullopt},
        {{{"LANG", "en_\xff\xff"}}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(system_measurement_unit(environment(c.env)), c.unit);
    EXPECT_EQ(default_unit(), default_unit());
}

TEST(StateWords, OfModesPanelsLayoutsAndDialogs) {
    EXPECT_EQ(state_word(Mode::All), "AllTools");
    EXPECT_EQ(state_word(Mode::Sign), "Sign");
    EXPECT_EQ(state_word(RightPanel::Compare), "Compare");
    EXPECT_EQ(page_layout_state_word(true), "TwoUp");
    EXPECT_EQ(tool_page_state_word(std::nullopt), "AllTools");
    EXPECT_EQ(tool_page_state_word(std::string("edit")), "Tool(\"edit\")");
    EXPECT_EQ(dialog_state_word(Dialog::Print, {}), "Print");
    EXPECT_EQ(dialog_state_word(Dialog::Marks, MarksKind::HeaderFooter), "Marks(HeaderFooter)");
    EXPECT_EQ(dialog_state_word(Dialog::Properties, PropertiesPage::Fonts), "Properties(Fonts)");
    EXPECT_EQ(dialog_state_word(Dialog::Export, ExportKind::AllImages), "Export(AllImages)");
    EXPECT_EQ(dialog_state_word(Dialog::CertificateViewer, {}), "CertificateViewer");
}

}  // namespace
}  // namespace zantorel::gui::settings
