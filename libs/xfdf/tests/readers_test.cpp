// Reading data files: the XML tree and its guards, FDF and XFDF field records, the
// kinds of data files and the merged spreadsheet.
#include <gtest/gtest.h>

#include "xfdf_fixture.hpp"
#include "zantorel/xfdf/export.hpp"
#include "zantorel/xfdf/readers.hpp"
#include "zantorel/xfdf/xml_tree.hpp"

using namespace zantorel;
using namespace zt_xfdf_test;
using xfdf::FieldRecord;
using xfdf::FormDataError;

namespace {

std::string fdf_file(const std::vector<std::string>& bodies) { return pdf_text(bodies, "%FDF-1.2\n"); }

std::string records_text(const xfdf::FormDataResult<std::vector<FieldRecord>>& records) {
    if (!records) return "error: " + records.error().message();
    std::string out;
    for (const FieldRecord& r : *records) {
        out += r.name + "=";
        for (std::size_t i = 0; i < r.values.size(); ++i) out += (i ? "|" : "") + r.values[i];
        out += ";";
    }
    return out;
}

}  // namespace

TEST(XmlTree, OutsideTextIsReadWithoutEntitiesOrDocumentTypes) {
    auto tree = xfdf::read_xml_tree(
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><x:r xmlns:x=\"urn:a\" a=\"1 &amp; 2\" x:b=\"3\" c=\"&amp;#38;&#38;&lt;\">"
        "<v>one <![CDATA[<two>]]> &#13;thr\xC3\xA9" "e</v><w/></x:r>");
    ASSERT_TRUE(tree) << tree.error();
    const xfdf::XmlNode& root = tree->root();
    EXPECT_EQ(root.local_name, "r");
    EXPECT_EQ(xfdf::attribute(root, "a"), "1 & 2");
    EXPECT_EQ(xfdf::attribute(root, "c"), "&#38;&<");
    EXPECT_EQ(xfdf::attribute(root, "b"), std::nullopt);
    EXPECT_EQ(xfdf::attribute(root, "x:b"), "3");
    EXPECT_EQ(xfdf::attribute_by_local_name(root, "b"), "3");
    const xfdf::XmlNode* v = tree->first_element(root, "v");
    ASSERT_NE(v, nullptr);
    // The declared encoding is not followed: the text is UTF-8.
    EXPECT_EQ(tree->first_text(*v), "one <two> \rthr\xC3\xA9" "e");
    EXPECT_EQ(tree->first_text(*tree->first_element(root, "w")), std::nullopt);

    for (const char* refused : {
             "<!DOCTYPE r [<!ENTITY e \"boom\">]><r>&e;</r>",
             "<!DOCTYPE r SYSTEM \"http://127.0.0.1:9/x.dtd\"><r/>",
             "<r>&undeclared;</r>",
             "<r><a></r>",
             "",
         })
        EXPECT_FALSE(xfdf::read_xml_tree(refused)) << refused;
    auto doctype = xfdf::read_xml_tree("<!DOCTYPE r [<!ENTITY e \"boom\">]><r>&e;</r>");
    EXPECT_EQ(doctype.error(), "document type declarations are not allowed");
    // The node limit stops the parse.
    EXPECT_TRUE(xfdf::read_xml_tree("<r><a/>t<b/></r>", 4));
    auto many = xfdf::read_xml_tree("<r><a/>t<b/><c/></r>", 4);
    ASSERT_FALSE(many);
    EXPECT_EQ(many.error(), "the XML text holds more than 4 nodes");
    // Past libxml2's own nesting limit, within ours.
    std::string deep;
    for (int i = 0; i < 1024; ++i) deep += "<a>";
    for (int i = 0; i < 1024; ++i) deep += "</a>";
    EXPECT_TRUE(xfdf::read_form_data_xml(deep));
    // Byte order marks, white space and invalid UTF-8 before parsing.
    auto lossy = xfdf::read_form_data_xml("\xEF\xBB\xBF\xEF\xBB\xBF \n<r>a\xFF</r>");
    ASSERT_TRUE(lossy);
    EXPECT_EQ(lossy->first_text(lossy->root()), "a\xEF\xBF\xBD");
}

