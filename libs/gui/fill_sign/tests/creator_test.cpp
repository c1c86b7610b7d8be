// The creator's draft: initials from a name, the tab a saved graphic opens, when Apply
// is allowed, what is saved, switching tabs and Clear.
#include <gtest/gtest.h>

#include "small_picture.hpp"
#include "zantorel/gui/fill_sign/creator.hpp"

namespace zantorel::gui::fill_sign {
namespace {

TEST(SignatureCreator, DraftsFromANameAndFromSavedGraphics) {
    const struct {
        bool initials;
        const char* name;
        const char* text;
    } rows[] = {
        {true, "ada  lovelace", "al"}, {true, "   ", ""}, {true, "Émile Zola", "ÉZ"},
        {false, "  Ada Lovelace \t", "Ada Lovelace"}, {false, "", ""},
    };
    for (const auto& row : rows) {
        const FillSignDraft d = FillSignDraft::from_name(row.initials, row.name);
        EXPECT_EQ(d.text, row.text) << row.name;
        EXPECT_EQ(d.tab(), CreatorTab::Type);
        EXPECT_FALSE(d.changing);
        EXPECT_EQ(d.is_ready(), *row.text != 0) << row.name;
    }

    const FillSignDraft typed = FillSignDraft::from_saved(false, settings::Typed{"Ada"});
    EXPECT_EQ(typed.tab(), CreatorTab::Type);
    EXPECT_TRUE(typed.changing);
    const FillSignDraft drawn = FillSignDraft::from_saved(true, settings::Drawn{{{{0, 0}, {1, 1}}}});
    EXPECT_EQ(drawn.tab(), CreatorTab::Draw);
    EXPECT_TRUE(drawn.for_initials);
    const FillSignDraft image = FillSignDraft::from_saved(false, small_picture());
    EXPECT_EQ(image.tab(), CreatorTab::Image);
    ASSERT_TRUE(image.picture);
    EXPECT_EQ(image.picture->size(), std::make_pair(4u, 2u));
    EXPECT_EQ(image.to_saved(), settings::SavedSig(small_picture()));
}

TEST(SignatureCreator, ApplyNeedsSomethingToSave) {
    FillSignDraft d;
    d.text = std::string(256, 'x');
    EXPECT_TRUE(d.is_ready());
    d.text = std::string(257, 'x');
    EXPECT_FALSE(d.is_ready());
    d.text.clear();
    for (int i = 0; i < 256; ++i) d.text += "é";  // characters, not bytes
    EXPECT_TRUE(d.is_ready());
    d.text = "  Ada  ";
    EXPECT_EQ(d.to_saved(), settings::SavedSig(settings::Typed{"Ada"}));

    d.show_tab(CreatorTab::Draw);
    d.strokes = {{{0.1f, 0.1f}}, {{0.5f, 0.2f}}};  // single clicks only
    EXPECT_FALSE(d.is_ready());
    d.strokes.push_back({{0.1f, 0.1f}, {0.3f, 0.2f}});
    EXPECT_TRUE(d.is_ready());

    d.show_tab(CreatorTab::Image);
    EXPECT_FALSE(d.is_ready());
    EXPECT_FALSE(d.to_saved());
    d.show_tab(CreatorTab::Scan);
    d.picture = engine::SignatureImage(small_picture().png, base::SharedBytes(base::ByteVec(32, 0)), 4, 2);
    EXPECT_FALSE(d.is_ready()) << "no photo, no final scan";
    EXPECT_FALSE(d.to_saved());
    d.show_tab(CreatorTab::Image);
    EXPECT_TRUE(d.is_ready());
}

TEST(SignatureCreator, TabsKeepTheirContentAndClearEmptiesThem) {
    FillSignDraft d;
    d.show_tab(CreatorTab::Draw);
    d.strokes = {{{0, 0}, {1, 1}}};
    d.show_tab(CreatorTab::Type);
    EXPECT_EQ(d.tab(), CreatorTab::Type);
    d.show_tab(CreatorTab::Draw);
    EXPECT_EQ(d.strokes.size(), 1u);
    // Image over Draw, Scan over Image; Type clears all three.
    d.show_tab(CreatorTab::Image);
    EXPECT_EQ(d.tab(), CreatorTab::Image);
    d.show_tab(CreatorTab::Scan);
    EXPECT_EQ(d.tab(), CreatorTab::Scan);
    EXPECT_TRUE(d.draw_tab);
    d.text = "x";
    d.clear();
    EXPECT_TRUE(d.strokes.empty());
    EXPECT_TRUE(d.text.empty());
    EXPECT_FALSE(d.picture);
}

}  // namespace
}  // namespace zantorel::gui::fill_sign
