// Attachment extraction: byte-equal to pdfdetach on files qpdf made, the size
// cap, encrypted unfiltered streams, and every failure message.
#include <random>

#include "inspect_fixture.hpp"
#include "zantorel/render/attachments.hpp"
#include "zantorel/render/layout_load.hpp"

using namespace zt_inspect_test;

namespace {

std::string as_text(const base::ByteVec& v) { return std::string(v.begin(), v.end()); }

AttachmentInfo embedded(const std::string& key) { return {std::nullopt, key, std::nullopt, {AttachmentSource::EmbeddedFile{key}}}; }
AttachmentInfo in_annotation(std::size_t page, std::size_t index) {
    return {std::nullopt, "x", std::nullopt, {AttachmentSource::Annotation{page, index}}};
}

class AttachmentsFromQpdf : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have_tool("qpdf") || !have_tool("pdfdetach")) GTEST_SKIP() << "qpdf or pdfdetach missing";
        dir_ = temp_dir("attach");
        write_file(dir_ / "base.pdf", make_pdf(document_bodies(2)));
        write_file(dir_ / "a.txt", "hello attachment\n");
        std::string random(300000, '\0');
        std::mt19937 gen(7);
        for (char& c : random) c = static_cast<char>(gen() & 0xFF);
        write_file(dir_ / "b.bin", random);
        const std::string d = dir_.string();
        ASSERT_TRUE(tool_output("cd " + d + " && qpdf base.pdf --add-attachment a.txt --key=first --description='About a' -- "
                             "--add-attachment b.bin --key=second -- plain.pdf"));
        ASSERT_TRUE(tool_output("cd " + d + " && qpdf plain.pdf --stream-data=uncompress --encrypt u o 256 -- enc.pdf"));
    }
    void TearDown() override {
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }

    // Every attachment of the summary, extracted, equals what pdfdetach saves.
    void check_against_pdfdetach(const std::string& file, const std::optional<std::string>& password) {
        const auto out = dir_ / (file + ".out");
        std::filesystem::create_directories(out);
        ASSERT_TRUE(tool_output("pdfdetach -saveall " + (password ? "-upw " + *password + " " : std::string()) + "-o " +
                             out.string() + " " + (dir_ / file).string()));
        auto bytes = base::SharedBytes::copy_of(std::string_view(read_file(dir_ / file)));
        auto summary = load_page_layout(bytes, password);
        ASSERT_TRUE(summary) << summary.error().message();
        ASSERT_EQ(summary->attachments.size(), 2u);
        EXPECT_EQ(summary->attachments[0].name, "a.txt");
        EXPECT_EQ(summary->attachments[0].description, "About a");
        EXPECT_EQ(summary->attachments[0].size, 17u);
        EXPECT_EQ(summary->attachments[1].size, 300000u);
        for (const auto& info : summary->attachments) {
            auto content = extract_attachment(bytes, password, info);
            ASSERT_TRUE(content) << content.error();
            EXPECT_EQ(as_text(*content), read_file(out / attachment_file_name(info.name))) << info.name;
        }
        // The cap fails instead of truncating.
        auto capped = extract_attachment(bytes, password, summary->attachments[1], 100000);
        ASSERT_FALSE(capped);
        EXPECT_NE(capped.error().find("exceeds the limit"), std::string::npos) << capped.error();
    }

    std::filesystem::path dir_;
};

TEST_F(AttachmentsFromQpdf, CompressedAttachmentsMatchPdfdetach) { check_against_pdfdetach("plain.pdf", std::nullopt); }

TEST_F(AttachmentsFromQpdf, UnfilteredStreamsOfEncryptedFilesAreDecrypted) {
    check_against_pdfdetach("enc.pdf", std::string("u"));
    auto bytes = base::SharedBytes::copy_of(std::string_view(read_file(dir_ / "enc.pdf")));
    auto locked = extract_attachment(bytes, std::nullopt, embedded("first"));
    ASSERT_FALSE(locked);
    EXPECT_EQ(locked.error(), "the document is protected by a password");
}

