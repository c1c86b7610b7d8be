#include <gtest/gtest.h>

#include <algorithm>

#include "a11y_fixture.hpp"
#include "zantorel/preflight/claims.hpp"
#include "zantorel/preflight/convert.hpp"
#include "zantorel/preflight/icc.hpp"

namespace zantorel::preflight {
namespace {

using a11y::testing::decoded;
using a11y::testing::document_of;
using a11y::testing::Obj;
using a11y::testing::pages_document;
using a11y::testing::stream;
using a11y::testing::text_of;

std::vector<std::string> clauses(const std::vector<PdfaFinding>& findings) {
    std::vector<std::string> out;
    for (const PdfaFinding& f : findings) out.push_back(f.clause + " " + f.message);
    return out;
}

const cos::Dictionary& dict_of(const cos::Document& doc, std::uint32_t number) {
    return *doc.get_object(number)->as_dictionary();
}

TEST(PdfaConversion, RemovesWhatItCanAndIdentifiesTheFile) {
    // 1 catalog, 2 pages, 3 page, 4 content, then 5 onwards.
    cos::Document doc = pages_document(
        {"1 0 0 rg 0 0 5 5 re f"},
        "/AA << >> /OpenAction 5 0 R /Names << /JavaScript 6 0 R /Dests 6 0 R >> /AcroForm << /NeedAppearances false >>",
        {"/AA << >> /Annots [7 0 R 8 0 R 9 0 R 10 0 R]"},
        {"<< /Type /Action /S /JavaScript /JS (app.alert 1) >>", "<< /Names [] >>",
         "<< /Type /Annot /Subtype /Link /F 2 /A 5 0 R >>", "<< /Type /Annot /Subtype /Link /F 260 >>",
         "<< /Type /Annot /Subtype /Text /F 0 /AP << /N 13 0 R >> >>", "<< /Type /Annot /Subtype /Popup /F 0 >>",
         "<< /FT /Tx /AA << /K 5 0 R >> >>", stream("<< /Subtype /Image /OPI << >> >>", ""),
         stream("<< /Subtype /Form /BBox [0 0 1 1] >>", "")});
    doc.trailer_mut().set("Info", cos::Object::from_dictionary(a11y::testing::dict("<< /Title (T\\001) >>")));
    auto converted = convert_to_pdfa(doc, PdfaLevel::A2b);
    ASSERT_TRUE(converted) << converted.error().message();
    EXPECT_EQ(converted->changes, (std::vector<std::string>{
                                      "Removed the document's additional actions", "Removed the open action",
                                      "Removed document-level JavaScript", "Cleared NeedAppearances",
                                      "Added an sRGB output intent", "Identified the file as PDF/A-2b in its XMP metadata",
                                      "4: removed forbidden or additional actions", "2: set annotations to print and show",
                                      "1: cleared image interpolation and alternates"}));
    EXPECT_TRUE(converted->remaining.empty()) << clauses(converted->remaining).front();

    const cos::Dictionary& catalog = dict_of(doc, 1);
    EXPECT_FALSE(catalog.contains_key("AA"));
    EXPECT_FALSE(catalog.contains_key("OpenAction"));
    EXPECT_EQ(text_of(doc, 5), "null");
    EXPECT_EQ(dict_of(doc, 7).get_integer("F"), 4);
    EXPECT_FALSE(dict_of(doc, 7).contains_key("A"));
    EXPECT_EQ(dict_of(doc, 8).get_integer("F"), 260);
    EXPECT_EQ(dict_of(doc, 10).get_integer("F"), 0);
    EXPECT_TRUE(doc.get_object(6)->as_dictionary()->contains_key("Names")) << "the old names tree stays as it was";

    const ConformanceClaims claims = read_conformance_claims(doc);
    EXPECT_EQ(claims.pdfa, (PdfaClaim{2, "B"}));
    EXPECT_EQ(claims.output_intents, std::vector<std::string>{"sRGB IEC61966-2.1"});
    const cos::Array& intents = *catalog.get_array("OutputIntents");
    const cos::Dictionary& intent = *intents[0].as_dictionary();
    const cos::Stream& profile = *doc.get_object(intent.get_reference("DestOutputProfile")->number)->as_stream();
    EXPECT_EQ(profile.dict.get_integer("N"), 3);
    EXPECT_EQ(profile.dict.get_name("Filter"), "FlateDecode");
    EXPECT_EQ(*profile.decoded_data(), build_srgb_profile());
    const std::string packet = decoded(doc, catalog.get_reference("Metadata")->number);
    EXPECT_NE(packet.find("<rdf:li xml:lang=\"x-default\">T</rdf:li>"), std::string::npos);

    auto again = convert_to_pdfa(doc, PdfaLevel::A2b);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->changes, std::vector<std::string>{"Identified the file as PDF/A-2b in its XMP metadata"});
    EXPECT_EQ(read_conformance_claims(doc).output_intents.size(), 1u);
}

TEST(PdfaConversion, LeavesColourItCannotSettle) {
    cos::Document cmyk = pages_document({"0 0 0 1 k"});
    auto converted = convert_to_pdfa(cmyk, PdfaLevel::A2b);
    ASSERT_TRUE(converted);
    EXPECT_FALSE(dict_of(cmyk, 1).contains_key("OutputIntents"));
    EXPECT_EQ(clauses(converted->remaining),
              (std::vector<std::string>{"6.6.4 The metadata doesn't identify the file as PDF/A-2b",
                                        "6.2.3 Device colour is used, but there is no PDF/A output intent",
                                        "6.2.4.3 DeviceCMYK is used: it needs a CMYK output intent (not added automatically)"}));

    // An intent without a profile of its own gets ours beside it; one with another
    // profile keeps the document's intents alone.
    cos::Document pdfx = pages_document({"1 0 0 rg"}, "/OutputIntents [<< /S /GTS_PDFX >>]");
    ASSERT_TRUE(convert_to_pdfa(pdfx, PdfaLevel::A2b));
    EXPECT_EQ(read_conformance_claims(pdfx).output_intents, (std::vector<std::string>{"", "sRGB IEC61966-2.1"}));
    cos::Document profiled = pages_document({"1 0 0 rg"}, "/OutputIntents [<< /S /GTS_PDFX /DestOutputProfile 5 0 R >>]",
                                            {}, {stream("<< /N 4 >>", "")});
    auto kept = convert_to_pdfa(profiled, PdfaLevel::A2b);
    ASSERT_TRUE(kept);
    EXPECT_EQ(read_conformance_claims(profiled).output_intents.size(), 1u);
    EXPECT_EQ(clauses(kept->remaining),
              (std::vector<std::string>{"6.6.4 The metadata doesn't identify the file as PDF/A-2b",
                                        "6.2.3 Device colour is used, but there is no PDF/A output intent"}));
}

// The file is identified as PDF/A only when the check after the conversion finds nothing
// the level forbids; otherwise its metadata carries no identification, not even one it
// came with, and the changes say why.
TEST(PdfaConversion, ClaimsOnlyAConformanceTheFileMeets) {
    const std::string claimed_packet =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\" pdfaid:part=\"2\" "
        "pdfaid:conformance=\"B\"/></rdf:RDF></x:xmpmeta>";
    struct Case {
        const char* what;
        std::string content;
        std::string catalog;
        std::string page;
        std::vector<Obj> objects;
        bool claims;
    };
    const Case cases[] = {
        {"clean", "1 0 0 rg 0 0 5 5 re f", "", "", {}, true},
        {"a font not embedded", "BT /F1 12 Tf (x) Tj ET", "", "/Resources << /Font << /F1 5 0 R >> >>",
         {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}, false},
        {"a widget without appearance", "", "/AcroForm << /Fields [5 0 R] >>", "/Annots [5 0 R]",
         {"<< /Type /Annot /Subtype /Widget /FT /Tx /T (a) /Rect [0 0 10 10] /F 4 /P 3 0 R >>"}, false},
        {"an old claim it fails", "0 0 0 1 k", "/Metadata 5 0 R", "",
         {stream("<< /Type /Metadata /Subtype /XML >>", claimed_packet)}, false},
    };
    for (const Case& c : cases) {
        cos::Document doc = pages_document({c.content}, c.catalog, {c.page}, c.objects);
        auto converted = convert_to_pdfa(doc, PdfaLevel::A2b);
        ASSERT_TRUE(converted) << c.what;
        const bool identified = std::ranges::count(converted->changes, "Identified the file as PDF/A-2b in its XMP metadata");
        const bool left_out = std::ranges::count(
            converted->changes, "Left the PDF/A-2b identification out of the XMP metadata: the problems below remain");
        EXPECT_EQ(identified, c.claims) << c.what;
        EXPECT_EQ(left_out, !c.claims) << c.what;
        EXPECT_EQ(converted->remaining.empty(), c.claims) << c.what << ": " << clauses(converted->remaining).size();
        EXPECT_EQ(read_conformance_claims(doc).pdfa.has_value(), c.claims) << c.what;
        EXPECT_TRUE(doc.catalog_id() && dict_of(doc, 1).get_reference("Metadata")) << c.what << ": metadata all the same";
    }
}

TEST(PdfaConversion, MultimediaAnnotationsLeaveThePagesAndTheFile) {
    cos::Document doc = pages_document({"", ""}, "", {"/Annots [7 0 R 8 0 R]", "/Annots [8 0 R]"},
                                       {"<< /Type /Annot /Subtype /Screen /F 4 >>", "<< /Type /Annot /Subtype /Sound /F 4 >>",
                                        "<< /Type /Filespec /EF << >> >>"});
    auto converted = convert_to_pdfa(doc, PdfaLevel::A3b);
    ASSERT_TRUE(converted);
    EXPECT_EQ(std::vector<std::string>(converted->changes.end() - 2, converted->changes.end()),
              (std::vector<std::string>{"2: removed multimedia annotations", "1: marked embedded files' relationship"}));
    EXPECT_EQ(text_of(doc, 7), "null");
    EXPECT_EQ(dict_of(doc, 3).get_array("Annots")->size(), 0u);
    EXPECT_EQ(dict_of(doc, 4).get_array("Annots")->size(), 0u);
    EXPECT_EQ(dict_of(doc, 9).get_name("AFRelationship"), "Unspecified");
    EXPECT_TRUE(converted->remaining.empty()) << clauses(converted->remaining).front();
}

TEST(PdfaConversion, FailsWithoutCatalogAfterDroppingEncryption) {
    cos::Document doc = document_of({"<< /Type /Pages >>"});
    doc.trailer_mut().remove("Root");
    doc.trailer_mut().set("Encrypt", cos::Object::from_dictionary({}));
    auto converted = convert_to_pdfa(doc, PdfaLevel::A2b);
    ASSERT_FALSE(converted);
    EXPECT_EQ(converted.error(), cos::CosError::syntax("no catalog", 0));
    EXPECT_FALSE(doc.trailer().contains_key("Encrypt"));

    cos::Document broken = pages_document({""}, "/AcroForm 9 0 R");
    auto refused = convert_to_pdfa(broken, PdfaLevel::A2b);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), cos::CosError::not_dictionary({9, 0}));
}

