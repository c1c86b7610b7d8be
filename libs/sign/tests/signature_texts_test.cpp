// The small pieces of signing: date and number texts, the placeholders' search, and
// the entry setters.
#include <gtest/gtest.h>

#include "document_fixture.hpp"
#include "zantorel/cos/writer.hpp"
#include "zantorel/sign/signing.hpp"
#include "zantorel/sign/signing_entries.hpp"

namespace zantorel::sign {
namespace {

TEST(SignatureTexts, PdfDateDisplay) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"D:20240517140309+02'00'", "2024.05.17 14:03:09 +02'00'"},
        {"D:20240517120309Z", "2024.05.17 12:03:09 Z"},
        {"D:20240131120000Z00'00'", "2024.01.31 12:00:00 Z00'00'"},
        {"D:2024", "2024.00.00 00:00:00"},
        {"20240131", "2024.01.31 00:00:00"},
        {"D:20240131120000", "2024.01.31 12:00:00"},
        {"", "00.00.00 00:00:00"},
        {"D:202", "00.00.00 00:00:00"},
        // A cut inside a character takes "00" for that field.
        {"D:202\xC3\xA9", "00.00.00 00:00:00"},
    };
    for (const auto& [text, shown] : cases) EXPECT_EQ(pdf_date_display(text), shown) << text;
}

