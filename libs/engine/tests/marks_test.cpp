// The arms of the page marks: a header and footer with today's date, watermarks and
// backgrounds from text, colour or an artwork file put into the document, updates that
// replace, and refusals that leave the document and its history as they were.
#include <gtest/gtest.h>

#include "engine_fixture.hpp"
#include "zantorel/base/gcc_diagnostics.hpp"
#include "zantorel/edit/lib.hpp"
#include "zantorel/edit/marked.hpp"

namespace zantorel::engine {
namespace {

using namespace testing;
using Pages = PageList;

constexpr std::int64_t kMarch5Noon = 1772712000;  // 2026-03-05 12:00 UTC

base::SharedBytes letter_pages() {
    return make_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                     "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 612 792] >>",
                     "<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>", "<< /Type /Page /Parent 2 0 R >>",
                     "<< /Length 24 >>\nstream\n0 0 0 rg 0 0 50 50 re f\nendstream"});
}

// The saved document's streams on the page marked with the kind, decoded.
std::vector<std::string> marked_streams(const base::SharedBytes& saved, std::uint64_t page, DecorationKind kind) {
    auto doc = cos::Document::open(saved, std::nullopt);
    EXPECT_TRUE(doc);
    std::vector<std::string> out;
    if (!doc) return out;
    auto ref = edit::page_entry_at(*doc, page);
    auto list = edit::page_content_list(*doc, *ref);
    for (const cos::Object& entry : *list) {
        if (edit::stream_mark(*doc, entry) != edit::decoration_mark_name(kind)) continue;
        const cos::ObjectRef stream = doc->resolve(entry);
        auto data = stream->as_stream()->decoded_data();
        out.emplace_back(base::as_chars(base::ByteView(*data)));
    }
    return out;
}

struct Marked : OpenedEngine {
    Marked() : OpenedEngine(letter_pages()) { engine.clock_override = [] { return kMarch5Noon; }; }
    std::size_t steps() const { return doc().editor()->undo.size(); }
};

TEST(MarkArms, HeaderAndFooterWithTodaysDate) {
    Marked o;
    edits::SetHeaderFooter e;
    e.pages = {1};
    e.settings.texts[4] = "<<yyyy-mm-dd>> <<1 of n>>";
    e.settings.start_number = 3;
    ASSERT_TRUE(o.engine.apply_edit(o.id, e));
    EXPECT_EQ(*o.doc().last_undo_label(), "Add header & footer");
    EXPECT_EQ(o.doc().added_items().decorations, (std::vector<DecorationKind>{DecorationKind::HeaderFooter}));
    auto saved = save_after_edit(o.engine, o.id);
    ASSERT_TRUE(saved);
    const std::vector<std::string> footers = marked_streams(*saved, 1, DecorationKind::HeaderFooter);
    ASSERT_EQ(footers.size(), 1u);
    EXPECT_NE(footers[0].find("(2026-03-05 3 of 2) Tj"), std::string::npos) << footers[0];
    EXPECT_TRUE(marked_streams(*saved, 0, DecorationKind::HeaderFooter).empty());
    TempDir dir;
    EXPECT_EQ(qpdf_check(dir, *saved).status, 0);

    // Update replaces on the listed pages; undo takes the step back.
    e.update = true;
    e.settings.texts[4] = "second";
    ASSERT_TRUE(o.engine.apply_edit(o.id, e));
    EXPECT_EQ(*o.doc().last_undo_label(), "Update header & footer");
    saved = save_after_edit(o.engine, o.id);
    ASSERT_TRUE(saved);
    EXPECT_EQ(marked_streams(*saved, 1, DecorationKind::HeaderFooter).size(), 1u);
    ASSERT_TRUE(o.engine.undo(o.id));
    ASSERT_TRUE(o.engine.undo(o.id));
    EXPECT_TRUE(o.doc().added_items().decorations.empty());
}

