// Notices for comments and fields whose appearance left out a character.
#include <gtest/gtest.h>

#include "engine_fixture.hpp"
#include "undrawn_notices.hpp"
#include "zantorel/fonts/standard_text.hpp"

namespace zantorel::engine {
namespace {

using testing::make_pdf;

cos::Document open_doc(const base::SharedBytes& bytes) {
    auto doc = cos::Document::open(bytes, std::nullopt);
    EXPECT_TRUE(doc);
    return std::move(*doc);
}

// One page with the given annotation bodies (objects 4..); the AcroForm says
// NeedAppearances when asked.
base::SharedBytes annotated(const std::vector<std::string>& annots, bool need_appearances = false) {
    std::string refs;
    for (std::size_t i = 0; i < annots.size(); ++i) refs += std::to_string(i + 4) + " 0 R ";
    std::vector<std::string> bodies = {
        std::string("<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [] ") +
            (need_appearances ? "/NeedAppearances true " : "") + ">> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" + refs + "] >>"};
    bodies.insert(bodies.end(), annots.begin(), annots.end());
    return make_pdf(bodies);
}

cos::Object parse_dict(const std::string& text) {
    auto doc = open_doc(make_pdf({"<< /Type /Catalog >>", text}));
    return *doc.get_object(2);
}

const std::string kNote = "<< /Type /Annot /Subtype /Text /Rect [0 0 20 20] /ZTUndrawn (\\344) /AP << /N 9 0 R >> >>";
const std::string kWidget = "<< /Type /Annot /Subtype /Widget /FT /Tx /Rect [0 0 90 20] /ZTUndrawn <FEFF263A> >>";

TEST(UndrawnNotices, ReadsTheRecordedCharacter) {
    struct Case {
        std::string text;
        std::optional<char32_t> character;
        bool record;
    };
    const Case cases[] = {
        {"<< /ZTUndrawn (ab) >>", U'a', true},
        {"<< /ZTUndrawn <FEFF263A> >>", U'\u263A', true},
        {"<< /ZTUndrawn (\\344) >>", U'\u00E4', true},  // PDFDocEncoding
        {"<< /ZTUndrawn () >>", std::nullopt, true},     // a record without a character
        {"<< /ZTUndrawn /a >>", std::nullopt, false},
        {"<< >>", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const cos::Object parsed = parse_dict(c.text);
        EXPECT_EQ(fonts::recorded_undrawn_char(*parsed.as_dictionary()), c.character);
        EXPECT_EQ(fonts::has_undrawn_record(*parsed.as_dictionary()), c.record);
    }
}

TEST(UndrawnNotices, OnlyNewOrRedrawnAnnotationsAreReported) {
    const cos::Document before = open_doc(annotated({kNote, "<< /Type /Annot /Subtype /Text /Rect [0 0 9 9] >>"}));
    EXPECT_TRUE(undrawn_notices(before, before).empty());

    const auto changed = [&](const std::string& body) {
        cos::Document after = before;
        after.set_object(5, 0, parse_dict(body));
        return undrawn_notices(before, after);
    };
    const std::vector<UndrawnNotice> note = {{std::nullopt, 0, U'\u00E4', false}};
    // The second annotation gains a record: a new notice; only for that one.
    EXPECT_EQ(changed(kNote), note);
    // The first one redrawn (another appearance) or with another character.
    cos::Document redrawn = before;
    redrawn.set_object(4, 0, parse_dict("<< /Subtype /Text /ZTUndrawn (\\344) /AP << /N 10 0 R >> >>"));
    EXPECT_EQ(undrawn_notices(before, redrawn), note);
    cos::Document other_char = before;
    other_char.set_object(4, 0, parse_dict("<< /Subtype /Text /ZTUndrawn (x) /AP << /N 9 0 R >> >>"));
    EXPECT_EQ(undrawn_notices(before, other_char), (std::vector<UndrawnNotice>{{std::nullopt, 0, U'x', false}}));
}

TEST(UndrawnNotices, OneNoticePerFieldNameAndNeedAppearancesOnlyForWidgets) {
    const cos::Document empty = open_doc(annotated({}));
    for (bool need : {false, true}) {
        SCOPED_TRACE(need);
        // Two widgets no field lists (both named by the empty text) and a note.
        const cos::Document after = open_doc(annotated({kWidget, kWidget, kNote}, need));
        const std::vector<UndrawnNotice> want = {{std::string(), 0, U'\u263A', need},
                                                 {std::nullopt, 0, U'\u00E4', false}};
        EXPECT_EQ(undrawn_notices(empty, after), want);
    }
    // No page tree: no notices.
    const cos::Document broken = open_doc(make_pdf({"<< /Type /Catalog >>"}));
    EXPECT_TRUE(undrawn_notices(empty, broken).empty());
}

// The walk kept from one change serves the next one that leaves the page tree and the
// pages' Annots alone: each change of a chain reports what walking every page reports,
// through fields redrawn, a direct annotation dictionary and a reference of another
// generation (reported on every change), objects renumbered to another generation,
// changes of an Annots array, a page and the page tree, and another document between.
TEST(UndrawnNotices, AKeptWalkReportsAsWalkingEveryPage) {
    const auto widget = [](const std::string& name, const std::string& extra) {
        return "<< /Type /Annot /Subtype /Widget /FT /Tx /T (" + name + ") /Rect [0 0 90 20] " + extra + " >>";
    };
    const std::string direct = "<< /Type /Annot /Subtype /Text /Rect [0 0 9 9] /ZTUndrawn (d) >>";
    const std::vector<std::string> bodies = {
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [6 0 R 8 0 R] >> >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [6 0 R " + direct + " 7 1 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots 5 0 R >>",
        "[8 0 R 9 0 R]",
        widget("A", "/AP << /N 10 0 R >>"),
        "<< /Type /Annot /Subtype /Text /Rect [0 0 9 9] /ZTUndrawn (g) >>",
        widget("B", ""),
        "<< /Type /Annot /Subtype /Text /Rect [0 0 9 9] >>",
        "<< /Length 0 >>\nstream\n\nendstream",
    };
    struct Step {
        const char* what;
        std::uint32_t number;
        std::uint16_t generation;
        std::string body;
    };
    const std::string redrawn_a = widget("A", "/AP << /N 11 0 R >> /ZTUndrawn <FEFF263A>");
    const Step steps[] = {
        {"A redrawn", 6, 0, redrawn_a},
        {"B redrawn", 8, 0, widget("B", "/AP << /N 11 0 R >> /ZTUndrawn (b)")},
        {"another object", 11, 0, "<< /Length 0 >>\nstream\n\nendstream"},
        {"the note of the second page", 9, 0, "<< /Type /Annot /Subtype /Text /Rect [0 0 9 9] /ZTUndrawn (n) >>"},
        {"A as it was", 6, 0, redrawn_a},
        {"the second page's Annots", 5, 0, "[8 0 R 9 0 R 12 0 R]"},
        {"a new note there", 12, 0, "<< /Type /Annot /Subtype /Text /Rect [0 0 9 9] /ZTUndrawn (w) >>"},
        {"the note referred to as generation 1 renumbered so", 7, 1,
         "<< /Type /Annot /Subtype /Text /Rect [0 0 9 9] /ZTUndrawn (g) >>"},
        {"another object again", 11, 0, "<< /Length 1 >>\nstream\nx\nendstream"},
        {"A renumbered to generation 1", 6, 1, redrawn_a},
        {"B redrawn again", 8, 0, widget("B", "/AP << /N 10 0 R >> /ZTUndrawn (c)")},
        {"the first page", 3, 0,
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [6 0 R " + direct + " 7 1 R 12 0 R] >>"},
        {"B after the page", 8, 0, widget("B", "/AP << /N 11 0 R >> /ZTUndrawn (e)")},
        {"the page tree", 2, 0, "<< /Type /Pages /Kids [4 0 R 3 0 R] /Count 2 >>"},
        {"A after the tree", 6, 1, widget("A", "/AP << /N 10 0 R >> /ZTUndrawn (a)")},
        {"the note again", 9, 0, "<< /Type /Annot /Subtype /Text /Rect [0 0 9 9] /ZTUndrawn (m) >>"},
    };
    cos::Document before = open_doc(make_pdf(bodies));
    const cos::Document elsewhere = open_doc(make_pdf(bodies));
    std::vector<cos::Document> states;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        cos::Document after = before;
        after.set_object(step.number, step.generation, parse_dict(step.body));
        const std::vector<UndrawnNotice> whole = undrawn_notices_walking_every_page(before, after);
        EXPECT_EQ(undrawn_notices(before, after), whole);
        EXPECT_EQ(undrawn_notices_walking_every_page(before, after), whole);
        if (step.number == 11) {
            // Another document, then an earlier state against this one.
            cos::Document other = elsewhere;
            other.set_object(8, 0, parse_dict(widget("B", "/ZTUndrawn (o)")));
            EXPECT_EQ(undrawn_notices(elsewhere, other), undrawn_notices_walking_every_page(elsewhere, other));
            if (!states.empty()) {
                EXPECT_EQ(undrawn_notices(states.front(), after), undrawn_notices_walking_every_page(states.front(), after));
            }
        }
        states.push_back(after);
        before = std::move(after);
    }
    // The reference to A, now of another generation, and the direct note are reported
    // every time (the pages now in the other order).
    cos::Document after = before;
    after.set_object(11, 0, parse_dict("<< /Length 0 >>\nstream\n\nendstream"));
    EXPECT_EQ(undrawn_notices(before, after),
              (std::vector<UndrawnNotice>{{std::string("A"), 1, U'a', false}, {std::nullopt, 1, U'd', false}}));
}

TEST(UndrawnNotices, AnEditReportsThemAndTheNextEditClearsThem) {
    Engine engine;
    auto id = engine.open(OpenRequest::file_bytes("doc.pdf", std::nullopt, testing::simple_pdf(), std::nullopt));
    ASSERT_TRUE(id);
    // A page with a note that records an undrawn character comes in from another file.
    const base::SharedBytes source = annotated({kNote});
    ASSERT_TRUE(engine.apply_edit(*id, edits::InsertPagesFrom{"notes.pdf", source, std::nullopt, 1, false}));
    EXPECT_EQ(engine.document(*id)->last_changes(), (std::vector<UndrawnNotice>{{std::nullopt, 1, U'\u00E4', false}}));
    // Turning a page leaves the note as it was.
    ASSERT_TRUE(engine.apply_edit(*id, edits::RotatePages{{0}, 90}));
    EXPECT_TRUE(engine.document(*id)->last_changes().empty());
    ASSERT_TRUE(engine.undo(*id));
    EXPECT_TRUE(engine.document(*id)->last_changes().empty());
}

}  // namespace
}  // namespace zantorel::engine
