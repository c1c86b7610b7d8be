// Field values and comments written as XFDF, FDF, flat XML, CSV and text, checked
// byte for byte where the layout is fixed and by outside readers: xmllint, pdftk
// filling a blank copy of the form, Python's csv and xml.etree.
#include <gtest/gtest.h>

#include "xfdf_fixture.hpp"
#include "zantorel/xfdf/export.hpp"
#include "zantorel/xfdf/import.hpp"
#include "zantorel/xfdf/readers.hpp"

using namespace zantorel;
using namespace zt_xfdf_test;

namespace {

constexpr std::string_view kCheckAppearance = "<< /Length 0 >>\nstream\n\nendstream";

// A form of one page: a text field, a tree a.b / a.c, a check box, a multi-select
// list box, a push button and an unset check box. `filled` gives the fields values.
std::vector<std::string> form(bool filled) {
    const auto v = [&](std::string_view value) { return filled ? " /V " + std::string(value) : std::string(); };
    const std::string widget = " /Subtype /Widget /P 3 0 R /DA (/Helv 10 Tf 0 g) /Rect [";
    return document_bodies(
        "/AcroForm << /Fields [4 0 R 5 0 R 8 0 R 9 0 R 10 0 R 11 0 R] /DA (/Helv 10 Tf 0 g) "
        "/DR << /Font << /Helv 13 0 R >> >> >>",
        {"4 0 R 6 0 R 7 0 R 8 0 R 9 0 R 10 0 R 11 0 R"},
        {
            "<< /FT /Tx /T (name)" + v("(Jane)") + widget + "10 700 200 720] >>",
            "<< /T (a) /Kids [6 0 R 7 0 R] >>",
            "<< /FT /Tx /Parent 5 0 R /T (b)" + v("(1)") + widget + "10 670 200 690] >>",
            "<< /FT /Tx /Parent 5 0 R /T (c)" + v("(x,y\"z)") + widget + "10 640 200 660] >>",
            "<< /FT /Btn /T (agree)" + v("/Yes") + " /AS " + (filled ? "/Yes" : "/Off") + widget +
                "10 610 30 630] /AP << /N << /Yes 12 0 R /Off 12 0 R >> >> >>",
            "<< /FT /Ch /T (pick) /Ff 2097152 /Opt [(x) (y) (z)]" + v("[(x) (y)]") + widget + "10 520 200 600] >>",
            "<< /FT /Btn /Ff 65536 /T (go)" + widget + "220 700 260 720] >>",
            "<< /FT /Btn /T (off) /AS /Off" + widget + "40 610 60 630] /AP << /N << /On 12 0 R /Off 12 0 R >> >> >>",
            std::string(kCheckAppearance),
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        });
}

// What pdftk reads back from a form: "name=value" per field, in its order.
std::string pdftk_values(const TempDir& dir, const std::filesystem::path& pdf) {
    const RunResult r = run("pdftk " + quoted(pdf) + " dump_data_fields_utf8");
    EXPECT_EQ(r.status, 0) << r.output;
    std::string out;
    std::string name;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("FieldName: ")) name = line.substr(11);
        if (line.starts_with("FieldValue: ")) out += name + "=" + line.substr(12) + "\n";
    }
    (void)dir;
    return out;
}

}  // namespace

TEST(FieldExport, XfdfWritesTheFieldTree) {
    const cos::Document doc = open_pdf(form(true));
    const std::string xfdf = xfdf::export_xfdf(doc, {false, true}, "form & co.pdf");
    EXPECT_EQ(xfdf,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<xfdf xmlns=\"http://ns.adobe.com/xfdf/\" xml:space=\"preserve\">\n"
              "<fields>\n"
              "<field name=\"name\"><value>Jane</value></field>\n"
              "<field name=\"a\"><field name=\"b\"><value>1</value></field>\n"
              "<field name=\"c\"><value>x,y&quot;z</value></field>\n"
              "</field>\n"
              "<field name=\"agree\"><value>Yes</value></field>\n"
              "<field name=\"pick\"><value>x</value><value>y</value></field>\n"
              "<field name=\"off\"><value>Off</value></field>\n"
              "</fields>\n"
              "<f href=\"form &amp; co.pdf\"/>\n"
              "</xfdf>\n");
    EXPECT_EQ(xfdf::kXmlDeclaration.size() + xfdf::kXfdfRoot.size(), 101u);
    EXPECT_EQ(xfdf::kXmlDeclaration.size() + xfdf::kFlatRoot.size(), 98u);
    TempDir dir;
    EXPECT_EQ(xmllint_problems(dir, xfdf), "");
    // A value that is also a parent keeps its values before its children; empty name
    // parts are kept.
    const cos::Document tree = open_pdf(document_bodies(
        "/AcroForm << /Fields [4 0 R 5 0 R 6 0 R] >>", {""},
        {"<< /FT /Tx /T (p) /V (top) >>", "<< /T (p) /Kids [7 0 R] >>", "<< /FT /Tx /T (x..y) /V (z) >>",
         "<< /FT /Tx /Parent 5 0 R /T (q) /V (low) >>"}));
    const std::string nested = xfdf::export_xfdf(tree, {false, true}, "");
    EXPECT_NE(nested.find("<field name=\"p\"><value>top</value><field name=\"q\"><value>low</value></field>\n"
                          "</field>\n"),
              std::string::npos)
        << nested;
    EXPECT_NE(nested.find("<field name=\"x\"><field name=\"\"><field name=\"y\"><value>z</value></field>\n"
                          "</field>\n</field>\n"),
              std::string::npos)
        << nested;
}