TEST(ConformanceClaims, ReadPartsAndIntents) {
    const auto claims = [](std::string xmp, std::string intents = "") {
        return read_conformance_claims(pages_document({""}, "/Metadata 5 0 R " + intents, {},
                                                      {stream("<< >>", std::move(xmp)), "<< /OutputConditionIdentifier (X) >>"}));
    };
    EXPECT_EQ(claims("<x pdfaid:part=\"2\" pdfaid:conformance=\"b\"/>").pdfa, (PdfaClaim{2, "B"}));
    EXPECT_EQ(claims("<pdfaid:part>+3</pdfaid:part>").pdfa, (PdfaClaim{3, ""}));
    for (std::string bad : {"256", "-2", "3 ", "two", ""})
        EXPECT_EQ(claims("<x pdfaid:part=\"" + bad + "\" pdfaid:conformance=\"B\"/>").pdfa, std::nullopt) << bad;
    EXPECT_EQ(claims("<x pdfaid:conformance=\"B\"/>").pdfa, std::nullopt);
    const ConformanceClaims ua = claims("<pdfuaid:part>1</pdfuaid:part>",
                                        "/OutputIntents [<< /S /GTS_PDFA1 /OutputConditionIdentifier <FEFF0073005200470042> >> "
                                        "<< /S /GTS_PDFX >> 3 6 0 R]");
    EXPECT_EQ(ua.pdfua_part, 1);
    EXPECT_EQ(ua.pdfa, std::nullopt);
    EXPECT_EQ(ua.output_intents, (std::vector<std::string>{"sRGB", "", "X"}));
    EXPECT_EQ(read_conformance_claims(pages_document({""}, "/OutputIntents [<< >>]")).output_intents,
              std::vector<std::string>{""});
}

}  // namespace
}  // namespace zantorel::preflight
