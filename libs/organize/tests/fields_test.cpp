#include "organize_fixture.hpp"
#include "zantorel/organize/fields.hpp"

using namespace organize_test;
using namespace zantorel::organize;

namespace {

std::vector<std::string> renamed(const std::vector<FieldRename>& renames) {
    std::vector<std::string> out;
    for (const auto& r : renames) out.push_back(r.old_name + " -> " + r.new_name);
    return out;
}

TEST(FieldNames, TakenNamesCoverPartsWithoutTAndWidgetsMissingFromFields) {
    // 5: a parent without T whose kid is x; 7: a field only a widget on page 10 names.
    const Document doc = pages_doc(1, {"/Annots [8 0 R]"}, {
        {5, "<< /Kids [6 0 R] >>"},
        {6, "<< /T (x) /Parent 5 0 R /FT /Tx >>"},
        {7, "<< /T (Name) /Kids [8 0 R] >>"},
        {8, "<< /Subtype /Widget /Parent 7 0 R >>"},
        {30, "<< /Fields [5 0 R] >>"},
    }, "/AcroForm 30 0 R");
    const NameSet names = existing_field_names(doc).value();
    EXPECT_EQ(names, (NameSet{"x", "Name"}));
}

TEST(FieldNames, CopiedFieldsGetTheFirstFreeNumberedName) {
    // The destination has Name and Name-1; two copied trees named Name and two named Total.
    Document doc = make_doc({
        {5, "<< /T (Name) /FT /Tx >>"},
        {6, "<< /T (Name-1) /FT /Tx >>"},
        {30, "<< /Fields [5 0 R 6 0 R] >>"},
        {2, "<< /Type /Catalog /Pages 1 0 R /AcroForm 30 0 R >>"},
        {40, "<< /T (Name) /Kids [41 0 R] >>"},
        {41, "<< /T (x) /Parent 40 0 R /FT /Tx >>"},
        {42, "<< /T (Total) /FT /Tx >>"},
        {43, "<< /T (Total) /FT /Tx >>"},
        {44, "<< /Kids [45 0 R] >>"},
        {45, "<< /T (Total) /Parent 44 0 R /FT /Tx >>"},
    });
    auto renames = rename_copied_fields(doc, {id(40), id(42), id(43), id(44)});
    ASSERT_TRUE(renames);
    EXPECT_EQ(renamed(*renames), (std::vector<std::string>{"Name -> Name-2", "Total -> Total-1", "Total -> Total-2"}));
    EXPECT_EQ(entry_text(doc, id(40), "T"), "(Name-2)");
    EXPECT_EQ(entry_text(doc, id(41), "T"), "(x)");
    EXPECT_EQ(entry_text(doc, id(45), "T"), "(Total-2)");
}

TEST(FieldNames, CombinePreviewAcrossDocuments) {
    const Document first = make_doc({{5, "<< /T (Name) /FT /Tx >>"}, {30, "<< /Fields [5 0 R] >>"},
                                     {2, "<< /Type /Catalog /Pages 1 0 R /AcroForm 30 0 R >>"}});
    const Document later = make_doc({{5, "<< /T (Name) /FT /Tx >>"}, {6, "<< /T (Name-1) /FT /Tx >>"},
                                     {30, "<< /Fields [5 0 R 6 0 R] >>"},
                                     {2, "<< /Type /Catalog /Pages 1 0 R /AcroForm 30 0 R >>"}});
    const Document swapped = make_doc({{5, "<< /T (Name) /FT /Tx >>"}, {6, "<< /T (Name-1) /FT /Tx >>"},
                                       {30, "<< /Fields [6 0 R 5 0 R] >>"},
                                       {2, "<< /Type /Catalog /Pages 1 0 R /AcroForm 30 0 R >>"}});
    auto plan = plan_combine_renames({&first, &later});
    ASSERT_EQ(plan.size(), 2u);
    EXPECT_TRUE(plan[0].empty());
    EXPECT_EQ(renamed(plan[1]), (std::vector<std::string>{"Name -> Name-1", "Name-1 -> Name-1-1"}));
    EXPECT_EQ(renamed(plan_combine_renames({&first, &swapped})[1]), (std::vector<std::string>{"Name -> Name-2"}));
}

TEST(FieldNames, SelfReferringAndDeepTreesEnd) {
    std::vector<std::pair<std::uint32_t, std::string>> objects{{5, "<< /T (loop) /Kids [5 0 R 6 0 R] >>"},
                                                               {6, "<< /T (kid) /Parent 5 0 R /Kids [5 0 R] >>"}};
    for (std::uint32_t d = 0; d < 40; ++d)
        objects.emplace_back(100 + d, "<< /T (d" + std::to_string(d) + ") /Kids [" + std::to_string(101 + d) + " 0 R] >>");
    objects.emplace_back(30, "<< /Fields [5 0 R 100 0 R] >>");
    objects.emplace_back(2, "<< /Type /Catalog /Pages 1 0 R /AcroForm 30 0 R >>");
    const NameSet names = existing_field_names(make_doc(objects)).value();
    EXPECT_TRUE(names.contains("loop.kid"));
    std::string deepest = "d0";
    for (int d = 1; d <= 32; ++d) deepest += ".d" + std::to_string(d);
    EXPECT_TRUE(names.contains(deepest));
    EXPECT_FALSE(names.contains(deepest + ".d33"));
}

}  // namespace
