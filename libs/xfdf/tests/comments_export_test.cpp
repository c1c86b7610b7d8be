// Comments written as XFDF elements and as FDF annotation objects.
#include <gtest/gtest.h>

#include "xfdf_fixture.hpp"
#include "zantorel/cos/writer.hpp"
#include "zantorel/xfdf/export.hpp"
#include "zantorel/xfdf/readers.hpp"

using namespace zantorel;
using namespace zt_xfdf_test;

namespace {

// Three pages, the second without Annots. Objects from 6 on.
std::vector<std::string> commented() {
    return document_bodies(
        "", {"6 0 R 13 0 R << /Subtype /Square /Rect [0 0 1 1] >> 7 0 R 8 0 R 9 0 R", "",
             "10 0 R 11 0 R 12 0 R 17 0 R"},
        {
            // 6: a note with its pop-up (13), a rich text stream (14), an appearance
            // and a title held by reference (15).
            "<< /Subtype /Text /NM (n1) /T 15 0 R /Contents (Hello\\r\\nworld <&>) /Rect [100 200 50 80] /F 6 "
            "/C [1 0 0] /Popup 13 0 R /M (D:20240101) /Name /Comment /RC 14 0 R /AP << /N 14 0 R >> /P 3 0 R >>",
            // 7: a reply to 6; 8: a link with a name; 9: a reply to the link.
            "<< /Subtype /Text /IRT 6 0 R /RT /R /NM (r1) /Rect [0 0 10 10] >>",
            "<< /Subtype /Link /NM (lnk) /Rect [0 0 5 5] >>",
            "<< /Subtype /Text /IRT 8 0 R /Rect [0 0 10 10] >>",
            // 10: a callout; 11: a line; 12: ink with a Rect of three numbers.
            "<< /Subtype /FreeText /CL [1 2 3 4] /IT /FreeTextCallout /LE /OpenArrow /RD [1 1 1 1] "
            "/DA (/Helv 12 Tf) /Rect [0 0 100 100] >>",
            "<< /Subtype /Line /L [1 2 3 4] /LE [/OpenArrow 5] /IC [0 0 0 1] /BS << /W 2 >> /CA 0.5 "
            "/Rect [0 0 10 10] /IT /LineArrow >>",
            "<< /Subtype /Ink /InkList [[10 10 20 20 30] []] /Rect [1 2 3] /F 512 >>",
            "<< /Subtype /Popup /Rect [10 20 30 40] /Parent 6 0 R >>",
            "<< /Length 3 >>\nstream\nabc\nendstream",
            "(Ann)",
            "<< >>",
            // 17: a square with RD but no callout, and a QuadPoints highlight's coords.
            "<< /Subtype /Highlight /Rect [0 0 10 10] /RD [1 1 1 1] /QuadPoints [0 10 10 10 0 0 10 0.123456] >>",
        });
}

}  // namespace

TEST(CommentExport, XfdfElementsCarryPagesGeometryAndReplies) {
    const cos::Document doc = open_pdf(commented());
    std::string out;
    xfdf::write_xfdf_annotations(doc, out);
    EXPECT_EQ(out,
              "<text page=\"0\" rect=\"50,80,100,200\" name=\"n1\" title=\"Ann\" date=\"D:20240101\" icon=\"Comment\" "
              "flags=\"hidden,print\" color=\"#FF0000\"><contents>Hello&#13;\nworld &lt;&amp;&gt;</contents>"
              "<popup page=\"0\" rect=\"10,20,30,40\" open=\"no\"/></text>\n"
              "<square page=\"0\" rect=\"0,0,1,1\"></square>\n"
              "<text page=\"0\" rect=\"0,0,10,10\" name=\"r1\" replyType=\"R\" inreplyto=\"n1\"></text>\n"
              "<text page=\"0\" rect=\"0,0,10,10\" inreplyto=\"lnk\"></text>\n"
              "<freetext page=\"2\" rect=\"0,0,100,100\" callout=\"1,2,3,4\" fringe=\"1,1,1,1\" "
              "intent=\"FreeTextCallout\" head=\"OpenArrow\"><defaultappearance>/Helv 12 Tf</defaultappearance>"
              "</freetext>\n"
              "<line page=\"2\" rect=\"0,0,10,10\" interior-color=\"#000000\" opacity=\"0.5\" width=\"2\" "
              "start=\"1,2\" end=\"3,4\" head=\"OpenArrow\" tail=\"None\"></line>\n"
              "<ink page=\"2\"><inklist><gesture>10,10;20,20</gesture><gesture></gesture></inklist></ink>\n"
              "<highlight page=\"2\" rect=\"0,0,10,10\" coords=\"0,10,10,10,0,0,10,0.1235\"></highlight>\n");
    TempDir dir;
    EXPECT_EQ(xmllint_problems(dir, xfdf::export_xfdf(doc, {true, true}, "c.pdf")), "");
}

TEST(CommentExport, FdfAnnotationsAreSelfContained) {
    const cos::Document doc = open_pdf(commented());
    const base::ByteVec bytes = xfdf::export_fdf(doc, {true, false}, "c.pdf");
    auto fdf = cos::Document::open_without_password(base::SharedBytes(bytes));
    ASSERT_TRUE(fdf) << fdf.error().message();
    EXPECT_TRUE(fdf->xref_anomalies().empty());
    auto dict = xfdf::fdf_dictionary(*fdf);
    ASSERT_TRUE(dict);
    const cos::Array* annots = dict->get_array("Annots");
    ASSERT_NE(annots, nullptr);
    std::vector<std::string> written;
    for (const cos::Object& a : *annots) written.push_back(cos::serialize_object_text(*fdf->resolve(a)));
    ASSERT_EQ(written.size(), 8u);
    // The note: its references copied in, streams, pop-up and page gone, its page index.
    EXPECT_EQ(written[0],
              "<</Subtype /Text/NM (n1)/T (Ann)/Contents (Hello\\r\\nworld <&>)/Rect [100 200 50 80]/F 6"
              "/C [1 0 0]/M (D:20240101)/Name /Comment/Page 0>>");
    // The reply names the note's new object; the reply to the link, which is not
    // exported, names nothing.
    EXPECT_NE(written[2].find("/IRT 2 0 R"), std::string::npos) << written[2];
    EXPECT_EQ(written[3].find("/IRT"), std::string::npos) << written[3];
    EXPECT_NE(written[6].find("/Page 2"), std::string::npos) << written[6];
    EXPECT_EQ(annots->front().as_reference(), (cos::ObjectId{2, 0}));
}
