// The accessibility edits and queries of the engine: auto-tagging, figures, tags and
// bookmarks from headings, each one undoable edit, and the checker's report.
#include <gtest/gtest.h>

#include "engine_fixture.hpp"
#include "zantorel/a11y/structure.hpp"

namespace zantorel::engine {
namespace {

using testing::make_pdf;

std::expected<DocId, EngineError> open(Engine& engine, const base::SharedBytes& bytes) {
    return engine.open(OpenRequest::file_bytes("doc.pdf", std::nullopt, bytes, std::nullopt));
}

std::string stream(const std::string& data) {
    return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

base::SharedBytes two_text_pages() {
    return make_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                     "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R "
                     "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 6 0 R >>",
                     stream("BT /F1 24 Tf 72 700 Td (First page) Tj ET"), stream("")});
}

// A Document element with an H1 (MCID 0, page 3), a figure (MCID 1) and a P.
base::SharedBytes tagged_document() {
    return make_pdf({"<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 4 0 R /MarkInfo << /Marked true >> >>",
                     "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 10 0 R /StructParents 0 "
                     "/Resources << /Font << /F1 11 0 R >> >> >>",
                     "<< /Type /StructTreeRoot /K [5 0 R] /ParentTree 9 0 R >>",
                     "<< /Type /StructElem /S /Document /P 4 0 R /K [6 0 R 7 0 R 8 0 R] >>",
                     "<< /Type /StructElem /S /H1 /P 5 0 R /Pg 3 0 R /K 0 >>",
                     "<< /Type /StructElem /S /Figure /P 5 0 R /Pg 3 0 R /K 1 >>",
                     "<< /Type /StructElem /S /P /P 5 0 R /Pg 3 0 R /K 2 >>",
                     "<< /Nums [0 [6 0 R 7 0 R 8 0 R]] >>",
                     stream("/H1 << /MCID 0 >> BDC BT /F1 20 Tf 72 700 Td (Results) Tj ET EMC\n"
                            "/Figure << /MCID 1 >> BDC 72 500 100 100 re f EMC\n/P << /MCID 2 >> BDC EMC"),
                     "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"});
}

TEST(AccessibilityEdits, AutoTagIsOneUndoableEdit) {
    Engine engine;
    auto id = open(engine, two_text_pages());
    ASSERT_TRUE(id);
    EXPECT_TRUE(engine.document(*id)->structure_tree().empty());
    ASSERT_TRUE(engine.apply_edit(*id, edits::AutoTag{}));
    EXPECT_EQ(*engine.document(*id)->last_undo_label(), "Automatically tag text");
    const auto rows = engine.document(*id)->structure_tree();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].type, "Document");
    EXPECT_EQ(rows[1].type, "P");
    EXPECT_EQ(rows[1].page_index, 0u);

    auto again = engine.apply_edit(*id, edits::AutoTag{});
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().kind(), EngineError::Kind::Accessibility);
    EXPECT_EQ(again.error().message(), "the document already has a structure tree; review its existing tags instead");

    testing::TempDir dir;
    auto saved = testing::save_after_edit(engine, *id);
    ASSERT_TRUE(saved);
    const auto check = testing::qpdf_check(dir, *saved);
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_NE(testing::pdfinfo(dir, *saved).output.find("Tagged:          yes"), std::string::npos);

    ASSERT_TRUE(engine.undo(*id));
    EXPECT_TRUE(engine.document(*id)->structure_tree().empty());
}

TEST(AccessibilityEdits, FiguresTagsAndHeadings) {
    Engine engine;
    auto id = open(engine, tagged_document());
    ASSERT_TRUE(id);
    const OpenDocument& doc = *engine.document(*id);
    const auto figures = doc.figures();
    ASSERT_EQ(figures.size(), 1u);
    EXPECT_EQ(figures[0].bounds, (geom::Rect{72, 500, 172, 600}));

    ASSERT_TRUE(engine.apply_edit(*id, edits::SetAltText{7, "  A chart  "}));
    EXPECT_EQ(engine.document(*id)->figures().at(0).alt, "A chart");
    auto not_figure = engine.apply_edit(*id, edits::SetAltText{8, "x"});
    ASSERT_FALSE(not_figure);
    EXPECT_EQ(not_figure.error().message(), "object 8 is not a figure");

    ASSERT_TRUE(engine.apply_edit(*id, edits::MoveTag{{8, 0}, {6, 0}, false}));
    EXPECT_EQ(engine.document(*id)->structure_tree().at(1).id, (cos::ObjectId{8, 0}));
    auto already = engine.apply_edit(*id, edits::MoveTag{{8, 0}, {6, 0}, false});
    ASSERT_FALSE(already);
    EXPECT_EQ(already.error().message(), "the tag is already at the requested position");
    EXPECT_EQ(*engine.document(*id)->last_undo_label(), "Move object");

    // The report reads the tree as it stands; the figure has alternate text now.
    const auto report = engine.document(*id)->accessibility_report(a11y::CheckOptions::defaults());
    ASSERT_TRUE(report);
    EXPECT_EQ(report->result_for(a11y::AccessibilityCheck::FiguresAltText)->status, a11y::CheckStatus::Passed);
    EXPECT_EQ(report->result_for(a11y::AccessibilityCheck::TaggedContent)->status, a11y::CheckStatus::Passed);

    ASSERT_TRUE(engine.apply_edit(*id, edits::BookmarksFromStructure{}));
    EXPECT_EQ(*engine.document(*id)->last_undo_label(), "New bookmarks from structure");
    const auto outline = engine.document(*id)->summary().outline;
    ASSERT_EQ(outline.size(), 2u);
    EXPECT_EQ(outline[0].title, "Untitled");
    EXPECT_EQ(outline[1].title, "Results");
    EXPECT_EQ(outline[1].page, 0u);

    ASSERT_TRUE(engine.apply_edit(*id, edits::MarkDecorative{7}));
    EXPECT_TRUE(engine.document(*id)->figures().empty());
    EXPECT_EQ(*engine.document(*id)->last_undo_label(), "Mark figure as decorative");
    testing::TempDir dir;
    auto saved = testing::save_after_edit(engine, *id);
    ASSERT_TRUE(saved);
    const auto check = testing::qpdf_check(dir, *saved);
    EXPECT_EQ(check.status, 0) << check.output;
    const auto tree = testing::pdfinfo(dir, *saved, "-struct");
    EXPECT_EQ(tree.output.find("Figure"), std::string::npos) << tree.output;
    EXPECT_NE(tree.output.find("H1"), std::string::npos) << tree.output;
}

TEST(AccessibilityEdits, NeutralAnswersWithoutAnObjectTree) {
    Engine engine;
    auto id = open(engine, tagged_document());
    ASSERT_TRUE(id);
    testing::state_of(engine, *id).editor.reset();
    const OpenDocument& doc = *engine.document(*id);
    EXPECT_FALSE(doc.accessibility_report(a11y::CheckOptions::defaults()));
    EXPECT_TRUE(doc.structure_tree().empty());
    EXPECT_TRUE(doc.figures().empty());
}

}  // namespace
}  // namespace zantorel::engine