TEST(MarkArms, RefusalsLeaveTheDocumentAndItsHistory) {
    Marked o;
    const std::size_t steps = o.steps();
    const auto refusal = [&](Edit e) {
        auto r = o.engine.apply_edit(o.id, std::move(e));
        EXPECT_FALSE(r);
        if (r) return std::string();
        EXPECT_EQ(r.error().kind(), EngineError::Kind::PageEdit) << r.error().message();
        return r.error().message();
    };
    EXPECT_EQ(refusal(edits::SetHeaderFooter{{0}, {}, false}), "type the header or footer text first");
    EXPECT_EQ(refusal(edits::SetWatermark{{0}, {}, false}), "type the watermark text first");
    WatermarkSettings far;
    far.text = "x";
    EXPECT_EQ(refusal(edits::SetWatermark{{5}, far, false}), "page 6 does not exist");
    EXPECT_EQ(o.steps(), steps);
    EXPECT_TRUE(o.doc().added_items().decorations.empty());

    // A page tree that counts other pages than the user sees refuses a mark.
    state_of(o.engine, o.id).summary.pages.pop_back();
    auto refused = o.engine.apply_edit(o.id, edits::SetBackground{{0}, {}, false});
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().message().find("the page change was refused"), std::string::npos);
}

// GCC 12 at -O3 follows the watermark request into the edit variant's other alternatives
// and says their strings may be used uninitialized.
ZT_GCC_MAYBE_UNINITIALIZED_OFF
TEST(MarkArms, ArtworkFromImageAndPdfFiles) {
    if (!have_tool("convert")) GTEST_SKIP() << "ImageMagick missing";
    TempDir dir;
    run_command("convert -size 100x50 xc:red " + dir.file("logo.png").string());
    Marked o;
    edits::SetWatermark watermark{{0, 1}, {}, false, ArtworkFile{"logo.png", read_bytes(dir.file("logo.png")), 0}};
    ASSERT_TRUE(o.engine.apply_edit(o.id, watermark));
    EXPECT_EQ(*o.doc().last_undo_label(), "Add watermark");

    // A page of a PDF file as the background: its page index names the page.
    edits::SetBackground background{{1}, {}, false, ArtworkFile{"art.pdf", letter_pages(), 1}};
    ASSERT_TRUE(o.engine.apply_edit(o.id, background));
    EXPECT_EQ(*o.doc().last_undo_label(), "Add background");
    EXPECT_EQ(o.doc().added_items().decorations,
              (std::vector<DecorationKind>{DecorationKind::Watermark, DecorationKind::Background}));
    auto saved = save_after_edit(o.engine, o.id);
    ASSERT_TRUE(saved);
    EXPECT_EQ(qpdf_check(dir, *saved).status, 0);
    const std::vector<std::string> pictures = marked_streams(*saved, 1, DecorationKind::Watermark);
    ASSERT_EQ(pictures.size(), 1u);
    // The 100 × 50 picture at half of its fit on the page: 306 × 153, centred and turned 45 degrees.
    EXPECT_NE(pictures[0].find("306 0 0 153 -153 -76.5 cm\n/ZTPic"), std::string::npos) << pictures[0];
    const std::vector<std::string> backgrounds = marked_streams(*saved, 1, DecorationKind::Background);
    ASSERT_EQ(backgrounds.size(), 1u);
    // The other file's page is a form of its own size: fitted 1:1 and centred.
    EXPECT_NE(backgrounds[0].find("1 0 0 1 306 396 cm\n1 0 0 1 -306 -396 cm\n/ZTPic"), std::string::npos)
        << backgrounds[0];

    const std::size_t steps = o.steps();
    background.artwork->page = 5;
    auto missing = o.engine.apply_edit(o.id, background);
    ASSERT_FALSE(missing);
    EXPECT_EQ(o.steps(), steps);
    background.artwork = ArtworkFile{"broken.png", base::SharedBytes::copy_of(std::string_view("\x89PNG\r\n\x1A\nxx")), 0};
    auto broken = o.engine.apply_edit(o.id, background);
    ASSERT_FALSE(broken);
    EXPECT_TRUE(broken.error().message().starts_with("broken.png: ")) << broken.error().message();
    EXPECT_EQ(o.steps(), steps);
}
ZT_GCC_MAYBE_UNINITIALIZED_ON

}  // namespace
}  // namespace zantorel::engine
