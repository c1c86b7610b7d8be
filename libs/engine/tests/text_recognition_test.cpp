// Text recognition of documents: the job, the page routine with its scales and its
// rules for pages that hold text, the placed words, and the edit they become, checked
// with pdftotext, pdffonts, qpdf, pdftoppm and ImageMagick.
#include <gtest/gtest.h>

#include <cmath>

#include "engine_fixture.hpp"
#include "scan_fixtures.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/engine/ocr.hpp"

namespace zantorel::engine {
namespace {

using ocr::testing::scan_fixtures;
using testing::OpenedEngine;
using testing::read_bytes;
using testing::run_command;
using testing::TempDir;
using testing::write_file;

std::shared_ptr<const ocr::OcrEngine> shared_engine() {
    auto e = ocr::shared_ocr_engine();
    EXPECT_TRUE(e) << e.error();
    return e.value_or(nullptr);
}

std::vector<std::string> texts(const OcrPageResult& page) {
    std::vector<std::string> out;
    for (const ocr::OcrTextWord& w : page.words) out.push_back(w.text);
    return out;
}

OcrJob job_of(const OpenedEngine& opened, const PageList& pages = {}, OcrOptions options = {}) {
    std::optional<OcrJob> job = opened.engine.ocr_job(opened.id, pages, options);
    EXPECT_TRUE(job);
    return job.value_or(OcrJob{});
}

TEST(OcrOptions, BatchStepDefaults) {
    const OcrOptions options;
    EXPECT_EQ(options.language, "en");
    EXPECT_EQ(options.dpi, 300.0f);
    EXPECT_TRUE(options.skip_pages_with_text);
}

TEST(OcrScale, ChosenResolutionCappedByThePictures) {
    struct Case {
        float dpi;
        std::optional<float> native;
        float scale;
    };
    const Case cases[] = {
        {300, std::nullopt, 300.0f / 72}, {1200, std::nullopt, 600.0f / 72}, {10, std::nullopt, 1},
        {300, 4.0f, 4},                   {300, 0.5f, 1},                     {600, 150.0f / 72, 150.0f / 72},
        {72, 8.0f, 1},                    {300, std::nanf(""), 300.0f / 72},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(ocr_render_scale(c.dpi, c.native), c.scale) << c.dpi;

    edit::ImagePlacement full_page;
    full_page.width = 2400;
    full_page.height = 3200;
    full_page.placement = geom::Matrix{600, 0, 0, 800, 0, 0};
    edit::ImagePlacement sliver = full_page;
    sliver.width = 1;
    sliver.height = 500;
    sliver.placement = geom::Matrix{1, 0, 0, 1, 0, 0};
    edit::ImagePlacement artwork = full_page;
    artwork.width = artwork.height = 0;
    EXPECT_EQ(native_resolution(std::vector{full_page, sliver, artwork}), 4.0f);
    EXPECT_EQ(native_resolution(std::vector{sliver, artwork}), std::nullopt);
    edit::ImagePlacement turned = full_page;  // the same picture turned a quarter
    turned.placement = geom::Matrix{0, 600, -800, 0, 800, 0};
    EXPECT_EQ(native_resolution(std::vector{turned}), 4.0f);
}

TEST(OcrPlacement, WordsKeepTheirOrientationOnTurnedPages) {
    render::PageGeometry upright;
    upright.page_box = {10, 20, 610, 820};
    upright.size = {600, 800};
    // Pixels (100, 50)-(300, 80) at 2 pixels per point.
    const ocr::OcrTextWord w = place_recognized_word(upright, {50, 25, 150, 40}, "word");
    EXPECT_EQ(w, (ocr::OcrTextWord{"word", {10 + 50, 820 - 40}, {100, 0}, {0, 15}}));

    render::PageGeometry turned = upright;
    turned.rotation = 90;
    turned.size = {800, 600};
    const ocr::OcrTextWord t = place_recognized_word(turned, {50, 25, 150, 40}, "word");
    EXPECT_GT(t.x_axis.y, 0) << "left to right on screen runs up the page";
    EXPECT_NEAR(t.x_axis.x, 0, 1e-3);
    EXPECT_LT(t.y_axis.x, 0) << "up on screen runs to the page's left";
    EXPECT_NEAR(t.y_axis.y, 0, 1e-3);
    EXPECT_NEAR(std::hypot(t.x_axis.x, t.x_axis.y), 100, 1e-3);

    // A word that runs down a page shown turned a quarter clockwise: it runs along the
    // page's +x, its characters' tops along +y, as it was written before the turn.
    const ocr::OcrTextWord down =
        place_recognized_word(turned, {50, 25, 65, 125}, "word", ocr::OcrTextDirection::TopToBottom);
    EXPECT_NEAR(down.x_axis.x, 100, 1e-3);
    EXPECT_NEAR(down.x_axis.y, 0, 1e-3);
    EXPECT_NEAR(down.y_axis.x, 0, 1e-3);
    EXPECT_NEAR(down.y_axis.y, 15, 1e-3);
    EXPECT_NEAR(down.origin.x, 10 + 25, 1e-3) << "the text starts at the top of the shown box";
    EXPECT_NEAR(down.origin.y, 20 + 50, 1e-3) << "the characters' feet are at its left";
}

TEST(OcrJobs, PagesRevisionAndPictureResolution) {
    OpenedEngine opened(read_bytes(scan_fixtures().scan));
    const OcrJob all = job_of(opened);
    EXPECT_EQ(all.pages, PageList{0});
    EXPECT_EQ(all.page_count, 1u);
    EXPECT_EQ(all.revision, opened.doc().revision());
    ASSERT_EQ(all.native_resolution.size(), 1u);
    ASSERT_TRUE(all.native_resolution[0]);
    EXPECT_NEAR(*all.native_resolution[0], 300.0f / 72, 0.01) << "the scan's picture is 300 dpi";
    EXPECT_EQ(job_of(opened, {0, 4, 0}).pages, (PageList{0, 0})) << "pages past the end are dropped";
    EXPECT_TRUE(job_of(opened, {7}).pages.empty());
    EXPECT_FALSE(opened.engine.ocr_job(DocId{99}, {}, {}));
}

TEST(OcrPages, AScanIsReadAndATextPageIsPassedOver) {
    const auto& f = scan_fixtures();
    const auto engine = shared_engine();
    OpenedEngine scan(read_bytes(f.scan));
    const std::vector<OcrPageResult> read = run_ocr_job(job_of(scan), *engine);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].note, std::nullopt);
    EXPECT_EQ(texts(read[0]), f.words);
    EXPECT_EQ(read[0].left_out, 0u);