TEST(DataFiles, FdfFieldTrees) {
    const std::string flat = fdf_file({
        "<< /FDF << /Fields [2 0 R << /V (hidden) /Kids [<< /T (k) /V (1) >>] >> << /T (n) /V /Off >> "
        "<< /T (arr) /V [(s) 5] >> << /T (num) /V 5 >>] >> >>",
        "<< /T (a) /Kids [<< /T (b) /V (1) >> << /T (c) >>] >>",
    });
    EXPECT_EQ(records_text(xfdf::data_file_records(flat)), "a.b=1;n=Off;arr=s;num=;");
    // 40 levels of Kids: the top and 32 levels below it.
    std::vector<std::string> bodies = {"<< /FDF << /Fields [2 0 R] >> >>"};
    for (int level = 0; level < 40; ++level)
        bodies.push_back("<< /T (l) /V (" + std::to_string(level) + ")" +
                         (level < 39 ? " /Kids [" + std::to_string(level + 3) + " 0 R]" : "") + " >>");
    auto deep = xfdf::data_file_records(fdf_file(bodies));
    ASSERT_TRUE(deep);
    EXPECT_EQ(deep->size(), 33u);
    EXPECT_EQ(deep->back().values, std::vector<std::string>{"32"});
    // Kids that list their parent again, and one object listed twice, are read once.
    auto looped = xfdf::data_file_records(fdf_file({
        "<< /FDF << /Fields [2 0 R 2 0 R] >> >>",
        "<< /T (p) /V (1) /Kids [2 0 R 3 0 R 3 0 R] >>",
        "<< /T (q) /V (2) /Kids [2 0 R 3 0 R] >>",
    }));
    EXPECT_EQ(records_text(looped), "p=1;p.q=2;");
    EXPECT_EQ(records_text(xfdf::data_file_records("%FDF-1.2\n1 0 obj\n<< /Fields [] >>\nendobj\ntrailer\n<< >>\n")),
              "error: the file can't be read: syntax error at byte 0: no document catalog found");
    EXPECT_EQ(records_text(xfdf::data_file_records(fdf_file({"<< /Type /Catalog >>"}))),
              "error: " + FormDataError::not_form_data().message());
    EXPECT_EQ(records_text(xfdf::data_file_records(fdf_file({"<< /FDF << >> >>"}))), "");
}

TEST(DataFiles, XfdfFieldsAndKinds) {
    const auto xfdf_with = [](std::string_view fields) {
        return "<?xml version=\"1.0\"?><xfdf xmlns=\"http://ns.adobe.com/xfdf/\">" + std::string(fields) + "</xfdf>";
    };
    EXPECT_EQ(records_text(xfdf::data_file_records(xfdf_with(
                  "<fields><field name=\"x\"><value>1</value><value/><field name=\"y\"><value>2</value></field>"
                  "</field><field><field name=\"hidden\"><value>3</value></field></field>"
                  "<field name=\"z\"><field name=\"w\"><value>4</value></field></field></fields>"))),
              "x=1|;x.y=2;z.w=4;");
    EXPECT_EQ(records_text(xfdf::data_file_records(
                  "<p:xfdf xmlns:p=\"urn:other\"><p:fields><p:field name=\"a\"><p:value>1</p:value></p:field>"
                  "</p:fields></p:xfdf>")),
              "a=1;");
    EXPECT_EQ(records_text(xfdf::data_file_records(xfdf_with(""))), "");
    EXPECT_EQ(records_text(xfdf::data_file_records("<fields><a>1</a></fields>")),
              "error: " + FormDataError::not_form_data().message());
    const auto nested = [&](int levels) {
        std::string f;
        for (int i = 0; i < levels; ++i) f += "<field name=\"f\">";
        f += "<value>v</value>";
        for (int i = 0; i < levels; ++i) f += "</field>";
        return xfdf_with("<fields>" + f + "</fields>");
    };
    EXPECT_TRUE(xfdf::data_file_records(nested(64)));
    EXPECT_EQ(records_text(xfdf::data_file_records(nested(65))),
              "error: the file can't be read: XFDF fields nest more than 64 deep");
    std::string deep;
    for (int i = 0; i < 2000; ++i) deep += "<a>";
    EXPECT_EQ(records_text(xfdf::data_file_records(deep)),
              "error: the file can't be read: the file nests XML elements 2000 deep, past the 1024 the reader accepts");

    // A PDF form with junk before its header is read as a form within 1024 bytes.
    const std::string pdf = pdf_text(document_bodies("/AcroForm << /Fields [4 0 R 5 0 R] >>", {""},
                                                     {"<< /FT /Tx /T (t) /V (v) >>", "<< /FT /Btn /T (c) >>"}));
    EXPECT_EQ(records_text(xfdf::data_file_records(std::string(200, 'j') + pdf)), "t=v;c=Off;");
    EXPECT_EQ(records_text(xfdf::data_file_records(std::string(1100, 'j') + pdf)),
              "error: " + FormDataError::not_form_data().message());
}

