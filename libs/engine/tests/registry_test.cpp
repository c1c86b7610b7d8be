#include <gtest/gtest.h>

#include <future>

#include "engine_fixture.hpp"

namespace zantorel::engine {
namespace {

using testing::simple_pdf;

TEST(RegistryTest, IdsStartAtOneAndAreNeverReused) {
    Engine engine;
    auto first = engine.open(OpenRequest::file_bytes("a.pdf", std::nullopt, simple_pdf(), std::nullopt));
    auto second = engine.open(OpenRequest::file_bytes("b.pdf", std::nullopt, simple_pdf(), std::nullopt));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->value, 1u);
    EXPECT_EQ(second->value, 2u);
    EXPECT_EQ(first->debug_text(), "DocId(1)");
    engine.close_document(*first);
    engine.close_document(*first);
    engine.close_document(DocId{99});
    EXPECT_EQ(engine.document(*first), nullptr);
    auto third = engine.open(OpenRequest::file_bytes("c.pdf", std::nullopt, simple_pdf(), std::nullopt));
    ASSERT_TRUE(third);
    EXPECT_EQ(third->value, 3u);
    ASSERT_EQ(engine.documents().size(), 2u);
    EXPECT_EQ(engine.documents()[0].name(), "b.pdf");
    EXPECT_EQ(engine.apply_edit(*first, edits::SetDocumentInfo{"Title", "x"}).error().message(), "no such document");
    EXPECT_EQ(engine.undo(DocId{42}).error().message(), "no such document");
}

TEST(RegistryTest, DocumentsFromMemoryStartModified) {
    Engine engine;
    auto id = engine.open(OpenRequest::memory("Blank", simple_pdf()));
    ASSERT_TRUE(id);
    const OpenDocument* doc = engine.document(*id);
    EXPECT_TRUE(doc->modified());
    EXPECT_EQ(doc->revision(), 1u);
    EXPECT_FALSE(doc->path());

    auto opened = prepare_open(engine.open_context(), OpenRequest::file_bytes("x.pdf", "/tmp/x.pdf", simple_pdf(), std::nullopt));
    ASSERT_TRUE(opened);
    const DocId added = engine.add_document(std::move(*opened));
    EXPECT_EQ(engine.document(added)->revision(), 0u);
    EXPECT_FALSE(engine.document(added)->modified());
}

TEST(OpenDoorTest, PreparedOffThreadFromAPathThenRegistered) {
    testing::TempDir dir;
    testing::write_file(dir.file("report.pdf"), testing::simple_pdf());
    Engine engine;
    const OpenContext context = engine.open_context();
    auto prepared = std::async(std::launch::async, [&] {
        return prepare_open(context, OpenRequest::file(dir.file("report.pdf").string()));
    }).get();
    ASSERT_TRUE(prepared) << prepared.error().message();
    EXPECT_EQ(prepared->id(), DocId{});  // ids are given by registration only
    const DocId id = engine.add_document(std::move(*prepared));
    const OpenDocument* doc = engine.document(id);
    EXPECT_EQ(doc->name(), "report.pdf");
    EXPECT_EQ(doc->path(), std::optional<std::string>(dir.file("report.pdf").string()));
    EXPECT_EQ(doc->summary().page_count(), 3u);
    EXPECT_FALSE(doc->modified());

    auto missing = engine.open(OpenRequest::file(dir.file("gone.pdf").string()));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind(), EngineError::Kind::Unreadable);
    EXPECT_TRUE(missing.error().message().starts_with("the file is not a readable PDF: ")) << missing.error().message();
    EXPECT_EQ(engine.documents().size(), 1u);
}

TEST(RegistryTest, OpeningReadsTheLayoutAndTheTree) {
    Engine engine;
    auto id = engine.open(OpenRequest::file_bytes("three.pdf", std::nullopt, simple_pdf(), std::nullopt));
    ASSERT_TRUE(id);
    const OpenDocument& doc = *engine.document(*id);
    ASSERT_EQ(doc.summary().page_count(), 3u);
    EXPECT_DOUBLE_EQ(doc.summary().pages[1].width, 792);
    EXPECT_DOUBLE_EQ(doc.summary().pages[2].width, 842);  // rotated by 90
    EXPECT_EQ(doc.summary().pages[2].rotation, 90);
    EXPECT_EQ(doc.summary().info.title, std::optional<std::string>("Old title"));
    EXPECT_TRUE(doc.is_editable());
    ASSERT_TRUE(doc.render());
    EXPECT_FALSE(doc.is_signed());

    auto bad = engine.open(OpenRequest::file_bytes("junk.pdf", std::nullopt, base::SharedBytes::copy_of(std::string_view("not a pdf")),
                                   std::nullopt));
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().kind(), EngineError::Kind::Unreadable);
    EXPECT_EQ(engine.documents().size(), 1u);
}

