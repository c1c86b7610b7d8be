// The signature fields of a form over small hand-written field trees.
#include <gtest/gtest.h>

#include "document_fixture.hpp"
#include "zantorel/sign/signature_fields.hpp"

namespace zantorel::sign {
namespace {

using cos::ObjectId;

// A file whose catalog has /AcroForm << /Fields FIELDS >> and the further objects.
cos::Document form_document(const std::string& fields, const std::vector<std::pair<std::uint32_t, std::string>>& objects) {
    fixture::PdfBuilder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields " + fields + " >> >>");
    b.obj(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    for (const auto& [number, body] : objects) b.obj(number, body);
    auto document = fixture::open(b.finish());
    EXPECT_TRUE(document) << document.error().message();
    return std::move(*document);
}

std::vector<std::string> names_of(const std::vector<SignatureField>& fields) {
    std::vector<std::string> names;
    for (const SignatureField& f : fields) names.push_back(f.name);
    return names;
}

// A tree of signature fields and others, merged field-widgets and kids, names
// inherited and not, an inline field.
cos::Document mixed_tree() {
    return form_document("[3 0 R 8 0 R << /FT /Sig /T (Inline) >> 9 0 R]",
                         {
                             // A parent without a type whose kids inherit none.
                             {3, "<< /T (A) /Kids [4 0 R 5 0 R] >>"},
                             {4, "<< /T (B) /FT /Sig /Kids [6 0 R 7 0 R] >>"},
                             {5, "<< /T (Sig) /FT /Tx >>"},
                             {6, "<< /Type /Annot /Subtype /Widget /Rect [0 0 1 1] >>"},
                             {7, "<< /Type /Annot /Subtype /Widget /Rect [1 1 2 2] >>"},
                             // /FT inherited by a kid with its own name; the parent is one too.
                             {8, "<< /T (Parent) /FT /Sig /Kids [10 0 R] >>"},
                             {9, "<< /T (  ) /FT /Sig /Kids [11 0 R] >>"},
                             {10, "<< /T (Child) /Subtype /Widget /Rect [5 5 9 9] >>"},
                             {11, "<< /T <FEFF00E9> /Subtype /Widget >>"},
                         });
}

TEST(SignatureFields, TreeOrderNamesTypesAndWidgets) {
    const cos::Document document = mixed_tree();
    const std::vector<SignatureField> fields = signature_fields(document);
    // Parents before children, in /Fields and /Kids order; a white-space name is no
    // name, so "é" stands at the top level; a text field named Sig is not listed.
    EXPECT_EQ(names_of(fields), (std::vector<std::string>{"A.B", "Parent", "Parent.Child", "Inline", "\xC3\xA9"}));
    ASSERT_EQ(fields.size(), 5u);
    EXPECT_EQ(fields[0].id, (ObjectId{4, 0}));
    ASSERT_EQ(fields[0].widgets.size(), 2u);
    EXPECT_EQ(fields[0].widgets[0].id, (ObjectId{6, 0}));
    EXPECT_EQ(fields[0].widgets[1].id, (ObjectId{7, 0}));
    // A merged field-widget is its own only widget.
    ASSERT_EQ(fields[2].widgets.size(), 1u);
    EXPECT_EQ(fields[2].widgets[0].id, (ObjectId{10, 0}));
    EXPECT_TRUE(fields[2].widgets[0].dictionary.contains_key("Rect"));
    EXPECT_FALSE(fields[3].id.has_value());
    EXPECT_TRUE(fields[3].widgets.empty());

    EXPECT_EQ(form_field_names(document), (std::set<std::string, std::less<>>{"A", "A.B", "A.Sig", "Parent",
                                                                              "Parent.Child", "Inline", "\xC3\xA9"}));
}

// A walk given the objects an earlier walk loaded finds what its own loads find; what
// it is given stands for the document's object (it is not loaded again).
TEST(SignatureFields, ObjectsLoadedBeforeAreTakenAsLoaded) {
    const cos::Document document = mixed_tree();
    const auto loaded_of = [&](std::initializer_list<std::uint32_t> numbers) {
        LoadedObjects loaded;
        for (const std::uint32_t n : numbers) loaded.emplace(n, document.get_object(n));
        return loaded;
    };
    const std::vector<SignatureField> own = signature_fields(document);
    const std::vector<std::pair<const char*, LoadedObjects>> cases = {
        {"nothing", {}},
        {"every node", loaded_of({3, 4, 5, 6, 7, 8, 9, 10, 11})},
        {"the widgets", loaded_of({6, 7, 10, 11})},
        {"a field and objects of no field", loaded_of({1, 2, 4, 99})},
        {"an empty entry", LoadedObjects{{4, nullptr}, {10, nullptr}}},
    };
    for (const auto& [what, loaded] : cases) EXPECT_EQ(signature_fields(document, loaded), own) << what;

    // Object 5 as another state of the file holds it: a signature field there.
    const cos::Document other = form_document("[5 0 R]", {{5, "<< /T (Sig) /FT /Sig >>"}});
    EXPECT_EQ(names_of(signature_fields(document, LoadedObjects{{5, other.get_object(5)}})),
              (std::vector<std::string>{"A.B", "A.Sig", "Parent", "Parent.Child", "Inline", "\xC3\xA9"}));
}

TEST(SignatureFields, CyclesEndAndMissingPartsGiveNothing) {
    const cos::Document cycle = form_document("[3 0 R 3 0 R]", {
                                                                   {3, "<< /T (Top) /FT /Sig /Kids [4 0 R] >>"},
                                                                   {4, "<< /T (Down) /Kids [3 0 R 4 0 R] >>"},
                                                               });
    EXPECT_EQ(names_of(signature_fields(cycle)), (std::vector<std::string>{"Top", "Top.Down"}));

    for (const std::string& fields : {std::string("5"), std::string("(x)"), std::string("3 0 R")}) {
        SCOPED_TRACE(fields);
        EXPECT_TRUE(signature_fields(form_document(fields, {{3, "<< /FT /Sig /T (NotAnArray) >>"}})).empty());
    }
    fixture::PdfBuilder b;
    b.obj(1, "<< /Type /Catalog >>");
    auto no_form = fixture::open(b.finish());
    ASSERT_TRUE(no_form);
    EXPECT_TRUE(signature_fields(*no_form).empty());
    cos::Document no_catalog = cos::Document::create();
    no_catalog.trailer_mut().remove("Root");
    EXPECT_TRUE(signature_fields(no_catalog).empty());
}

TEST(SignatureFields, TheWalkTakesAMillionNodesAtMost) {
    // Every repeat of 3 counts as a node taken (all but the first are passed over as
    // visited); the field after them is the millionth node, then the first beyond.
    for (const std::size_t repeats : {kMaxFieldTreeNodes - 2, kMaxFieldTreeNodes - 1}) {
        std::string fields = "[";
        fields.reserve(6 * repeats + 16);
        for (std::size_t i = 0; i <= repeats; ++i) fields += "3 0 R ";
        fields += "4 0 R]";
        const cos::Document document =
            form_document(fields, {{3, "<< /T (First) /FT /Sig >>"}, {4, "<< /T (Beyond) /FT /Sig >>"}});
        EXPECT_EQ(names_of(signature_fields(document)).size(), repeats == kMaxFieldTreeNodes - 2 ? 2u : 1u) << repeats;
    }
}

TEST(SignatureFields, SignatureValues) {
    const cos::Document document = form_document("[3 0 R 4 0 R 5 0 R 6 0 R]", {
                                                                                  {3, "<< /T (Empty) /FT /Sig >>"},
                                                                                  {4, "<< /T (Null) /FT /Sig /V null >>"},
                                                                                  {5, "<< /T (Signed) /FT /Sig /V 7 0 R >>"},
                                                                                  {6, "<< /T (Odd) /FT /Sig /V 12 >>"},
                                                                                  {7, "<< /Type /Sig >>"},
                                                                              });
    const std::vector<SignatureField> fields = signature_fields(document);
    ASSERT_EQ(fields.size(), 4u);
    const bool signed_values[] = {false, false, true, false};
    const bool odd_values[] = {false, false, false, true};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        SCOPED_TRACE(fields[i].name);
        EXPECT_EQ(field_signature_dictionary(document, fields[i]).has_value(), signed_values[i]);
        EXPECT_EQ(field_value_is_not_signature(document, fields[i]), odd_values[i]);
    }
    EXPECT_TRUE(has_signed_field(document, fields));
    EXPECT_FALSE(has_signed_field(document, {fields[0], fields[1], fields[3]}));
}

}  // namespace
}  // namespace zantorel::sign
