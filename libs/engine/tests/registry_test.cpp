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
