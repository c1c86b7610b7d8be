#include "organize_fixture.hpp"
#include "zantorel/organize/merge.hpp"

using namespace organize_test;
using namespace zantorel::organize;

namespace {

TEST(MergeOptionalContent, CopiedGroupsKeepTheirDefaultVisibility) {
    // Source: BaseState OFF; 5 listed in ON, 6 neither, 7 in OFF.
    const Document source = make_doc({
        {2, "<< /Type /Catalog /Pages 1 0 R /OCProperties << /OCGs [5 0 R 6 0 R 7 0 R] "
            "/D << /BaseState /OFF /ON [5 0 R] /OFF [7 0 R] >> >> >>"},
    });
    Document dest = Document::create();
    ASSERT_TRUE(merge_optional_content(dest, source, {{id(5), id(40)}, {id(6), id(41)}, {id(7), id(42)}, {id(5), id(40)}}));
    EXPECT_EQ(entry_text(dest, id(2), "OCProperties"),
              "<</OCGs[40 0 R 41 0 R 42 0 R]/D<</ON[40 0 R]/OFF[41 0 R 42 0 R]/Order[40 0 R 41 0 R 42 0 R]>>>>");
}

TEST(MergeOptionalContent, NothingToMergeChangesNothing) {
    Document dest = make_doc({{2, "[1 2]"}});
    EXPECT_TRUE(merge_optional_content(dest, dest, {}));
    EXPECT_EQ(merge_optional_content(dest, dest, {{id(5), id(6)}}).error(), OrganizeError::no_page_tree());
}

TEST(MergeAcroformFields, AnInlineFormBecomesAnObjectAndListsEachFieldOnce) {
    Document dest = make_doc({{2, "<< /Type /Catalog /Pages 1 0 R /AcroForm << /Fields [5 0 R] /DA (/Helv 0 Tf) >> >>"}});
    ASSERT_TRUE(merge_acroform_fields(dest, {id(6), id(5), id(6)}));
    const Dictionary cat = catalog(dest);
    const Object* form = cat.get("AcroForm");
    ASSERT_TRUE(form && form->is_reference());
    EXPECT_EQ(text(object(dest, form->as_reference()->number)), "<</Fields[5 0 R 6 0 R]/DA(/Helv 0 Tf)>>");
}

TEST(Attachments, ClashingNamesAreNumberedAndSorted) {
    Document target = Document::create();
    std::vector<AttachmentEntry> entries;
    const std::string utf16_name = std::string("\xFE\xFF\0d\0a", 6);
    for (const std::string& name : {std::string("data.csv"), std::string("data.csv"), std::string("data.csv (2)"),
                                    std::string("Data.csv"), utf16_name, utf16_name})
        entries.push_back(AttachmentEntry{name, Object::from_i64(static_cast<std::int64_t>(entries.size()))});
    ASSERT_TRUE(write_attachments(target, entries));
    const Dictionary names = *target.resolved_dictionary(*catalog(target).get("Names"));
    const Dictionary node = *target.resolved_dictionary(*names.get("EmbeddedFiles"));
    const Array& pairs = *node.get("Names")->as_array();
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < pairs.size(); i += 2) keys.push_back(pairs[i].as_string()->bytes);
    EXPECT_EQ(keys, (std::vector<std::string>{"Data.csv", "data.csv", "data.csv (2)", "data.csv (2) (2)",
                                              utf16_name, utf16_name + std::string("\0 \0(\0" "2\0)", 8)}));
    EXPECT_EQ(text(pairs[5]), "1");  // the second data.csv became data.csv (2)
}

TEST(Attachments, AReferencedNameDictionaryKeepsItsOtherEntries) {
    Document target = make_doc({{2, "<< /Type /Catalog /Pages 1 0 R /Names 7 0 R >>"},
                                {7, "<< /Dests 8 0 R /JavaScript 9 0 R >>"}});
    ASSERT_TRUE(write_attachments(target, {AttachmentEntry{"a", Object::null()}}));
    EXPECT_EQ(entry_text(target, id(2), "Names"), "7 0 R");
    const Dictionary names = dict(target, id(7));
    EXPECT_TRUE(names.contains_key("Dests") && names.contains_key("JavaScript") && names.contains_key("EmbeddedFiles"));
}

}  // namespace