    OpenedEngine lines(read_bytes(f.lines));
    const auto skipped = run_ocr_job(job_of(lines), *engine);
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_EQ(skipped[0].note, kPageHasText);
    EXPECT_TRUE(skipped[0].words.empty());

    // Asked to read it anyway, every word is found on top of the page's own text.
    OcrOptions also;
    also.skip_pages_with_text = false;
    const auto again = run_ocr_job(job_of(lines, {}, also), *engine);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_TRUE(again[0].words.empty());
    EXPECT_EQ(again[0].left_out, f.words.size());

    // Text above a picture of other words: only the pictured words are new.
    OpenedEngine mixed(read_bytes(f.mixed));
    const auto both = run_ocr_job(job_of(mixed, {}, also), *engine);
    ASSERT_EQ(both.size(), 1u);
    EXPECT_EQ(texts(both[0]), (std::vector<std::string>{"Pictured", "words", "below"}));
    EXPECT_EQ(both[0].left_out, 3u);
}

TEST(OcrPages, ACancelKeepsThePagesReadAndBadPagesGetNotes) {
    const auto& f = scan_fixtures();
    TempDir dir;
    const auto two = dir.file("two.pdf");
    ASSERT_EQ(run_command("qpdf --empty --pages '" + f.scan.string() + "' '" + f.lines.string() + "' '" +
                          f.scan.string() + "' -- '" + two.string() + "'")
                  .status,
              0);
    OpenedEngine opened(read_bytes(two));
    std::vector<std::pair<std::uint64_t, std::uint64_t>> asked;
    const auto results = run_ocr_job(job_of(opened), *shared_engine(), [&](std::uint64_t handled, std::uint64_t total) {
        asked.emplace_back(handled, total);
        return handled < 1;
    });
    ASSERT_EQ(results.size(), 1u) << "stopped before the second page";
    EXPECT_EQ(results[0].page, 0u);
    EXPECT_EQ(asked, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 3}, {1, 3}}));

    // A job over bytes the renderer can't read: each page says why.
    OcrJob broken = job_of(opened, {1, 2});
    broken.bytes = read_bytes(f.bad);
    const auto noted = run_ocr_job(broken, *shared_engine());
    ASSERT_EQ(noted.size(), 2u);
    for (const OcrPageResult& r : noted) {
        EXPECT_TRUE(r.words.empty());
        EXPECT_TRUE(r.note && !r.note->empty());
    }
}

