// The Document Properties dialog's texts: magnification labels and their comparison,
// the navigation and layout lists, page and file sizes, font rows, revision buttons,
// typed languages, and the Security tab's rows, buttons and permission tests.
#include <gtest/gtest.h>

#include "zantorel/gui/dialogs/document_properties.hpp"
#include "zantorel/gui/dialogs/tool_dialog.hpp"

namespace zantorel::gui {
namespace {

using Zoom = organize::OpenZoom;

TEST(DocumentProperties, MagnificationLabelsAndTheirComparison) {
    const std::pair<Zoom, std::string> cases[] = {
        {{Zoom::Kind::Default, 100}, "Default"},    {{Zoom::Kind::ActualSize, 100}, "Actual Size"},
        {{Zoom::Kind::FitPage, 100}, "Fit Page"},   {{Zoom::Kind::FitWidth, 100}, "Fit Width"},
        {{Zoom::Kind::FitHeight, 100}, "Fit Height"}, {{Zoom::Kind::FitVisible, 100}, "Fit Visible"},
        {{Zoom::Kind::Percent, 125}, "125%"},       {{Zoom::Kind::Percent, 25}, "25%"},
        {{Zoom::Kind::Percent, 33.3}, "33.3%"},     {{Zoom::Kind::Percent, 6400}, "6400%"},
    };
    for (const auto& [zoom, text] : cases) EXPECT_EQ(magnification_label(zoom), text);
    std::vector<std::string> list;
    for (const Zoom& z : magnification_choices()) list.push_back(magnification_label(z));
    EXPECT_EQ(list, (std::vector<std::string>{"Default", "Actual Size", "Fit Page", "Fit Width", "Fit Height",
                                              "Fit Visible", "50%", "75%", "125%", "150%", "200%"}));
    // A named magnification ignores the percentage it carries; percentages compare exactly.
    EXPECT_TRUE(same_magnification({Zoom::Kind::FitWidth, 100}, {Zoom::Kind::FitWidth, 42}));
    EXPECT_FALSE(same_magnification({Zoom::Kind::Percent, 125}, {Zoom::Kind::Percent, 125.0000001}));
    EXPECT_FALSE(same_magnification({Zoom::Kind::ActualSize, 100}, {Zoom::Kind::Percent, 100}));
}

TEST(DocumentProperties, NavigationAndLayoutTexts) {
    const std::pair<organize::PageMode, std::string> closed[] = {
        {organize::PageMode::UseNone, "Page Only"},        {organize::PageMode::UseOutlines, "Bookmarks"},
        {organize::PageMode::UseThumbs, "Pages Panel and Page"}, {organize::PageMode::UseAttachments, "Attachments"},
        {organize::PageMode::UseOC, "Layers"}};
    for (const auto& [mode, text] : closed) EXPECT_EQ(navigation_closed_text(mode), text);
    EXPECT_EQ(navigation_labels()[4], "Layers Panel and Page");
    ASSERT_EQ(page_layout_labels().size(), 7u);
    EXPECT_EQ(page_layout_labels()[static_cast<std::size_t>(organize::PageLayout::TwoPageLeft)], "Two-Up (Facing)");
    EXPECT_EQ(page_layout_labels()[static_cast<std::size_t>(organize::PageLayout::TwoColumnRight)],
              "Two-Up Continuous (Cover Page)");
}

TEST(DocumentProperties, SizesFontsRevisionsAndLanguage) {
    EXPECT_EQ(file_size_text(1234), "1.2 KB (1234 bytes)");
    EXPECT_EQ(file_size_text(1), "1 byte (1 byte)");
    const std::pair<settings::Unit, std::string> units[] = {{settings::Unit::Inches, "8.50 × 11.00 in"},
                                                            {settings::Unit::Millimetres, "215.9 × 279.4 mm"},
                                                            {settings::Unit::Centimetres, "21.59 × 27.94 cm"},
                                                            {settings::Unit::Points, "612.0 × 792.0 pt"}};
    for (const auto& [unit, text] : units) EXPECT_EQ(page_size_text(612, 792, unit), text);

    render::FontInfo subset{"ABCDEF+Serif", "Type1C", std::string("WinAnsi"), {}, {}, true, true};
    render::FontInfo plain{"Helvetica", "Type1", std::nullopt, {}, {}, false, false};
    render::FontInfo whole{"Sans", "TrueType", std::nullopt, {}, {}, true, false};
    EXPECT_EQ(font_row_value(subset), "Type1C · WinAnsi · Embedded subset");
    EXPECT_EQ(font_row_value(plain), "Type1 · Not embedded (substituted)");
    EXPECT_EQ(font_row_value(whole), "TrueType · Embedded");
    engine::PageLayout none;
    EXPECT_EQ(font_rows(none), (std::vector<PropertyRow>{{"Fonts", "No fonts are referenced by the pages."}}));

    EXPECT_TRUE(revision_buttons(1).empty());
    EXPECT_EQ(revision_buttons(2), (std::vector<std::uint64_t>{1}));
    const std::vector<std::uint64_t> twenty = revision_buttons(20);
    ASSERT_EQ(twenty.size(), 12u);
    EXPECT_EQ(twenty.front(), 19u);
    EXPECT_EQ(twenty.back(), 8u);
    EXPECT_EQ(repairs_text(0), "None");
    EXPECT_EQ(repairs_text(3), "3");

    EXPECT_EQ(typed_language("  en-US \t"), std::optional<std::string>("en-US"));
    EXPECT_EQ(typed_language("   "), std::nullopt);
}

TEST(DocumentProperties, PermissionTestsFollowTheBitsUnlessOpenedAsOwner) {
    const auto bit = [](unsigned n) { return 1u << (n - 1); };
    const auto values = [](const std::vector<PropertyRow>& rows) {
        std::vector<std::string> out;
        for (const PropertyRow& r : rows) out.push_back(r.value);
        return out;
    };
    EXPECT_EQ(values(permission_rows({bit(3), false}))[0], "Low resolution");
    EXPECT_EQ(values(permission_rows({bit(3) | bit(12), false}))[0], "High resolution");
    EXPECT_EQ(values(permission_rows({bit(12), false}))[0], "Not allowed");
    // Assembly follows bit 4 too; form filling follows bit 6 too.
    const std::vector<std::string> changes = values(permission_rows({bit(4) | bit(6), false}));
    EXPECT_EQ(changes, (std::vector<std::string>{"Not allowed", "Allowed", "Allowed", "Not allowed", "Not allowed",
                                                 "Allowed", "Allowed"}));
    const std::vector<std::string> owner = values(permission_rows({0, true}));
    EXPECT_EQ(owner, (std::vector<std::string>{"High resolution", "Allowed", "Allowed", "Allowed", "Allowed",
                                               "Allowed", "Allowed"}));
}

TEST(DocumentProperties, SecurityRowsAndButtons) {
    EXPECT_EQ(security_rows(std::nullopt), (std::vector<PropertyRow>{{"Security method", "No security"},
                                                                     {"Restrictions", "None — everything is allowed"}}));
    const auto commands = [](const std::vector<SecurityAction>& actions) {
        std::vector<std::string> out;
        for (const SecurityAction& a : actions) out.emplace_back(a.command);
        return out;
    };
    EXPECT_EQ(commands(security_actions(std::nullopt, true, false)), (std::vector<std::string>{"protect.password"}));
    EXPECT_TRUE(security_actions(std::nullopt, false, false).empty());

    engine::SecuritySummary user{"AES, 128-bit", 0, false, false, false};
    EXPECT_EQ(security_rows(user)[2].value, "User password");
    EXPECT_EQ(security_rows(user)[1].value, "AES, 128-bit");
    EXPECT_EQ(commands(security_actions(user, false, true)),
              (std::vector<std::string>{"protect.unlock", "protect.password", "protect.remove"}));
    engine::SecuritySummary owner{"RC4, 128-bit", 0, true, true, false};
    EXPECT_EQ(security_rows(owner)[2].value, "Owner password (no restrictions apply)");
    EXPECT_EQ(commands(security_actions(owner, true, false)),
              (std::vector<std::string>{"protect.password", "protect.remove"}));
    engine::SecuritySummary pending{"AES, 256-bit", 0, false, false, true};
    EXPECT_EQ(security_rows(pending)[2].value, "— (protection is applied when you save)");
}

TEST(DocumentProperties, InitialViewChangesCountOnlyForEditedMembers) {
    organize::InitialView a;
    organize::InitialView b = a;
    b.open_zoom.percent = 300;  // a percentage of a named magnification is not shown
    EXPECT_TRUE(same_initial_view(a, b));
    const auto differs = [&](auto change) {
        organize::InitialView c = a;
        change(c);
        return !same_initial_view(a, c);
    };
    EXPECT_TRUE(differs([](auto& v) { v.lang = ""; }));  // absent and empty differ
    EXPECT_TRUE(differs([](auto& v) { v.full_screen = true; }));
    EXPECT_TRUE(differs([](auto& v) { v.right_to_left = true; }));
    EXPECT_TRUE(differs([](auto& v) { v.open_page = 1; }));
    EXPECT_TRUE(differs([](auto& v) { v.page_layout = organize::PageLayout::OneColumn; }));
    EXPECT_TRUE(differs([](auto& v) { v.open_zoom = Zoom{Zoom::Kind::Percent, 100}; }));
}

}  // namespace
}  // namespace zantorel::gui
