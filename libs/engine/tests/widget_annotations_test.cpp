// Telling the widgets of form fields among a page's annotations by their place in Annots.
#include <gtest/gtest.h>

#include "engine_fixture.hpp"
#include "widget_form_fixture.hpp"
#include "zantorel/engine/widget_annotations.hpp"

namespace zantorel::engine {
namespace {

using testing::make_pdf;

struct Named {
    std::uint64_t index;
    std::string field;
    std::size_t widget;
    std::uint32_t object;
    friend bool operator==(const Named&, const Named&) = default;
};

std::vector<Named> named(const OpenDocument& doc, const std::vector<AnnotatedWidget>& widgets) {
    std::vector<Named> out;
    for (const AnnotatedWidget& w : widgets)
        out.push_back({w.index, doc.form_fields()->at(w.field).name, w.widget, w.id.number});
    return out;
}

TEST(WidgetAnnotations, APagesWidgetsAreNamedByTheirPlaceInAnnots) {
    Engine engine;
    auto id = engine.open(OpenRequest::file_bytes("form.pdf", std::nullopt, testing::widgets_among_comments_form(), std::nullopt));
    ASSERT_TRUE(id) << id.error().message();
    const OpenDocument& doc = *engine.document(*id);
    EXPECT_EQ(named(doc, page_widget_annotations(doc, 0)), (std::vector<Named>{{1, "a", 0, 5}, {3, "b", 0, 7}}));
    EXPECT_EQ(named(doc, page_widget_annotations(doc, 1)), (std::vector<Named>{{0, "b", 1, 8}}));
    EXPECT_TRUE(page_widget_annotations(doc, 2).empty()) << "no such page";

    const struct {
        std::uint64_t page, index;
        std::optional<Named> widget;
    } cases[] = {
        {0, 0, std::nullopt},           // the note
        {0, 1, Named{1, "a", 0, 5}},    // a field and its widget in one object
        {0, 2, std::nullopt},           // a widget with no object of its own
        {0, 3, Named{3, "b", 0, 7}},    // a kid of "b"
        {0, 4, std::nullopt},           // past the end of Annots
        {1, 0, Named{0, "b", 1, 8}},    // the other kid, on the second page
        {7, 0, std::nullopt},           // no such page
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.page << ":" << c.index);
        const std::optional<AnnotatedWidget> found = widget_at_annotation(doc, c.page, c.index);
        ASSERT_EQ(found.has_value(), c.widget.has_value());
        if (found) { EXPECT_EQ(named(doc, {*found}).front(), *c.widget); }
    }
}

// After an edit the places are read from the document as it now stands: a field added
// later is found where its widget went.
TEST(WidgetAnnotations, ThePlacesFollowTheDocumentsEdits) {
    Engine engine;
    auto id = engine.open(OpenRequest::file_bytes("form.pdf", std::nullopt, testing::widgets_among_comments_form(), std::nullopt));
    ASSERT_TRUE(id) << id.error().message();
    ASSERT_TRUE(engine.apply_edit(*id, edits::AddField{1, {200, 300, 344, 322}, forms::NewTextField{}, "c"}));
    const OpenDocument& doc = *engine.document(*id);
    const std::vector<Named> second = named(doc, page_widget_annotations(doc, 1));
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0], (Named{0, "b", 1, 8}));
    EXPECT_EQ(second[1].index, 1u);
    EXPECT_EQ(second[1].field, "c");
    EXPECT_EQ(second[1].widget, 0u);
}

}  // namespace
}  // namespace zantorel::engine