TEST(SignatureTexts, NumbersHaveTwoDecimalsAtMost) {
    const std::pair<double, std::string_view> cases[] = {
        {12.5, "12.5"}, {3, "3"},       {3.0, "3"},      {7.25, "7.25"},     {100, "100"}, {10.0, "10"},
        {0.5, "0.5"},   {0.004, "0"},   {2.499, "2.5"},  {-0.001, "-0"},     {-3.1, "-3.1"},
        // Ties are decided on the exact binary value: 0.125 is exact and goes to even;
        // 0.135 lies just above its decimal text.
        {0.125, "0.12"}, {0.375, "0.38"}, {0.135, "0.14"}, {1e16, "10000000000000000"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(pdf_number_text(value), text) << value;
    EXPECT_EQ(byte_range_text(1234, 5678, 9012), "0 1234 5678 9012");
}

// A signature object between two others; CONTENTS stands for its /Contents text.
std::string file_with(const std::string& contents, const std::string& before = "", const std::string& after = "") {
    return "%PDF-1.7\n1 0 obj\n<< /A (" + before + ") >>\nendobj\n5 0 obj\n<< /ByteRange [" +
           std::string(kByteRangePlaceholder) + "] /Contents " + contents + " >>\nendobj\n" + after;
}

TEST(SignatureTexts, PlaceholdersAreFoundOnlyWhenUnambiguous) {
    const std::string zeros4 = "<" + std::string(8, '0') + ">";
    const std::string good = file_with(zeros4, "", "trailer\n");
    const auto found = locate_signature_placeholders(base::as_bytes(good), 4);
    ASSERT_TRUE(found) << found.error().message();
    EXPECT_EQ(found->byte_range, good.find(kByteRangePlaceholder));
    EXPECT_EQ(found->contents_start, good.find(zeros4));
    EXPECT_EQ(found->contents_end, good.find(zeros4) + zeros4.size());

    // A reserve of 0 looks for "<>"; the placeholder right after the header.
    const std::string empty = "7 0 obj\n[" + std::string(kByteRangePlaceholder) + "] <> endobj";
    const auto none_reserved = locate_signature_placeholders(base::as_bytes(empty), 0);
    ASSERT_TRUE(none_reserved);
    EXPECT_EQ(none_reserved->contents_end - none_reserved->contents_start, 2u);

    const std::pair<std::string, std::string> refusals[] = {
        {file_with(zeros4, std::string(kByteRangePlaceholder)), "ByteRange placeholder not found"},
        {"no placeholder at all", "ByteRange placeholder not found"},
        {"[" + std::string(kByteRangePlaceholder) + "] <00000000> endobj", "signature object not found"},
        {"5 0 obj << /ByteRange [" + std::string(kByteRangePlaceholder) + "] /Contents " + zeros4 + " >>",
         "unterminated signature object"},
        // Too short, too long, and after the object's end.
        {file_with("<000000>"), "Contents placeholder not found"},
        {file_with("<0000000000>"), "Contents placeholder not found"},
        {file_with("<>", "", zeros4), "Contents placeholder not found"},
    };
    for (const auto& [file, message] : refusals) {
        const auto result = locate_signature_placeholders(base::as_bytes(file), 4);
        ASSERT_FALSE(result) << file;
        EXPECT_EQ(result.error().message(), message) << file;
    }
}

cos::Document setter_document() {
    fixture::PdfBuilder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>");
    b.obj(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    b.obj(3, "<< /FT /Sig /V 9 0 R /T (Field) >>");
    b.obj(4, "<< /Fields [3 0 R] /SigFlags 1 >>");
    b.stream(5, "/Type /XObject /Subtype /Form", "0 g");
    b.obj(6, "<< /Type /Catalog /AcroForm << /Fields [] >> >>");
    b.obj(7, "<< /Type /Catalog >>");
    b.obj(8, "[1 2 3]");
    auto document = fixture::open(b.finish());
    EXPECT_TRUE(document);
    return std::move(*document);
}

std::string text_of(const cos::Document& document, std::uint32_t number) {
    base::ByteVec out;
    cos::write_object(*document.get_object(number), out);
    return base::to_string(out);
}

TEST(SigningEntries, EachSetsOneKeyAndStoresTheObject) {
    cos::Document document = setter_document();
    ASSERT_TRUE(set_entry_v(document, {3, 0}, {12, 0}));
    EXPECT_EQ(text_of(document, 3), "<</FT /Sig/V 12 0 R/T (Field)>>");
    EXPECT_TRUE(document.is_object_changed(3));

    cos::Dictionary ap;
    ap.set("N", cos::Object::reference(13, 0));
    ASSERT_TRUE(set_entry_ap(document, {5, 0}, ap));
    const cos::ObjectRef stream = document.get_object(5);
    ASSERT_TRUE(stream->as_stream());
    EXPECT_EQ(base::to_string(stream->as_stream()->raw_data()), "0 g");
    EXPECT_EQ(stream->as_stream()->dict.get_dictionary("AP")->get_reference("N"), (cos::ObjectId{13, 0}));

    ASSERT_TRUE(set_entry_sig_flags(document, {4, 0}));
    EXPECT_EQ(text_of(document, 4), "<</Fields [3 0 R]/SigFlags 3>>");
    const auto not_dictionary = set_entry_annots(document, {8, 0}, {});
    ASSERT_FALSE(not_dictionary);
    EXPECT_EQ(not_dictionary.error().message(), "object 8 0 R is not a dictionary");
    EXPECT_FALSE(document.is_object_changed(8));
    ASSERT_TRUE(set_entry_perms(document, {1, 0}, {}));
    ASSERT_TRUE(set_entry_acroform(document, {7, 0}, {}));
    EXPECT_EQ(text_of(document, 7), "<</Type /Catalog/AcroForm <<>>>>");

    // The catalog's form: only a direct one takes the flags; the catalog is stored
    // either way.
    ASSERT_TRUE(set_acroform_sig_flags(document, {6, 0}));
    EXPECT_EQ(text_of(document, 6), "<</Type /Catalog/AcroForm <</Fields []/SigFlags 3>>>>");
    cos::Document fresh = setter_document();
    ASSERT_TRUE(set_acroform_sig_flags(fresh, {1, 0}));
    EXPECT_TRUE(fresh.is_object_changed(1));
    EXPECT_EQ(text_of(fresh, 4), "<</Fields [3 0 R]/SigFlags 1>>");
    fixture::PdfBuilder b;
    b.obj(1, "<< /Type /Catalog >>");
    auto bare = fixture::open(b.finish());
    ASSERT_TRUE(bare);
    ASSERT_TRUE(set_acroform_sig_flags(*bare, {1, 0}));
    EXPECT_EQ(text_of(*bare, 1), "<</Type /Catalog>>");

    // A number that is not in the document names the generation it was given.
    const auto missing = set_entry_v(fresh, {99, 2}, {12, 0});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(), "object 99 2 R is not a dictionary");
    EXPECT_FALSE(fresh.is_object_changed(99));
}

}  // namespace
}  // namespace zantorel::sign