TEST(AttachmentExtraction, SourcesAndFailures) {
    auto bodies = document_bodies(
        2, "/Names 5 0 R",
        {"/Annots [6 0 R 7 0 R 8 0 R 9 0 R 10 0 R << /Subtype /Text >>]", ""});
    bodies.push_back("<< /EmbeddedFiles << /Names [(dup) 11 0 R <FEFF004B> 12 0 R] /Kids [13 0 R] >> >>");  // 5
    bodies.push_back("<< /Subtype /FileAttachment /FS 12 0 R >>");                                     // 6
    bodies.push_back("<< /Subtype /FileAttachment /FS (external.txt) >>");                              // 7
    bodies.push_back("<< /Subtype /FileAttachment /FS << /F (x) >> >>");                                 // 8
    bodies.push_back("<< /Subtype /FileAttachment /FS << /EF << >> >> >>");                             // 9
    bodies.push_back("<< /Subtype /Square /FS 11 0 R >>");                                              // 10
    bodies.push_back("<< /EF << /F 14 0 R >> >>");                                                      // 11
    bodies.push_back("<< /EF << /F 14 0 R /UF 15 0 R >> >>");                                           // 12
    bodies.push_back("<< /Names [(dup) 12 0 R] /Kids [5 0 R] >>");                                       // 13
    bodies.push_back("<< /Length 5 >>\nstream\nfirst\nendstream");                                      // 14
    bodies.push_back("<< /Length 7 >>\nstream\nunicode\nendstream");                                    // 15
    auto bytes = base::SharedBytes::copy_of(std::string_view(make_pdf(bodies)));

    struct Case {
        AttachmentInfo info;
        std::expected<std::string, std::string> result;
    };
    const Case cases[] = {
        {embedded("dup"), "first"},  // the node's own entry before its kid's
        {embedded("K"), "unicode"},  // a UTF-16 key matched by its text; UF before F
        {embedded("nope"), std::unexpected(std::string("attachment not found"))},
        {in_annotation(0, 0), "unicode"},
        {in_annotation(0, 1), std::unexpected(std::string("bad file specification"))},
        {in_annotation(0, 2), std::unexpected(std::string("the file is not embedded (external reference)"))},
        {in_annotation(0, 3), std::unexpected(std::string("no embedded stream"))},
        {in_annotation(0, 4), "first"},  // any annotation with /FS qualifies
        {in_annotation(0, 5), std::unexpected(std::string("annotation has no file"))},
        {in_annotation(0, 6), std::unexpected(std::string("annotation not found"))},
        {in_annotation(1, 0), std::unexpected(std::string("key /Annots not found"))},
        {in_annotation(2, 0), std::unexpected(std::string("page not found"))},
    };
    for (const auto& c : cases) {
        auto r = extract_attachment(bytes, std::nullopt, c.info);
        if (c.result) {
            ASSERT_TRUE(r) << r.error();
            EXPECT_EQ(as_text(*r), *c.result);
        } else {
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error(), c.result.error());
        }
    }

    auto no_names = base::SharedBytes::copy_of(std::string_view(make_pdf(document_bodies(1))));
    EXPECT_EQ(extract_attachment(no_names, std::nullopt, embedded("a")).error(), "no /Names");
    auto no_files = base::SharedBytes::copy_of(std::string_view(make_pdf(document_bodies(1, "/Names << >>"))));
    EXPECT_EQ(extract_attachment(no_files, std::nullopt, embedded("a")).error(), "no /EmbeddedFiles");
    EXPECT_FALSE(extract_attachment(base::SharedBytes::copy_of(std::string_view("junk")), std::nullopt, embedded("a")));
}

TEST(AttachmentExtraction, NameTreeWalkIsBounded) {
    // Kids refer back to the root; a chain of 40 levels contributes its first 33.
    auto bodies = document_bodies(1, "/Names << /EmbeddedFiles 4 0 R >>");
    for (int k = 0; k < 40; ++k) {
        std::string body = "<< /Names [(k" + std::to_string(k) + ") 45 0 R] /Kids [4 0 R";
        if (k + 1 < 40) body += " " + std::to_string(5 + k) + " 0 R";
        bodies.push_back(body + "] >>");
    }
    bodies.push_back("<< /EF << /F 46 0 R >> >>");  // 44
    bodies.push_back("<< /EF << /F 46 0 R >> >>");  // 45
    bodies.push_back("<< /Length 2 >>\nstream\nok\nendstream");  // 46
    auto pdf = make_pdf(bodies);
    auto s = inspect_pdf(pdf);
    EXPECT_EQ(s.attachments.size(), 33u);
    auto bytes = base::SharedBytes::copy_of(std::string_view(pdf));
    EXPECT_TRUE(extract_attachment(bytes, std::nullopt, embedded("k32")));
    EXPECT_EQ(extract_attachment(bytes, std::nullopt, embedded("k33")).error(), "attachment not found");
}

}  // namespace