TEST(DataFiles, MergedSpreadsheet) {
    const std::string csv = xfdf::merge_spreadsheet({
        {{"A", {"1,5"}}, {"B", {"x", "y"}}, {"A", {"ignored"}}},
        {{"B", {"=cmd|' /C calc'!A0"}}, {"C", {"line\rbreak"}}},
        {},
    });
    EXPECT_EQ(csv, "A,B,C\n\"1,5\",\"x, y\",\n,\"'=cmd|' /C calc'!A0\",\"line\rbreak\"\n,,\n");
    TempDir dir;
    const RunResult python =
        run("python3 -c \"import csv,sys; print(list(csv.reader(open(sys.argv[1], newline=''))))\" " +
            quoted(dir.write("m.csv", csv)));
    EXPECT_EQ(python.output,
              "[['A', 'B', 'C'], ['1,5', 'x, y', ''], ['', \"'=cmd|' /C calc'!A0\", 'line\\rbreak'], ['', '', '']]\n");
}

TEST(DataFiles, ToolExportsAndMerges) {
    TempDir dir;
    const auto form = dir.write("form.pdf", pdf_text(document_bodies(
                                                "/AcroForm << /Fields [4 0 R] >>", {"6 0 R"},
                                                {"<< /FT /Tx /T (t) /V (v) >>", "<< >>",
                                                 "<< /Subtype /Text /Rect [1 2 3 4] /NM (c1) /Contents (hi) >>"})));
    const std::string tool = ZT_ZTXFDF;
    for (const char* format : {"xfdf", "fdf", "xml", "csv", "txt"}) {
        const auto out = dir.path / (std::string("out.") + format);
        const RunResult r = run(tool + " export " + quoted(form) + " " + format + " --comments " + quoted(out));
        ASSERT_EQ(r.status, 0) << format << r.output;
        if (std::string_view(format) == "xfdf" || std::string_view(format) == "xml") {
            EXPECT_EQ(run("xmllint --noout " + quoted(out)).status, 0) << format;
        }
    }
    std::ifstream in(dir.path / "out.xfdf");
    const std::string xfdf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(xfdf.find("<text page=\"0\" rect=\"1,2,3,4\" name=\"c1\"><contents>hi</contents></text>"),
              std::string::npos)
        << xfdf;
    EXPECT_NE(xfdf.find("<f href=\"form.pdf\"/>"), std::string::npos);
    const auto merged = dir.path / "merged.csv";
    RunResult r = run(tool + " merge " + quoted(merged) + " " + quoted(dir.path / "out.xfdf") + " " +
                      quoted(dir.path / "out.fdf") + " " + quoted(form));
    ASSERT_EQ(r.status, 0) << r.output;
    std::ifstream m(merged);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(m)), std::istreambuf_iterator<char>()), "t\nv\nv\nv\n");
    r = run(tool + " merge " + quoted(merged) + " " + quoted(dir.path / "out.xfdf") + " " +
            quoted(dir.path / "out.csv"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "ztxfdf: out.csv: " + FormDataError::not_form_data().message() + "\n");
    // The XFDF imported into a copy without the comment and the value.
    const auto blank = dir.write("blank.pdf", pdf_text(document_bodies("/AcroForm << /Fields [4 0 R] >>", {""},
                                                                       {"<< /FT /Tx /T (t) >>"})));
    const auto imported = dir.path / "imported.pdf";
    r = run(tool + " import " + quoted(blank) + " " + quoted(dir.path / "out.xfdf") + " " + quoted(imported));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "annotations 1\nfields 1\n");
    r = run("qpdf --check " + quoted(imported));
    EXPECT_EQ(r.status, 0) << r.output;
    r = run("qpdf --json=1 --json-key=objects " + quoted(imported));
    EXPECT_NE(r.output.find("\"/NM\": \"c1\""), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("\"/V\": \"v\""), std::string::npos) << r.output;
    r = run(tool + " import " + quoted(blank) + " " + quoted(dir.path / "out.txt") + " " + quoted(imported));
    EXPECT_EQ(r.status, 0) << r.output;
    r = run(tool + " import " + quoted(blank) + " " + quoted(dir.write("nobody.csv", "nobody\nx\n")) + " " +
            quoted(dir.path / "never.pdf"));
    EXPECT_EQ(r.output, "ztxfdf: " + FormDataError::nothing_matches().message() + "\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path / "never.pdf"));
    r = run(tool + " export " + quoted(form) + " xdp " + quoted(dir.path / "x.xdp"));
    EXPECT_EQ(r.output, "ztxfdf: " + std::string(xfdf::kXdpRefusal) + "\n");
}