TEST(DateTest, DateLanguagesAreLookedUpByCode) {
    Engine engine;
    ASSERT_TRUE(engine.set_date_language("DE"));
    EXPECT_EQ(engine.date_language(), std::optional<std::string>("de"));
    ASSERT_TRUE(engine.set_date_language("ZH-HANT"));
    EXPECT_EQ(engine.date_language(), std::optional<std::string>("zh-hant"));
    ASSERT_TRUE(engine.set_date_language("  de "));
    EXPECT_EQ(engine.date_language(), std::optional<std::string>("de"));
    auto refused = engine.set_date_language("de-AT");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
              "unknown date language de-AT (use one of en, ja, zh-hans, zh-hant, cs, pt-br, de, es, fr, ru, kk, bg, "
              "te, hu, uk, it, ar, pl, sl, el, tr, lt)");
    EXPECT_EQ(engine.date_language(), std::optional<std::string>("de"));
    ASSERT_TRUE(engine.set_date_language(std::nullopt));
    EXPECT_FALSE(engine.date_language());
}

TEST(DateTest, ClockOverrideDrivesTodayAndTheByline) {
    Engine engine;
    engine.clock_override = [] { return std::int64_t{0}; };
    EXPECT_EQ(engine.now(), (Today{1970, 1, 1}));
    EXPECT_EQ(engine.stamp_byline("  Ann "), "By Ann at 12:00 am, Jan 01, 1970");
    EXPECT_EQ(engine.stamp_byline("  "), "at 12:00 am, Jan 01, 1970");
    // 2026-01-07 15:05 UTC
    engine.clock_override = [] { return std::int64_t{1767798300}; };
    EXPECT_EQ(engine.stamp_byline("J. Doe"), "By J. Doe at 3:05 pm, Jan 07, 2026");
    EXPECT_EQ(engine.now(), (Today{2026, 1, 7}));
}

TEST(PageSubsetTest, ParityAndOrientation) {
    const std::vector<PageRecord> pages = {{{}, 612, 792, 0}, {{}, 792, 612, 0}, {{}, 500, 500, 0}, {{}, 800, 600, 0}};
    EXPECT_EQ(filter_page_subset(pages, {0, 1, 2, 3, 9}, PageParity::All, PageOrientation::Any), (std::vector<std::uint64_t>{0, 1, 2, 3}));
    EXPECT_EQ(filter_page_subset(pages, {0, 1, 2, 3}, PageParity::EvenNumbers, PageOrientation::Any), (std::vector<std::uint64_t>{1, 3}));
    EXPECT_EQ(filter_page_subset(pages, {0, 1, 2, 3}, PageParity::OddNumbers, PageOrientation::Any), (std::vector<std::uint64_t>{0, 2}));
    EXPECT_EQ(filter_page_subset(pages, {3, 1, 1}, PageParity::All, PageOrientation::Landscape), (std::vector<std::uint64_t>{3, 1, 1}));
    EXPECT_EQ(filter_page_subset(pages, {0, 1, 2, 3}, PageParity::All, PageOrientation::Portrait), (std::vector<std::uint64_t>{0, 2}));
    EXPECT_EQ(render_worker_count(1), 1u);
    EXPECT_EQ(render_worker_count(2), 1u);
    EXPECT_EQ(render_worker_count(0), 3u);
    EXPECT_EQ(render_worker_count(16), 7u);
}

}  // namespace
}  // namespace zantorel::engine

namespace zantorel::engine {
namespace {

// What a render pool holds of its own accord: anything at all means it was started with
// a wish.
std::size_t held_work(const OpenDocument& doc) {
    const render::PoolQueueState q = doc.render()->queue_state();
    return q.pending + q.in_flight + q.results;
}

// The start-up open's early page: the wish sees the page layout and the tree's initial
// view; the workers started for it are the document's when it is drawn from the bytes as
// read, and are started again (without the wish) when it is drawn from a display copy or
// when nothing is wished.
TEST(OpenDoorTest, AnEarlyPageWishStartsTheDocumentsWorkersWhenTheyDrawTheSame) {
    const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] ";
    const base::SharedBytes plain = testing::make_pdf({"<< /Type /Catalog /Pages 2 0 R /PageMode /UseOutlines >>",
                                                       "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", page + ">>"});
    // A note without an appearance: the workers draw a copy in which it has one.
    const base::SharedBytes noted =
        testing::make_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           page + "/Annots [4 0 R] >>", "<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] >>"});
    const render::RasterRequest wished{0, 1, std::nullopt, 0.5f, render::RequestKind::Draw, false};
    const struct {
        const char* name;
        base::SharedBytes bytes;
        bool wish;
        std::size_t held;
    } cases[] = {{"drawn as read", plain, true, 1}, {"drawn from a display copy", noted, true, 0},
                 {"nothing wished", plain, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenContext context;
        int asked = 0;
        std::optional<organize::PageMode> mode;
        if (c.wish)
            context.early_page = [&](const PageLayout& layout, const organize::InitialView& view) {
                ++asked;
                mode = view.page_mode;
                EXPECT_EQ(layout.page_count(), 1u);
                return std::optional(wished);
            };
        auto opened = prepare_open(context, OpenRequest::file_bytes("one.pdf", std::nullopt, c.bytes));
        ASSERT_TRUE(opened);
        ASSERT_TRUE(opened->render());
        EXPECT_EQ(asked, c.wish ? 1 : 0);
        EXPECT_EQ(held_work(*opened), c.held);
        if (c.held) { EXPECT_EQ(mode, organize::PageMode::UseOutlines); }
    }
}

}  // namespace
}  // namespace zantorel::engine