TEST(FieldExport, PdftkFillsABlankFormFromOurXfdfAndFdf) {
    TempDir dir;
    const cos::Document doc = open_pdf(form(true));
    const auto blank = dir.write("blank.pdf", pdf_text(form(false)));
    dir.write("filled.pdf", pdf_text(form(true)));
    const std::string expected = "name=Jane\na.b=1\na.c=x,y\"z\nagree=Yes\npick=x\npick=y\noff=Off\n";
    const std::string xfdf = xfdf::export_xfdf(doc, {false, true}, "filled.pdf");
    const base::ByteVec fdf = xfdf::export_fdf(doc, {false, true}, "filled.pdf");
    const auto xfdf_file = dir.write("data.xfdf", xfdf);
    const auto fdf_file = dir.write("data.fdf", base::as_chars(base::ByteView(fdf)));
    for (const auto& data : {xfdf_file, fdf_file}) {
        const auto out = dir.path / ("out-" + data.extension().string().substr(1) + ".pdf");
        const RunResult fill = run("pdftk " + quoted(blank) + " fill_form " + quoted(data) + " output " + quoted(out));
        ASSERT_EQ(fill.status, 0) << fill.output;
        EXPECT_EQ(pdftk_values(dir, out), expected) << data;
    }
    // pdftk's own FDF of the filled form reads back as the same records as ours (pdftk
    // writes unset boxes as an empty name and multiple selections as an empty text).
    const auto pdftk_fdf = dir.path / "pdftk.fdf";
    ASSERT_EQ(run("pdftk " + quoted(dir.path / "filled.pdf") + " generate_fdf output " + quoted(pdftk_fdf)).status, 0);
    std::ifstream in(pdftk_fdf, std::ios::binary);
    const std::string theirs((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // ... and fills the blank form when imported.
    {
        auto bytes = base::SharedBytes::copy_of(std::string_view(pdf_text(form(false))));
        auto blank_doc = cos::Document::open_without_password(bytes);
        ASSERT_TRUE(blank_doc);
        const auto summary = xfdf::import_form_data(*blank_doc, theirs);
        ASSERT_TRUE(summary) << summary.error().message();
        const auto fields = forms::read_form_fields(*blank_doc);
        EXPECT_EQ(fields[0].value, std::vector<std::string>{"Jane"});
        EXPECT_EQ(fields[1].value, std::vector<std::string>{"1"});
        EXPECT_EQ(fields[3].value, std::vector<std::string>{"Yes"});
    }
    auto their_records = xfdf::data_file_records(theirs);
    auto our_records = xfdf::data_file_records(base::as_chars(base::ByteView(fdf)));
    ASSERT_TRUE(their_records && our_records);
    for (const xfdf::FieldRecord& ours : *our_records) {
        const auto found = std::find_if(their_records->begin(), their_records->end(),
                                        [&](const xfdf::FieldRecord& r) { return r.name == ours.name; });
        ASSERT_NE(found, their_records->end()) << ours.name << theirs;
        if (ours.name != "off" && ours.name != "pick") {
            EXPECT_EQ(found->values, ours.values) << ours.name << theirs;
        }
    }
}

TEST(FieldExport, FdfLayout) {
    const cos::Document doc = open_pdf(form(true));
    const auto text = [](const base::ByteVec& bytes) { return std::string(base::as_chars(base::ByteView(bytes))); };
    const std::string bare = text(xfdf::export_fdf(doc, {false, false}, "form.pdf"));
    EXPECT_EQ(bare,
              "%FDF-1.2\n%\xE2\xE3\xCF\xD3\n"
              "1 0 obj\n<< /FDF << /F (form.pdf) >> >>\nendobj\n"
              "xref\n0 2\n0000000000 65535 f \n0000000015 00000 n \n"
              "trailer\n<< /Root 1 0 R >>\nstartxref\n61\n%%EOF\n");
    const std::string fields = text(xfdf::export_fdf(doc, {false, true}, "Gr\xC3\xB6\xC3\x9F" "e.pdf"));
    EXPECT_NE(fields.find("/Fields [<< /T (name) /V (Jane) >> << /T (a.b) /V (1) >> "
                          "<< /T (a.c) /V (x,y\"z) >> << /T (agree) /V /Yes >> << /T (pick) /V [(x) (y)] >> "
                          "<< /T (off) /V /Off >> ] /F <"),
              std::string::npos)
        << fields;
    const std::string none = text(xfdf::export_fdf(open_pdf(document_bodies("", {""}, {})), {true, true}, ""));
    EXPECT_NE(none.find("<< /FDF << /Fields [] /Annots [] /F () >> >>"), std::string::npos) << none;
    EXPECT_NE(none.find("xref\n0 2\n"), std::string::npos);
}

TEST(FieldExport, FlatFormatsReadBackByPython) {
    TempDir dir;
    const cos::Document doc = open_pdf(form(true));
    const std::string xml = xfdf::export_fields_xml(doc, xfdf::FormDataFormat::Xml);
    EXPECT_EQ(xml,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<fields xmlns:xfdf=\"http://ns.adobe.com/xfdf-transition/\">\n"
              "<name>Jane</name>\n<a.b>1</a.b>\n<a.c>x,y&quot;z</a.c>\n<agree>Yes</agree>\n<pick>x, y</pick>\n"
              "<off>Off</off>\n</fields>\n");
    EXPECT_EQ(xmllint_problems(dir, xml), "");
    const std::string csv = xfdf::export_fields_xml(doc, xfdf::FormDataFormat::Csv);
    EXPECT_EQ(csv, "name,a.b,a.c,agree,pick,off\nJane,1,\"x,y\"\"z\",Yes,\"x, y\",Off\n");
    const std::string txt = xfdf::export_fields_xml(doc, xfdf::FormDataFormat::Txt);
    EXPECT_EQ(txt, "name\ta.b\ta.c\tagree\tpick\toff\nJane\t1\tx,y\"z\tYes\tx, y\tOff\n");
    const auto csv_file = dir.write("data.csv", csv);
    const RunResult python = run("python3 -c \"import csv,sys; rows=list(csv.reader(open(sys.argv[1], newline='')));"
                           "print(dict(zip(*rows))['a.c'])\" " +
                           quoted(csv_file));
    EXPECT_EQ(python.output, "x,y\"z\n");
    // Field names that are no XML names keep theirs in xfdf:original.
    const cos::Document odd = open_pdf(document_bodies(
        "/AcroForm << /Fields [4 0 R 5 0 R] >>", {""},
        {"<< /FT /Tx /T (1st name) /V (a\\rb\\001) >>", "<< /FT /Tx /T <FEFF007800B2> /V (q) >>"}));
    const std::string odd_xml = xfdf::export_fields_xml(odd, xfdf::FormDataFormat::Xml);
    EXPECT_NE(odd_xml.find("<_1st_name xfdf:original=\"1st name\">a&#13;b</_1st_name>\n"), std::string::npos)
        << odd_xml;
    EXPECT_EQ(xmllint_problems(dir, odd_xml), "");
    const RunResult tree = run("python3 -c \"import xml.etree.ElementTree as E,sys; r=E.parse(sys.argv[1]).getroot();"
                         "print([(c.tag, c.get('{http://ns.adobe.com/xfdf-transition/}original'), c.text) for c in r])\" " +
                         quoted(dir.write("odd.xml", odd_xml)));
    EXPECT_EQ(tree.output, "[('_1st_name', '1st name', 'a\\rb'), ('x_', 'x\xC2\xB2', 'q')]\n") << tree.output;
    // No fields at all.
    const cos::Document empty = open_pdf(document_bodies("", {""}, {}));
    EXPECT_EQ(xfdf::export_fields_xml(empty, xfdf::FormDataFormat::Csv), "\n\n");
    EXPECT_EQ(xfdf::export_fields_xml(empty, xfdf::FormDataFormat::Xdp),
              std::string(xfdf::kXmlDeclaration) + std::string(xfdf::kFlatRoot) + "</fields>\n");
    EXPECT_NE(xfdf::export_xfdf(empty, {false, true}, "").find("<fields>\n</fields>\n"), std::string::npos);
}
