#include <gtest/gtest.h>

#include "zantorel/gui/links/links.hpp"

namespace zantorel::gui::links {
namespace {

TEST(LinkToolClicks, SecondClickOnTheSameLinkWithinHalfASecondOpensIt) {
    struct Case {
        const char* what;
        std::size_t page2;
        std::optional<std::uint64_t> link2;
        double gap;
        bool double_click;
        ClickOutcome second;
    };
    const Case cases[] = {
        {"0.4 s apart", 0, 3, 0.4, false, ClickOutcome::Open},
        {"0.6 s apart", 0, 3, 0.6, false, ClickOutcome::Select},
        {"another link", 0, 4, 0.1, false, ClickOutcome::Select},
        {"same index on another page", 1, 3, 0.1, false, ClickOutcome::Select},
        {"a double click on a link", 0, 4, 2.0, true, ClickOutcome::Open},
        {"off any link", 0, std::nullopt, 0.1, false, ClickOutcome::Clear},
        {"double click off any link", 0, std::nullopt, 0.1, true, ClickOutcome::Clear},
    };
    for (const Case& c : cases) {
        std::optional<LinkClick> last;
        EXPECT_EQ(link_click(last, 0, 3, false, 10.0), ClickOutcome::Select) << c.what;
        EXPECT_EQ(link_click(last, c.page2, c.link2, c.double_click, 10.0 + c.gap), c.second) << c.what;
        EXPECT_EQ(last, (LinkClick{c.page2, c.link2, 10.0 + c.gap})) << c.what;
    }
    EXPECT_FALSE(makes_link_area(Rect{{0, 0}, {3, 30}}));
    EXPECT_TRUE(makes_link_area(Rect{{0, 0}, {4, 4}}));
}

TEST(LinkDialog, ValidityOfTheAddress) {
    struct Case {
        std::string address;
        bool web;
        bool keep;
        bool valid;
    };
    const Case cases[] = {
        {"https://", true, false, false},       {"  https://  ", true, false, false}, {"abc", true, false, false},
        {" abcd ", true, false, true},          {"https://x.org", true, false, true}, {"", false, false, true},
        {"", true, true, true},                 {"mailto:a@b.c", true, false, true},
    };
    for (const Case& c : cases) {
        LinkDialogState s = new_link_dialog(0, std::nullopt);
        s.web_address = c.address;
        s.web_mode = c.web;
        s.keep_action = c.keep;
        EXPECT_EQ(link_dialog_valid(s), c.valid) << "'" << c.address << "'";
    }
}

TEST(LinkDialog, OpeningAndTheEditItMakes) {
    engine::LinkRecord web;
    web.page = 1;
    web.index = 2;
    web.id = cos::ObjectId{9, 0};
    web.rect = engine::Rect{10, 20, 30, 40};
    web.destination = annot::LinkTarget{annot::LinkTarget::Web{"https://a.example"}};
    engine::LinkRecord named = web;
    named.index = 3;
    named.destination = annot::LinkTarget{annot::LinkTarget::Other{"named destination"}};
    engine::LinkRecord to_page = web;
    to_page.index = 4;
    to_page.destination = annot::LinkTarget{annot::LinkTarget::Page{6}};
    const std::vector<engine::LinkRecord> links{web, named, to_page};

    const LinkDialogState a = link_dialog_for(links, 1, 2);
    EXPECT_TRUE(a.web_mode);
    EXPECT_EQ(a.web_address, "https://a.example");
    EXPECT_EQ(link_edit_from_dialog(a).label().text, "Change link properties");

    LinkDialogState kept = link_dialog_for(links, 1, 3);
    EXPECT_TRUE(kept.keep_action);
    kept.web_address.clear();
    EXPECT_TRUE(link_dialog_valid(kept));
    EXPECT_FALSE(link_edit_from_dialog(kept).get_if<engine::edits::SetLinkProperties>()->target) << "the action is kept";

    const LinkDialogState p = link_dialog_for(links, 1, 4);
    EXPECT_FALSE(p.web_mode);
    EXPECT_EQ(p.target_page, 7u);
    EXPECT_EQ(p.web_address, "https://");

    const LinkDialogState gone = link_dialog_for(links, 0, 2);
    EXPECT_FALSE(gone.existing);

    LinkDialogState fresh = new_link_dialog(0, engine::Rect{1, 2, 3, 4});
    fresh.web_address = "  https://b.example ";
    fresh.style.border = false;  // hidden rows keep their values
    fresh.style.dashed = true;
    const engine::Edit add = link_edit_from_dialog(fresh);
    EXPECT_EQ(add.label().text, "Add link");
    const auto* made = add.get_if<engine::edits::AddLink>();
    EXPECT_EQ(std::get<annot::LinkTarget::Web>(made->target.value).address, "https://b.example");
    EXPECT_TRUE(made->style.dashed);
    fresh.web_mode = false;
    fresh.target_page = 0;
    EXPECT_EQ(std::get<annot::LinkTarget::Page>(link_edit_from_dialog(fresh).get_if<engine::edits::AddLink>()->target.value).page,
              0u);
    EXPECT_EQ(thickness_label(1.0), "Thin");
    EXPECT_EQ(thickness_label(1.5), "Medium");
    EXPECT_EQ(thickness_label(3.0), "Thick");
    EXPECT_EQ(created_links_template(1), "Created 1 link");
    EXPECT_EQ(removed_links_template(2), "Removed {n} links");
}

}  // namespace
}  // namespace zantorel::gui::links
