// Arranging selected widgets on the primary one: each operation's rectangles, the
// distribution's equal gaps, and the cases that make no edit.
#include <gtest/gtest.h>

#include <cmath>

#include "zantorel/gui/prepare/arrange.hpp"

namespace zantorel::gui::prepare {
namespace {

using canvas::FieldKey;

forms::FormField field(std::string name, std::vector<geom::Rect> rects) {
    forms::FormField f;
    f.name = std::move(name);
    for (const geom::Rect& r : rects) {
        forms::FieldWidget w;
        w.page = 0;
        w.rect = r;
        f.widgets.push_back(w);
    }
    return f;
}

// The batch's label and its rectangles by "name/widget".
struct Arranged {
    std::string label;
    std::vector<std::pair<std::string, geom::Rect>> rects;
};

std::optional<Arranged> arranged(const std::optional<engine::Edit>& edit) {
    if (!edit) return std::nullopt;
    const auto* batch = edit->get_if<engine::edits::Batch>();
    if (!batch) return std::nullopt;
    Arranged out{batch->name, {}};
    for (const engine::Edit& each : batch->edits) {
        const auto* set = each.get_if<engine::edits::SetFieldProperties>();
        if (!set || !set->change.rect) return std::nullopt;
        if (set->change.name || set->change.font_size || set->change.look) return std::nullopt;
        out.rects.emplace_back(set->name + "/" + std::to_string(set->change.rect->first), set->change.rect->second);
    }
    return out;
}

bool near(const geom::Rect& a, const geom::Rect& b) {
    return std::abs(a.x0 - b.x0) < 1e-9 && std::abs(a.y0 - b.y0) < 1e-9 && std::abs(a.x1 - b.x1) < 1e-9 &&
           std::abs(a.y1 - b.y1) < 1e-9;
}

TEST(ArrangeFields, EachAlignAndSizeOperationOnTheAnchor) {
    // The anchor 100..200 x 500..540; the other 300..350 x 600..620 (50 wide, 20 high).
    const std::vector<forms::FormField> fields{field("anchor", {{100, 500, 200, 540}}), field("o", {{300, 600, 350, 620}})};
    const std::vector<FieldKey> others{{"o", 0}};
    struct Case {
        ArrangeOp op;
        std::string label;
        geom::Rect want;
    };
    for (const Case& c : {
             Case{ArrangeOp::Left, "Align fields", {100, 600, 150, 620}},
             Case{ArrangeOp::Right, "Align fields", {150, 600, 200, 620}},
             Case{ArrangeOp::Top, "Align fields", {300, 520, 350, 540}},
             Case{ArrangeOp::Bottom, "Align fields", {300, 500, 350, 520}},
             Case{ArrangeOp::CenterHorizontally, "Align fields", {125, 600, 175, 620}},
             Case{ArrangeOp::CenterVertically, "Align fields", {300, 510, 350, 530}},
             Case{ArrangeOp::SameWidth, "Match field sizes", {300, 600, 400, 620}},
             Case{ArrangeOp::SameHeight, "Match field sizes", {300, 580, 350, 620}},  // the top edge kept
             Case{ArrangeOp::SameSize, "Match field sizes", {300, 580, 400, 620}},
         }) {
        const std::optional<Arranged> got = arranged(arrange_fields(fields, {"anchor", 0}, others, c.op));
        ASSERT_TRUE(got) << static_cast<int>(c.op);
        EXPECT_EQ(got->label, c.label);
        ASSERT_EQ(got->rects.size(), 1u);
        EXPECT_EQ(got->rects[0].first, "o/0");
        EXPECT_TRUE(near(got->rects[0].second, c.want)) << static_cast<int>(c.op);
    }
}

TEST(ArrangeFields, DistributingKeepsTheOuterEdgesAndEqualGaps) {
    // Widths 10, 30, 20 at x 0, 15, 100: span 0..120, gaps (120 - 60) / 2 = 30.
    const std::vector<forms::FormField> fields{field("a", {{0, 0, 10, 10}}), field("b", {{15, 50, 45, 60}}),
                                               field("c", {{100, 20, 120, 30}})};
    const std::optional<Arranged> got =
        arranged(arrange_fields(fields, {"c", 0}, std::vector<FieldKey>{{"b", 0}, {"a", 0}}, ArrangeOp::DistributeHorizontally));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->label, "Distribute fields");
    ASSERT_EQ(got->rects.size(), 1u) << "only the middle one moves";
    EXPECT_TRUE(near(got->rects[0].second, {40, 50, 70, 60}));

    // Top down by top edge; overlapping widgets get a negative gap: span 100 - 60 = 40,
    // heights 20 + 25 + 30 = 75, gap -17.5; the first and last stay.
    const std::vector<forms::FormField> tall{field("a", {{0, 80, 10, 100}}), field("b", {{0, 70, 10, 95}}),
                                             field("c", {{0, 60, 10, 90}})};
    const std::optional<Arranged> down =
        arranged(arrange_fields(tall, {"a", 0}, std::vector<FieldKey>{{"c", 0}, {"b", 0}}, ArrangeOp::DistributeVertically));
    ASSERT_TRUE(down);
    ASSERT_EQ(down->rects.size(), 1u);
    EXPECT_EQ(down->rects[0].first, "b/0");
    EXPECT_TRUE(near(down->rects[0].second, {0, 72.5, 10, 97.5}));
}

TEST(ArrangeFields, NoEditWhenNothingMovesOrTooFewRemain) {
    const std::vector<forms::FormField> fields{field("a", {{100, 0, 150, 10}}), field("b", {{100, 50, 180, 60}}),
                                               field("c", {{100.0000005, 90, 120, 95}})};
    const std::vector<FieldKey> others{{"b", 0}, {"c", 0}};
    EXPECT_FALSE(arrange_fields(fields, {"a", 0}, others, ArrangeOp::Left)) << "within a millionth counts as aligned";
    EXPECT_FALSE(arrange_fields(fields, {"a", 0}, std::vector<FieldKey>{{"b", 0}}, ArrangeOp::DistributeVertically))
        << "two widgets are not distributed";
    EXPECT_FALSE(arrange_fields(fields, {"gone", 0}, others, ArrangeOp::Right)) << "the anchor's field is gone";
    EXPECT_FALSE(arrange_fields(fields, {"a", 1}, others, ArrangeOp::Right)) << "the anchor's widget is gone";
    EXPECT_FALSE(arrange_fields(fields, {"a", 0}, std::vector<FieldKey>{{"gone", 0}}, ArrangeOp::Right));
    // A deleted field among the others is passed over; the rest are arranged.
    const std::optional<Arranged> got =
        arranged(arrange_fields(fields, {"a", 0}, std::vector<FieldKey>{{"gone", 0}, {"b", 0}}, ArrangeOp::Right));
    ASSERT_TRUE(got);
    ASSERT_EQ(got->rects.size(), 1u);
    EXPECT_TRUE(near(got->rects[0].second, {70, 50, 150, 60}));
}

TEST(SelectedWidgetRects, ExistingPairsInOrder) {
    const std::vector<forms::FormField> fields{field("a", {{0, 0, 1, 1}, {2, 2, 3, 3}}), field("b", {{4, 4, 5, 5}})};
    const std::vector<FieldKey> keys{{"b", 0}, {"a", 2}, {"gone", 0}, {"a", 1}};
    EXPECT_EQ(selected_widget_rects(keys, fields),
              (std::vector<WidgetRect>{{"b", 0, {4, 4, 5, 5}}, {"a", 1, {2, 2, 3, 3}}}));
}

}  // namespace
}  // namespace zantorel::gui::prepare
