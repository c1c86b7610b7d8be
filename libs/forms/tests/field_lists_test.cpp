// Helpers over the field list, texts and arrays.
#include "forms_fixture.hpp"

#include "zantorel/forms/field_lists.hpp"

namespace zt_forms_test {
namespace {

using namespace zantorel::forms;

FormField named(std::string name, std::vector<std::string> value = {},
                std::vector<std::pair<std::optional<std::size_t>, std::optional<std::size_t>>> widgets = {}) {
    FormField f;
    f.name = std::move(name);
    f.value = std::move(value);
    std::uint32_t id = 10;
    for (const auto& [page, tab] : widgets) {
        FieldWidget w;
        w.id = {id++, 0};
        w.page = page;
        w.tab_order = tab;
        f.widgets.push_back(w);
    }
    return f;
}

TEST(FieldLists, NamesAndTexts) {
    const std::vector<FormField> fields = {named("Text1.a"), named("Text10"), named("Other")};
    EXPECT_EQ(numbered_field_name(fields, "Text", 1), std::nullopt);
    EXPECT_EQ(numbered_field_name({named("Text10")}, "Text", 1), "Text1");
    EXPECT_EQ(numbered_field_name(fields, "Other", 2), "Other2");
    EXPECT_EQ(numbered_field_name({named("Other2")}, "Other", 2), std::nullopt);

    EXPECT_EQ(sanitize_field_label("Name: (first)"), "Name   first ");
    EXPECT_EQ(sanitize_field_label("Date/Time-2"), "Date/Time-2");
    EXPECT_EQ(sanitize_field_label("Stra\xC3\x9F" "e \xC2\xB2 \xC2\xAA_\xE2\x82\xAC"), "Stra\xC3\x9F" "e \xC2\xB2 \xC2\xAA  ");
    EXPECT_EQ(field_text_single_line("a\r\nb\nc\rd"), "a  b c d");
    EXPECT_EQ(strip_white_space("1\xC2\xA0" "234\xE2\x80\xAF" "567 ,89\t"), "1234567,89");
    EXPECT_EQ(strip_white_space("\xE3\x80\x80x\xE2\x80\xA8"), "x");

    const std::vector<FormField> group = {named("a", {"1"}), named("a.b", {"2", "x"}), named("ab", {"3"}),
                                          named("a.c"), named("a.d", {"4"})};
    EXPECT_EQ(field_group_values(group, "a"), (std::vector<std::string>{"1", "2", "4"}));
}

TEST(FieldLists, FirstUnencodableCharacter) {
    // A simple TrueType-less font with WinAnsi codes and widths for a few characters.
    const cos::Document doc = open_pdf(form_bodies(
        "", {}, {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"}));
    const fonts::PdfFont font = fonts::PdfFont::load(doc, *doc.get_object(3)->as_dictionary());
    EXPECT_EQ(first_unencodable_char("plain\ttext \xC3\xA9", font), std::nullopt);
    EXPECT_EQ(first_unencodable_char("a\xE2\x98\xBA" "b\xE4\xB8\x80", font), U'\u263A');
}

TEST(FieldLists, SetsAndArrays) {
    const std::vector<FormField> fields = {named("a", {}, {{0, 3}, {1, 0}, {std::nullopt, std::nullopt}}),
                                           named("b", {}, {{0, std::nullopt}})};
    EXPECT_EQ(widget_ids_on_page(fields, 0), (IdSet{{10, 0}}));
    EXPECT_EQ(field_widget_ids(fields[0]), (IdSet{{10, 0}, {11, 0}, {12, 0}}));
    EXPECT_EQ(field_widget_pages(fields[0]), (std::unordered_set<std::size_t>{0, 1}));
    EXPECT_EQ(field_page_order_key(fields[0], 1), (PageOrderKey{0, "a"}));
    EXPECT_EQ(field_page_order_key(fields[0], 0), (PageOrderKey{3, "a"}));
    EXPECT_EQ(field_page_order_key(fields[1], 0), (PageOrderKey{SIZE_MAX, "b"}));
    EXPECT_EQ(field_page_order_key(fields[1], 1), std::nullopt);
    EXPECT_LT(*field_page_order_key(fields[0], 0), *field_page_order_key(fields[1], 0));

    const cos::Object r1 = cos::Object::reference(1, 0), r2 = cos::Object::reference(2, 0),
                      r3 = cos::Object::reference(3, 0), other = cos::Object::from_i64(7);
    const cos::Array annots = {r1, other, r2, r3};
    EXPECT_EQ(without_removed_refs(annots, {{2, 0}, {9, 0}}), (cos::Array{r1, other, r3}));
    EXPECT_EQ(remap_annotation_refs(annots, {{1, 0}, {3, 0}}, {{3, 0}, {1, 0}}), (cos::Array{r3, other, r2, r1}));
    EXPECT_EQ(remap_annotation_refs(annots, {{1, 0}, {3, 0}}, {{3, 0}}), (cos::Array{r3, other, r2, r3}));

    const cos::Document doc = open_pdf(form_bodies("", {}, {"(three)"}));
    EXPECT_EQ(resolved_items(doc, {r3, other, cos::Object::reference(40, 0)}),
              (cos::Array{cos::Object::string(cos::PdfString::literal("three")), other, cos::Object::null()}));
    cos::Dictionary page;
    EXPECT_EQ(page_annots(page), std::nullopt);
    page.set("Annots", r3);
    EXPECT_EQ(page_annots(page), r3);
}

TEST(FieldLists, Options) {
    const std::vector<FieldOption> options = {{"1", "One"}, {"Two", "Two"}, {"\xC3\xA9", "\xC3\xA9"}};
    const cos::Array opt = options_to_opt(options);
    ASSERT_EQ(opt.size(), 3u);
    EXPECT_EQ(opt[0], cos::Object::array({cos::Object::string(cos::PdfString::literal("1")),
                                          cos::Object::string(cos::PdfString::literal("One"))}));
    EXPECT_EQ(opt[1], cos::Object::string(cos::PdfString::literal("Two")));
    EXPECT_EQ(opt[2], cos::Object::string(cos::encode_text_string("\xC3\xA9")));
    EXPECT_EQ(options_from_texts({"a", "b"}), (std::vector<FieldOption>{{"a", "a"}, {"b", "b"}}));
    EXPECT_EQ(option_labels(options, {"1", "x", "Two"}), (std::vector<std::string>{"One", "x", "Two"}));
}

}  // namespace
}  // namespace zt_forms_test
