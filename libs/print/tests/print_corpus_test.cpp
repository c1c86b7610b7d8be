// Print-ready PDFs of real documents checked with outside tools: qpdf, pdfinfo,
// pdftoppm and ImageMagick's compare; and the print back end's reader checked against
// pdfinfo on those files and on their other forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "print_fixture.hpp"
#include "tavrin/print/sheets/reader.hpp"
#include "zantorel/content/page.hpp"
#include "zantorel/cos/save.hpp"
#include "zantorel/organize/labels.hpp"

namespace print_test {
namespace {

const std::string kXyGuide = "/usr/share/doc/texlive-doc/generic/xypic/xyguide.pdf";
const std::string kCheckBox = kDocs + "pdfmanagement-testphase/l3pdffield-checkbox.pdf";
constexpr std::pair<double, double> kA4Paper{595.276, 841.89};

std::string shell_quoted(const std::string& path) { return "'" + path + "'"; }

// Writes the print-ready PDF of the file for the options.
std::string ready_file(const Document& doc, const print::PrintOptions& options, const std::string& out) {
    auto bytes = print::build_print_document(doc, options);
    EXPECT_TRUE(bytes) << bytes.error().message();
    if (bytes) (void)base::write_file_atomic(out, *bytes);
    return out;
}

std::uint64_t qpdf_pages(const std::string& path) {
    const RunResult r = run("qpdf --show-npages " + shell_quoted(path));
    return r.ok() ? std::stoull(r.output) : 0;
}

// A page as pdfinfo -box sees it.
struct InfoPage {
    double media[4] = {};
    double crop[4] = {};
    int rotation = 0;
};

std::vector<InfoPage> pdfinfo_pages(const std::string& path) {
    const RunResult r = run("pdfinfo -f 1 -l 100000 -box " + shell_quoted(path));
    EXPECT_TRUE(r.ok()) << r.output;
    std::map<int, InfoPage> pages;
    std::size_t start = 0;
    while (start < r.output.size()) {
        const std::size_t end = std::min(r.output.find('\n', start), r.output.size());
        const std::string line = r.output.substr(start, end - start);
        start = end + 1;
        int n = 0;
        char what[16] = {};
        double v[4];
        if (std::sscanf(line.c_str(), "Page %d %15s %lf %lf %lf %lf", &n, what, &v[0], &v[1], &v[2], &v[3]) == 6) {
            if (std::string(what) == "MediaBox:") std::copy(v, v + 4, pages[n].media);
            if (std::string(what) == "CropBox:") std::copy(v, v + 4, pages[n].crop);
        } else if (std::sscanf(line.c_str(), "Page %d rot: %lf", &n, &v[0]) == 2) {
            pages[n].rotation = static_cast<int>(v[0]);
        }
    }
    std::vector<InfoPage> out;
    for (const auto& [n, page] : pages) out.push_back(page);
    return out;
}

// qpdf --check is clean, the file has the planned sheets and pdfinfo gives each
// sheet's planned media box.
void expect_planned_file(const Document& source, const print::PrintOptions& options, const std::string& file,
                         std::uint64_t expected_sheets) {
    expect_qpdf_clean(file);
    EXPECT_EQ(qpdf_pages(file), expected_sheets) << file;
    std::vector<content::Size> sizes;
    for (const auto& page : content::list_pages(source)) sizes.push_back(content::page_display_size(page.dict, source));
    const auto plan = print::plan_print_sheets(sizes, options);
    ASSERT_TRUE(plan);
    const auto info = pdfinfo_pages(file);
    ASSERT_EQ(info.size(), plan->size());
    for (std::size_t i = 0; i < info.size(); ++i) {
        EXPECT_NEAR(info[i].media[2], (*plan)[i].width, 0.01) << file << " sheet " << i + 1;
        EXPECT_NEAR(info[i].media[3], (*plan)[i].height, 0.01) << file << " sheet " << i + 1;
    }
}

enum class Renderer : std::uint8_t { Poppler, MuPdf };

// Page `page` (from 1) of the file drawn at 72 dpi into `png`.
void render(const std::string& file, std::uint64_t page, const std::string& png, Renderer renderer,
            const std::string& flags) {
    const std::string p = std::to_string(page);
    const RunResult r =
        renderer == Renderer::Poppler
            ? run("pdftoppm -r 72 -png -singlefile -f " + p + " -l " + p + " " + flags + " " + shell_quoted(file) +
                  " " + shell_quoted(png.substr(0, png.size() - 4)))
            : run("mutool draw -q -r 72 -o " + shell_quoted(png) + " " + flags + " " + shell_quoted(file) + " " + p);
    EXPECT_TRUE(r.ok()) << r.output;
}

// The sheets of `ours` whose pixels differ by more than 2 % from the source pages
// given (from 1, one for each sheet in order); `source_flags` go to the renderer for
// the source.
std::vector<std::string> differing_pages(const std::string& ours, const std::string& source,
                                         const std::vector<std::uint64_t>& source_pages, Renderer renderer,
                                         const std::string& source_flags, const TempDir& dir) {
    std::vector<std::string> differing;
    for (std::size_t i = 0; i < source_pages.size(); ++i) {
        const std::string a = file_in(dir, "ours.png"), b = file_in(dir, "source.png");
        render(ours, i + 1, a, renderer, "");
        render(source, source_pages[i], b, renderer, source_flags);
        const RunResult r = run("compare -metric AE -fuzz 2% " + shell_quoted(a) + " " + shell_quoted(b) + " null:");
        if (r.output != "0") differing.push_back("sheet " + std::to_string(i + 1) + ": " + r.output);
    }
    return differing;
}

std::vector<std::uint64_t> one_to(std::uint64_t n) {
    std::vector<std::uint64_t> out;
    for (std::uint64_t i = 1; i <= n; ++i) out.push_back(i);
    return out;
}

print::SheetLayout actual() { return print::SheetLayout{print::SizeLayout{print::Scaling::ActualSize}}; }

std::vector<std::uint64_t> all_pages(const Document& doc) {
    std::vector<std::uint64_t> out;
    for (std::uint64_t i = 0; i < content::list_pages(doc).size(); ++i) out.push_back(i);
    return out;
}

TEST(PrintCorpusTest, PlannedSheetCounts) {
    if (auto missing = missing_inputs({kXyGuide, kMicrotype}, {"qpdf", "pdfinfo"})) GTEST_SKIP() << *missing;
    const TempDir dir;
    const Document xy = open_file(kXyGuide);
    const Document microtype = open_file(kMicrotype);
    print::PosterLayout poster;
    poster.tile_percent = 200;
    poster.overlap = 20;
    poster.cut_marks = true;
    struct Case {
        const Document* doc;
        print::PrintOptions options;
        std::uint64_t sheets;
    };
    const std::vector<Case> cases = {
        {&xy, print_options({0, 1, 2, 3, 4, 5, 6}, print::pages_per_sheet_layout(4)), 2},
        {&xy, print_options(all_pages(xy), print::pages_per_sheet_layout(16)), 1},
        {&xy, print_options({0, 1, 2, 3, 4, 5, 6, 7}, print::SheetLayout{print::BookletLayout{}}), 4},
        {&xy, print_options({0}, print::SheetLayout{print::BookletLayout{}}), 2},
        {&microtype, print_options({0}, print::SheetLayout{poster}, kA4Paper), 9},
        {&microtype, print_options({0, 1, 2, 3, 4, 5, 6}, print::pages_per_sheet_layout(6), {612, 792}), 2},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string file = ready_file(*cases[i].doc, cases[i].options, file_in(dir, std::to_string(i) + ".pdf"));
        expect_planned_file(*cases[i].doc, cases[i].options, file, cases[i].sheets);
    }
}

TEST(PrintCorpusTest, PagesChosenByLabel) {
    if (auto missing = missing_inputs({kXyGuide}, {"qpdf", "pdfinfo"})) GTEST_SKIP() << *missing;
    const TempDir dir;
    // The first five pages of a document, labelled i, ii, 1, 2, 3.
    Document doc = open_file(kXyGuide);
    ASSERT_TRUE(organize::set_page_labels(doc, 0, 1, organize::LabelStyle::LowerRoman, "", 1));
    ASSERT_TRUE(organize::set_page_labels(doc, 2, 15, organize::LabelStyle::Decimal, "", 1));
    const auto labels = organize::page_label_texts(doc);
    ASSERT_TRUE(labels);
    ASSERT_EQ(std::vector<std::string>(labels->begin(), labels->begin() + 5),
              (std::vector<std::string>{"i", "ii", "1", "2", "3"}));
    auto pages = print::parse_page_range(labels->size(), "ii-2", *labels, print::PageSubset::All, false);
    ASSERT_TRUE(pages);
    EXPECT_EQ(*pages, (std::vector<std::uint64_t>{1, 2, 3}));
    const auto options = print_options(*pages, actual());
    expect_planned_file(doc, options, ready_file(doc, options, file_in(dir, "labels.pdf")), 3);
}

TEST(PrintCorpusTest, ActualSizeOnThePagesPaperPrintsThePage) {
    if (auto missing = missing_inputs({kXyGuide, kMicrotype, kCheckBox}, {"qpdf", "pdftoppm", "compare"}))
        GTEST_SKIP() << *missing;
    const TempDir dir;
    // Letter pages.
    const Document xy = open_file(kXyGuide);
    const std::string xy_file = ready_file(xy, print_options({0, 1, 2, 3, 4, 5}, actual()), file_in(dir, "xy.pdf"));
    EXPECT_EQ(differing_pages(xy_file, kXyGuide, one_to(6), Renderer::Poppler, "", dir), std::vector<std::string>{});

    // A page turned by /Rotate: its sheet is the turned size.
    const std::string rotated = file_in(dir, "rotated.pdf");
    ASSERT_TRUE(run("qpdf --rotate=90:1 --pages " + kXyGuide + " 1 -- --empty " + rotated).ok());
    const std::string rotated_file =
        ready_file(open_file(rotated), print_options({0}, actual(), {792, 612}), file_in(dir, "rotated-ready.pdf"));
    expect_qpdf_clean(rotated_file);
    EXPECT_EQ(differing_pages(rotated_file, rotated, {1}, Renderer::Poppler, "", dir), std::vector<std::string>{});

    // An AES-256 copy, opened with its password: the print-ready PDF is not encrypted.
    const std::string encrypted = file_in(dir, "encrypted.pdf");
    ASSERT_TRUE(run("qpdf --encrypt user owner 256 -- " + kCheckBox + " " + encrypted).ok());
    const Document protected_doc = open_file(encrypted, "user");
    const std::string decrypted =
        ready_file(protected_doc, print_options(all_pages(protected_doc), actual(), kA4Paper), file_in(dir, "dec.pdf"));
    expect_qpdf_clean(decrypted);
    EXPECT_NE(run("qpdf --show-encryption " + decrypted).output.find("File is not encrypted"), std::string::npos);
    EXPECT_EQ(differing_pages(decrypted, encrypted, one_to(all_pages(protected_doc).size()), Renderer::Poppler,
                              "-upw user", dir),
              std::vector<std::string>{});

    // Layers the document turns off stay off (pages 3 and 16 draw in such layers). Its
    // annotations do not print (the logo is a widget without flags, the rest links), so
    // the source is drawn without them.
    const Document microtype = open_file(kMicrotype);
    const std::string layers =
        ready_file(microtype, print_options({0, 2, 15}, actual(), kA4Paper), file_in(dir, "layers.pdf"));
    expect_qpdf_clean(layers);
    EXPECT_EQ(differing_pages(layers, kMicrotype, {1, 3, 16}, Renderer::Poppler, "-hide-annotations", dir),
              std::vector<std::string>{});
}

TEST(PrintCorpusTest, CheckBoxesPrintTheirState) {
    if (auto missing = missing_inputs({kCheckBox}, {"qpdf", "mutool", "compare"})) GTEST_SKIP() << *missing;
    const TempDir dir;
    // The document's check box does not print (/F 0); a copy whose box prints shows
    // the appearance of its /AS state, as MuPDF draws it (poppler leaves an Off state out).
    Document doc = open_file(kCheckBox);
    for (std::uint32_t n : doc.object_numbers()) {
        const cos::ObjectRef o = doc.get_object(n);
        const Dictionary* d = o->as_dictionary();
        if (!d || d->get_name("Subtype") != "Widget") continue;
        Dictionary widget = *d;
        widget.set("F", Object::from_i64(4));
        doc.set_object(n, doc.generation(n), Object::from_dictionary(std::move(widget)));
    }
    const std::string source = save(doc, file_in(dir, "printing-box.pdf"));
    const Document printing = open_file(source);
    const std::string ready =
        ready_file(printing, print_options(all_pages(printing), actual(), kA4Paper), file_in(dir, "ready.pdf"));
    expect_qpdf_clean(ready);
    const RunResult qdf = run("qpdf --qdf --object-streams=disable " + ready + " -");
    EXPECT_NE(qdf.output.find("/ZTPrA0 Do Q"), std::string::npos);
    EXPECT_EQ(differing_pages(ready, source, one_to(all_pages(printing).size()), Renderer::MuPdf, "", dir),
              std::vector<std::string>{});
}

void expect_reader_agrees(const std::string& file);

TEST(PrintCorpusTest, HandMadeFilesPassQpdf) {
    if (auto missing = missing_inputs({}, {"qpdf", "pdfinfo"})) GTEST_SKIP() << *missing;
    const TempDir dir;
    // A cropped, turned page whose annotations mostly do not print: one without /F, a
    // hidden one, one with a five-number /Rect, and one that prints.
    const std::string ap = "/AP << /N 40 0 R >> ";
    Document doc = pages_doc(
        2,
        {"/CropBox [50 50 300 400] /Rotate 270 /Contents 20 0 R /Annots [<< /Subtype /Widget /Rect [60 60 90 90] " +
             ap + ">> << /Subtype /Widget /F 6 /Rect [60 60 90 90] " + ap +
             ">> << /Subtype /Square /F 4 /Rect [60 60 90 90 1] " + ap + ">> << /Subtype /Widget /F 4 /Rect [100 100 "
             "150 120] " + ap + ">>]",
         "/Contents 20 0 R"});
    set_stream(doc, 20, "<< >>", "0 0 1 rg 60 60 200 300 re f");
    set_stream(doc, 40, "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] >>", "1 0 0 rg 0 0 10 10 re f");
    const std::vector<print::PrintOptions> cases = {
        print_options({0, 1}, actual()),
        print_options({0, 1, 0}, print::pages_per_sheet_layout(4), {612, 792},
                      print::CommentsAndForms::DocumentAndMarkups),
        print_options({1, 0}, print::SheetLayout{print::BookletLayout{}}),
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string file = ready_file(doc, cases[i], file_in(dir, "hand" + std::to_string(i) + ".pdf"));
        expect_qpdf_clean(file);
        expect_reader_agrees(file);
        const std::string qdf = run("qpdf --qdf --object-streams=disable " + file + " -").output;
        EXPECT_NE(qdf.find("/ZTPrA0 Do Q"), std::string::npos) << i;
        EXPECT_EQ(qdf.find("ZTPrA1"), std::string::npos) << i;
    }
}

// A page box wider than any integer: the print-ready file and a full save keep its
// numbers reals, so that qpdf reads the page instead of failing on an integer overflow.
TEST(PrintCorpusTest, NumbersBeyondTheIntegerRangeStayReals) {
    if (auto missing = missing_inputs({}, {"qpdf"})) GTEST_SKIP() << *missing;
    const TempDir dir;
    Document doc = make_doc({{10, "<< /Type /Page /Parent 1 0 R /MediaBox [0 0 100000000000000000000.0 5.0] "
                                  "/Contents 20 0 R >>"},
                             {1, "<< /Type /Pages /Kids [10 0 R] /Count 1 >>"}});
    set_stream(doc, 20, "<< >>", "0 0 1 rg 0 0 10 5 re f");
    const std::string ready = ready_file(doc, print_options({0}, actual()), file_in(dir, "ready.pdf"));
    expect_qpdf_clean(ready);
    EXPECT_EQ(qpdf_pages(ready), 1u);
    const auto full = cos::write_full(doc, {});
    ASSERT_TRUE(full) << full.error().message();
    const std::string saved = file_in(dir, "full.pdf");
    ASSERT_TRUE(base::write_file_atomic(saved, *full));
    expect_qpdf_clean(saved);
    EXPECT_EQ(qpdf_pages(saved), 1u);
}

// The reader's sheets against pdfinfo's pages: the crop box (cut to the media box)
// and the rotation.
void expect_reader_agrees(const std::string& file) {
    auto bytes = base::read_file(file);
    ASSERT_TRUE(bytes) << file;
    const auto ready = tavrin::print::read_print_ready_pdf(base::SharedBytes(std::move(*bytes)));
    ASSERT_TRUE(ready) << file << ": " << ready.error();
    const auto info = pdfinfo_pages(file);
    ASSERT_EQ(ready->pages.size(), info.size()) << file;
    for (std::size_t i = 0; i < info.size(); ++i) {
        const auto& box = ready->pages[i].box;
        EXPECT_NEAR(box.x0, info[i].crop[0], 0.006) << file << " page " << i + 1;
        EXPECT_NEAR(box.y0, info[i].crop[1], 0.006) << file << " page " << i + 1;
        EXPECT_NEAR(box.x1, info[i].crop[2], 0.006) << file << " page " << i + 1;
        EXPECT_NEAR(box.y1, info[i].crop[3], 0.006) << file << " page " << i + 1;
        EXPECT_EQ(static_cast<int>(ready->pages[i].rotation), info[i].rotation) << file << " page " << i + 1;
    }
}

// A table section appended to a file whose newest section is a cross-reference
// stream; its /XRefStm and /Prev point at that stream.
std::string hybrid_of(const std::string& file, const std::string& out) {
    auto bytes = base::read_file(file);
    EXPECT_TRUE(bytes);
    const Document doc = open_file(file);
    const std::uint64_t stream_at = doc.xref_sections().front().offset;
    EXPECT_TRUE(doc.xref_sections().front().is_stream);
    std::string text(bytes->begin(), bytes->end());
    const std::size_t table_at = text.size();
    text += "xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size " +
            cos::serialize_object_text(*doc.trailer().get("Size")) + " /Root " + doc.catalog_id()->to_string() +
            " /XRefStm " + std::to_string(stream_at) + " /Prev " + std::to_string(stream_at) + " >>\nstartxref\n" +
            std::to_string(table_at) + "\n%%EOF\n";
    (void)base::write_file_atomic(out, base::as_bytes(text));
    return out;
}

TEST(PrintCorpusTest, TheReaderAgreesWithPdfinfo) {
    if (auto missing = missing_inputs({kXyGuide, kMicrotype}, {"qpdf", "pdfinfo"})) GTEST_SKIP() << *missing;
    const TempDir dir;
    const Document xy = open_file(kXyGuide);
    const Document microtype = open_file(kMicrotype);
    print::PosterLayout poster;
    poster.tile_percent = 150;
    const std::vector<std::string> outputs = {
        ready_file(xy, print_options(all_pages(xy), print::pages_per_sheet_layout(4)), file_in(dir, "a.pdf")),
        ready_file(xy, print_options({0, 1, 2}, print::SheetLayout{print::BookletLayout{}}), file_in(dir, "b.pdf")),
        ready_file(microtype, print_options({0, 1}, print::SheetLayout{poster}, {612, 792}), file_in(dir, "c.pdf")),
        ready_file(microtype, print_options({0, 1, 2}, actual(), kA4Paper), file_in(dir, "d.pdf")),
    };
    for (const std::string& file : outputs) {
        expect_reader_agrees(file);
        for (const std::string form : {"generate", "disable"}) {
            const std::string other = file + "." + form + ".pdf";
            ASSERT_TRUE(run("qpdf --object-streams=" + form + " " + file + " " + other).ok());
            expect_reader_agrees(other);
        }
        // Sheets turned and cut by another tool.
        const std::string turned = file + ".turned.pdf";
        ASSERT_TRUE(run("qpdf --rotate=+90:1 --rotate=-90:2-z " + file + " " + turned).ok());
        expect_reader_agrees(turned);
    }
    const std::string hybrid = hybrid_of(outputs[0] + ".generate.pdf", file_in(dir, "hybrid.pdf"));
    expect_qpdf_clean(hybrid);
    expect_reader_agrees(hybrid);
    auto bytes = base::read_file(hybrid);
    const auto ready = tavrin::print::read_print_ready_pdf(base::SharedBytes(std::move(*bytes)));
    ASSERT_TRUE(ready);
    EXPECT_FALSE(ready->newest_is_stream);
}

}  // namespace
}  // namespace print_test
