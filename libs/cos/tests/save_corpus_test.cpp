// Saving real files: every kind of save passes qpdf, reopens with our loader,
// keeps the page count and renders exactly like the original.
#include <gtest/gtest.h>

#include <filesystem>

#include "save_test_util.hpp"
#include "zantorel/cos/save.hpp"

namespace {

using namespace zantorel;
using namespace zantorel::cos;
using save_test::text_of;

const char* const kFiles[] = {
    "/usr/share/doc/texlive-doc/latex/anysize/anysize.pdf",                   // classic table, PDF 1.4
    "/usr/share/doc/texlive-doc/latex/adigraph/adigraph_working_test.pdf",    // object and xref streams
    "/usr/share/doc/texlive-doc/latex/footnotehyper/footnotehyper.pdf",       // another producer
    "/usr/share/doc/texlive-doc/latex/tikz-planets/planets-doc.pdf",
};

std::string pages_of(const std::string& pdfinfo_output) {
    const auto at = pdfinfo_output.find("Pages:");
    if (at == std::string::npos) return "?";
    const auto end = pdfinfo_output.find('\n', at);
    std::string v = pdfinfo_output.substr(at + 6, end - at - 6);
    v.erase(0, v.find_first_not_of(' '));
    return v;
}

// Page images of the first and last page at a low resolution, concatenated.
std::string render_pages(const save_test::TempDir& dir, const std::filesystem::path& pdf, const std::string& tag,
                         int last) {
    std::string all;
    for (int page : {1, last}) {
        const std::string stem = (dir.path / (tag + std::to_string(page))).string();
        auto r = save_test::run("pdftoppm -r 30 -singlefile -f " + std::to_string(page) + " -l " +
                                std::to_string(page) + " '" + pdf.string() + "' '" + stem + "'");
        if (!r.ok()) return "render failed: " + r.output;
        auto img = base::read_file(stem + ".ppm");
        all += img ? text_of(*img) : "missing";
    }
    return all;
}

TEST(SaveCorpus, EveryKindOfSaveKeepsTheDocument) {
    if (!save_test::have_tool("qpdf") || !save_test::have_tool("pdftoppm") || !save_test::have_tool("pdfinfo"))
        GTEST_SKIP() << "qpdf, pdftoppm or pdfinfo missing";
    int tried = 0;
    for (const char* path : kFiles) {
        if (!std::filesystem::exists(path)) continue;
        ++tried;
        SCOPED_TRACE(path);
        auto bytes = base::read_file(path);
        ASSERT_TRUE(bytes);
        const base::ByteVec original = *bytes;
        auto doc = Document::open(base::SharedBytes(std::move(*bytes)), std::nullopt);
        ASSERT_TRUE(doc) << doc.error();
        save_test::TempDir dir;
        const std::string pages = pages_of(save_test::run("pdfinfo '" + std::string(path) + "'").output);
        const int last = std::stoi(pages);
        const std::string expected_images = render_pages(dir, path, "orig", last);

        // An edit for the incremental path: a new title in the Info dictionary.
        Document edited = *doc;
        Dictionary info;
        if (auto ref = edited.trailer().get_reference("Info")) {
            if (const Dictionary* d = edited.get_object(ref->number)->as_dictionary()) info = *d;
            info.set("Title", Object::string(PdfString::literal("Saved again")));
            edited.set_object(ref->number, edited.generation(ref->number), Object::from_dictionary(info));
        }

        struct Variant {
            const char* name;
            CosResult<base::ByteVec> bytes;
            bool incremental;
        };
        SaveOptions objstm, plain;
        plain.object_streams = false;
        SaveOptions dated;
        dated.mod_date = format_pdf_date(1700000000);
        Variant variants[] = {
            {"full", write_full(*doc, objstm), false},
            {"full-no-objstm", write_full(*doc, plain), false},
            {"incremental", edited.save(dated), true},
        };
        for (auto& v : variants) {
            SCOPED_TRACE(v.name);
            ASSERT_TRUE(v.bytes) << v.bytes.error();
            const base::ByteVec& out = *v.bytes;
            if (v.incremental) {
                ASSERT_GT(out.size(), original.size());
                EXPECT_TRUE(std::equal(original.begin(), original.end(), out.begin()));
            }
            auto file = dir.write(std::string(v.name) + ".pdf", out);
            auto check = save_test::qpdf_check(file);
            EXPECT_TRUE(check.ok()) << check.output;
            EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
            auto back = save_test::reopen(out);
            ASSERT_TRUE(back) << back.error();
            EXPECT_TRUE(back->warnings().empty()) << back->warnings().front();
            auto info_out = save_test::run("pdfinfo -isodates '" + file.string() + "'");
            EXPECT_EQ(pages_of(info_out.output), pages);
            if (v.incremental) {
                EXPECT_NE(info_out.output.find("2023-11-14T22:13:20"), std::string::npos);
            }
            EXPECT_EQ(render_pages(dir, file, v.name, last), expected_images);
        }
    }
    if (tried == 0) GTEST_SKIP() << "no corpus files installed";
}

}  // namespace
