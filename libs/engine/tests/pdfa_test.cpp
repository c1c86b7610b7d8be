// PDF/A in the engine: the report and claims of an open document, the conversion as
// one undoable edit, and a save that keeps xmp:ModifyDate beside Info's ModDate.
#include <gtest/gtest.h>

#include "engine_fixture.hpp"
#include "zantorel/engine/pdfa.hpp"
#include "zantorel/organize/xmp.hpp"
#include "zantorel/preflight/report.hpp"

namespace zantorel::engine {
namespace {

using testing::make_pdf;

std::expected<DocId, EngineError> open(Engine& engine, const base::SharedBytes& bytes,
                                       std::optional<std::string> password = std::nullopt) {
    return engine.open(OpenRequest::file_bytes("doc.pdf", std::nullopt, bytes, password));
}

std::string stream(const std::string& data) {
    return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

base::SharedBytes red_page() {
    return make_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
                     stream("1 0 0 rg 10 10 50 50 re f"), "<< /Title (Red) /ModDate (D:20200101000000Z) >>"},
                    "/Info 5 0 R");
}

std::vector<std::string> clauses(const std::vector<preflight::PdfaFinding>& findings) {
    std::vector<std::string> out;
    for (const auto& f : findings) out.push_back(f.clause);
    return out;
}

TEST(PdfaEngine, ConversionIsOneUndoableStep) {
    Engine engine;
    engine.clock_override = [] { return std::int64_t{1741176000}; };  // 2025-03-05 12:00 UTC
    auto id = open(engine, red_page());
    ASSERT_TRUE(id);
    EXPECT_EQ(clauses(pdfa_findings(*engine.document(*id), PdfaLevel::A2b)),
              (std::vector<std::string>{"6.6.2.1", "6.2.3"}));
    EXPECT_EQ(conformance_claims(*engine.document(*id)), preflight::ConformanceClaims{});

    ASSERT_TRUE(engine.apply_edit(*id, edits::ConvertToPdfa{PdfaLevel::A3b}));
    EXPECT_EQ(*engine.document(*id)->last_undo_label(), "Save as PDF/A-3b");
    EXPECT_TRUE(pdfa_findings(*engine.document(*id), PdfaLevel::A3b).empty());
    const preflight::ConformanceClaims claims = conformance_claims(*engine.document(*id));
    EXPECT_EQ(claims.pdfa, (preflight::PdfaClaim{3, "B"}));
    EXPECT_EQ(claims.output_intents, std::vector<std::string>{"sRGB IEC61966-2.1"});

    // The save stamps ModDate, and the packet's xmp:ModifyDate moves with it.
    auto saved = testing::save_after_edit(engine, *id);
    ASSERT_TRUE(saved) << saved.error().message();
    auto reread = cos::Document::open(*saved, std::nullopt);
    ASSERT_TRUE(reread);
    const auto packet = preflight::read_metadata_text(*reread);
    ASSERT_TRUE(packet);
    EXPECT_EQ(organize::xmp_property(*packet, "xmp:ModifyDate"), "2025-03-05T12:00:00Z");
    EXPECT_TRUE(preflight::check_pdfa(*reread, preflight::PdfaLevel::A3b).empty());

    ASSERT_TRUE(engine.undo(*id));
    EXPECT_EQ(conformance_claims(*engine.document(*id)), preflight::ConformanceClaims{});
}

TEST(PdfaEngine, ConversionOfAnEncryptedFileNeedsOwnerAccess) {
    testing::TempDir dir;
    auto encrypted = testing::qpdf_encrypt(dir, red_page(), "user owner 256");
    ASSERT_TRUE(encrypted);
    Engine engine;
    auto as_user = open(engine, *encrypted, "user");
    ASSERT_TRUE(as_user);
    auto refused = engine.apply_edit(*as_user, edits::ConvertToPdfa{});
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().message().find("needs the permissions password"), std::string::npos)
        << refused.error().message();
    EXPECT_EQ(clauses(pdfa_findings(*engine.document(*as_user), PdfaLevel::A2b))[1], "6.1.3") << "left encrypted";

    auto as_owner = open(engine, *encrypted, "owner");
    ASSERT_TRUE(as_owner);
    ASSERT_TRUE(engine.apply_edit(*as_owner, edits::ConvertToPdfa{}));
    EXPECT_TRUE(pdfa_findings(*engine.document(*as_owner), PdfaLevel::A2b).empty());
}

TEST(PdfaEngine, AFailedConversionLeavesTheDocument) {
    Engine engine;
    auto id = open(engine, make_pdf({"<< /Type /Catalog /Pages 2 0 R /AcroForm 9 0 R >>",
                                     "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"}));
    ASSERT_TRUE(id);
    const std::uint64_t revision = engine.document(*id)->revision();
    auto failed = engine.apply_edit(*id, edits::ConvertToPdfa{});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message(), "object 9 0 R is not a dictionary");
    EXPECT_EQ(engine.document(*id)->revision(), revision);
    EXPECT_EQ(clauses(pdfa_findings(*engine.document(*id), PdfaLevel::A2b)), std::vector<std::string>{"6.6.2.1"});
}

}  // namespace
}  // namespace zantorel::engine