// The saved document's page text, fonts, structure and pixels.
struct SavedChecks {
    TempDir dir;
    std::filesystem::path saved = dir.file("saved.pdf");
    explicit SavedChecks(const base::SharedBytes& bytes) { write_file(saved, bytes); }
    std::string text() { return run_command("pdftotext '" + saved.string() + "' -").output; }
    bool same_pixels_as(const std::filesystem::path& original) {
        const auto a = dir.file("a.png"), b = dir.file("b.png");
        run_command("pdftoppm -r 100 -png -singlefile '" + original.string() + "' '" + dir.file("a").string() + "'");
        run_command("pdftoppm -r 100 -png -singlefile '" + saved.string() + "' '" + dir.file("b").string() + "'");
        const auto ae = run_command("compare -metric AE '" + a.string() + "' '" + b.string() + "' null:");
        return ae.output == "0";
    }
};

// Every word pdftotext finds in the result covers at least half of the box it finds for
// the word drawn as text (or the other way round).
void expect_boxes_match(const std::filesystem::path& result, const std::filesystem::path& reference) {
    const auto found = ocr::testing::pdftotext_words(result);
    const auto drawn = ocr::testing::pdftotext_words(reference);
    ASSERT_EQ(ocr::testing::texts_of(found), ocr::testing::texts_of(drawn));
    for (std::size_t i = 0; i < found.size(); ++i) {
        const ocr::OcrBox a{found[i].box[0], found[i].box[1], found[i].box[2], found[i].box[3]};
        const ocr::OcrBox b{drawn[i].box[0], drawn[i].box[1], drawn[i].box[2], drawn[i].box[3]};
        EXPECT_GE(std::max(ocr::text_coverage(a, std::span(&b, 1)), ocr::text_coverage(b, std::span(&a, 1))), 0.5f)
            << found[i].text;
    }
}

TEST(OcrApplied, OneUndoStepOfInvisibleHelveticaWordsOverTheScan) {
    const auto& f = scan_fixtures();
    OpenedEngine opened(read_bytes(f.scan));
    const OcrJob job = job_of(opened);
    const auto results = run_ocr_job(job, *shared_engine());
    auto words = opened.engine.apply_recognized_text(opened.id, job.revision, results);
    ASSERT_TRUE(words) << words.error().message();
    EXPECT_EQ(*words, f.words.size());
    EXPECT_EQ(opened.doc().last_undo_label(), "Recognize text");

    auto bytes = testing::save_after_edit(opened.engine, opened.id);
    ASSERT_TRUE(bytes) << bytes.error().message();
    SavedChecks saved(*bytes);
    EXPECT_EQ(ocr::testing::words_of(saved.text()), f.words);
    const auto fonts = run_command("pdffonts '" + saved.saved.string() + "'").output;
    EXPECT_NE(fonts.find("Helvetica"), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("WinAnsi"), std::string::npos) << fonts;
    EXPECT_EQ(run_command("qpdf --check '" + saved.saved.string() + "'").status, 0);
    EXPECT_TRUE(saved.same_pixels_as(f.scan)) << "the text is invisible";
    expect_boxes_match(saved.saved, f.lines);

    EXPECT_TRUE(opened.engine.undo(opened.id));
    auto undone = testing::save_after_edit(opened.engine, opened.id);
    ASSERT_TRUE(undone);
    EXPECT_TRUE(ocr::testing::words_of(SavedChecks(*undone).text()).empty());
}

