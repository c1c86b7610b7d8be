// The print-ready file of an open document: its sheets checked with qpdf and pdfinfo,
// the refusals of protected documents, and range faults carried as their own text.
#include <gtest/gtest.h>

#include "engine_fixture.hpp"
#include "zantorel/print/planning.hpp"

namespace zantorel::engine {
namespace {

using namespace testing;

bool has_tools() { return have_tool("qpdf") && have_tool("pdfinfo"); }

print::PrintOptions four_up(std::vector<std::uint64_t> pages) {
    print::PrintOptions options;
    options.pages = std::move(pages);
    options.layout = print::pages_per_sheet_layout(4);
    return options;
}

base::SharedBytes five_pages() {
    std::vector<std::string> bodies{"<< /Type /Catalog /Pages 2 0 R >>", ""};
    std::string kids;
    for (int i = 0; i < 5; ++i) {
        kids += std::to_string(3 + i) + " 0 R ";
        bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
    }
    bodies[1] = "<< /Type /Pages /Kids [" + kids + "] /Count 5 >>";
    return make_pdf(bodies);
}

TEST(PrintDocumentTest, SheetsAreWrittenAndTheDocumentStaysUnchanged) {
    if (!has_tools()) GTEST_SKIP() << "qpdf or pdfinfo missing";
    TempDir dir;
    OpenedEngine opened(five_pages());
    const std::uint64_t revision = opened.doc().revision();
    auto bytes = opened.engine.print_document(opened.id, four_up({0, 1, 2, 3, 4}));
    ASSERT_TRUE(bytes) << bytes.error().message();
    EXPECT_EQ(qpdf_check(dir, *bytes).status, 0);
    const CommandResult info = pdfinfo(dir, *bytes);
    EXPECT_NE(info.output.find("Pages:           2"), std::string::npos) << info.output;
    EXPECT_EQ(opened.doc().revision(), revision);
    EXPECT_FALSE(opened.doc().modified());

    // The same on a job: one new document in memory.
    auto job = opened.engine.print_job(opened.id, four_up({0, 1, 2, 3, 4}), true);
    ASSERT_TRUE(job) << job.error().message();
    JobResult result = run_job(std::move(*job));
    ASSERT_TRUE(result.outcome) << result.outcome.error().message();
    const auto& parts = std::get<NewDocuments>(*result.outcome).parts;
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].bytes.view().size(), bytes->view().size());
}

TEST(PrintDocumentTest, FaultsOfTheOptionsAndOfMissingDocuments) {
    OpenedEngine opened(five_pages());
    auto out_of_range = opened.engine.print_document(opened.id, four_up({7}));
    ASSERT_FALSE(out_of_range);
    EXPECT_EQ(out_of_range.error().kind(), EngineError::Kind::Image);
    auto none = opened.engine.print_document(opened.id, four_up({}));
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().kind(), EngineError::Kind::Image);
    EXPECT_EQ(none.error().message(), "there are no pages to print");
    EXPECT_EQ(opened.engine.print_document(DocId{99}, four_up({0})).error().kind(), EngineError::Kind::NoSuchDocument);
    EXPECT_EQ(opened.engine.print_job(DocId{99}, four_up({0}), false).error().kind(),
              EngineError::Kind::NoSuchDocument);
}

TEST(PrintDocumentTest, SecuritySettingsDecidePrintingAndSavedCopies) {
    if (!has_tools()) GTEST_SKIP() << "qpdf missing";
    TempDir dir;
    auto no_print = qpdf_encrypt(dir, five_pages(), "'' owner 256 --print=none");
    auto no_copy = qpdf_encrypt(dir, five_pages(), "'' owner 256 --extract=n");
    ASSERT_TRUE(no_print && no_copy);
    Engine engine;
    const auto open = [&](const base::SharedBytes& bytes, std::string password) {
        auto id = engine.open(OpenRequest::file_bytes("doc.pdf", std::nullopt, bytes, std::move(password)));
        EXPECT_TRUE(id) << (id ? "" : id.error().message());
        return id ? *id : DocId{};
    };
    const DocId refused = open(*no_print, "");
    auto printed = engine.print_document(refused, four_up({0}));
    ASSERT_FALSE(printed);
    EXPECT_EQ(printed.error().message(),
              "the document's security settings don't allow printing; open it with the owner password to make this "
              "change");
    EXPECT_EQ(engine.print_job(refused, four_up({0}), false).error().kind(), EngineError::Kind::NotPermitted);

    const DocId copy_refused = open(*no_copy, "");
    EXPECT_TRUE(engine.print_job(copy_refused, four_up({0}), false));
    auto saved = engine.print_job(copy_refused, four_up({0}), true);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().message(),
              "the document's security settings don't allow saving a copy; open it with the owner password to make "
              "this change");
    // With the owner password everything is allowed.
    const DocId owner = open(*no_print, "owner");
    EXPECT_TRUE(engine.print_job(owner, four_up({0}), true));
    auto bytes = engine.print_document(owner, four_up({0, 1}));
    ASSERT_TRUE(bytes) << bytes.error().message();
    EXPECT_EQ(qpdf_check(dir, *bytes).status, 0);
}

}  // namespace
}  // namespace zantorel::engine