TEST(OcrApplied, ATurnedScanGetsWordsThatReadAsTheTurnedPageShowsThem) {
    const auto& f = scan_fixtures();
    OpenedEngine opened(read_bytes(f.turned));
    auto results = opened.engine.recognize_text(opened.id, {}, {});
    ASSERT_TRUE(results) << results.error();
    ASSERT_EQ(results->size(), 1u);
    EXPECT_EQ(texts((*results)[0]), f.words);
    auto bytes = testing::save_after_edit(opened.engine, opened.id);
    ASSERT_TRUE(bytes);
    SavedChecks saved(*bytes);
    EXPECT_EQ(ocr::testing::words_of(saved.text()), f.words);
    EXPECT_TRUE(saved.same_pixels_as(f.turned));
    // The reference: the text page turned the same way.
    const auto turned_lines = saved.dir.file("turned-lines.pdf");
    ASSERT_EQ(run_command("qpdf --rotate=+90 '" + f.lines.string() + "' '" + turned_lines.string() + "'").status, 0);
    expect_boxes_match(saved.saved, turned_lines);

    // Once recognised the page holds text: a second run passes it over.
    auto rerun = opened.engine.recognize_text(opened.id, {}, {});
    ASSERT_TRUE(rerun);
    ASSERT_EQ(rerun->size(), 1u);
    EXPECT_EQ((*rerun)[0].note, kPageHasText);
}

TEST(OcrApplied, NoWordsNoEditAndWordsForAnotherRevisionAreRefused) {
    OpenedEngine opened(testing::simple_pdf());
    const std::vector<OcrPageResult> nothing{{0, {}, std::string(kPageHasText), 0}, {1, {}, std::nullopt, 0}};
    EXPECT_EQ(opened.engine.apply_recognized_text(opened.id, 0, nothing), 0u);
    EXPECT_EQ(opened.doc().last_undo_label(), std::nullopt);
    EXPECT_EQ(opened.engine.apply_recognized_text(DocId{42}, 0, nothing), 0u) << "nothing to apply needs no document";
    EXPECT_FALSE(recognized_text_edit(nothing));

    const std::uint64_t revision = opened.doc().revision();
    const std::vector<OcrPageResult> one{{1, {{"word", {100, 100}, {40, 0}, {0, 12}}}, std::nullopt, 0}};
    ASSERT_TRUE(opened.engine.apply_edit(opened.id, edits::SetDocumentInfo{"Title", "changed"}));
    auto stale = opened.engine.apply_recognized_text(opened.id, revision, one);
    ASSERT_FALSE(stale);
    EXPECT_EQ(stale.error().message(), "the document changed while its text was recognized");
    EXPECT_EQ(opened.engine.apply_recognized_text(DocId{42}, 0, one).error().kind(), EngineError::Kind::NoSuchDocument);
    auto applied = opened.engine.apply_recognized_text(opened.id, opened.doc().revision(), one);
    ASSERT_TRUE(applied) << applied.error().message();
    EXPECT_EQ(*applied, 1u);
    auto bytes = testing::save_after_edit(opened.engine, opened.id);
    ASSERT_TRUE(bytes);
    TempDir dir;
    const auto path = dir.file("one.pdf");
    write_file(path, *bytes);
    EXPECT_EQ(run_command("pdftotext -f 2 -l 2 '" + path.string() + "' -").output, "word\n\n\f");
}

}  // namespace
}  // namespace zantorel::engine
