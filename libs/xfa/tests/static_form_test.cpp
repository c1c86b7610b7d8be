// The static writer: page content and resources, widget dictionaries by kind, radio
// groups, pictures written once, the AcroForm's fonts and summary, signatures carried
// over; the overrides and the two conversion entries on documents made in memory.
#include <gtest/gtest.h>

#include "xfa_fixture.hpp"
#include "zantorel/xfa/convert.hpp"
#include "zantorel/xfa/data_store.hpp"
#include "zantorel/xfa/static_form.hpp"

using namespace zantorel;
using namespace zantorel::xfa;
using xfa_fixture::dictionary;
using xfa_fixture::give_form;
using xfa_fixture::packet;

namespace {

cos::Dictionary object_dict(const cos::Document& document, cos::ObjectId id) {
    return *document.get_object(id.number)->as_dictionary();
}

std::string page_content(const cos::Document& document, cos::ObjectId page) {
    const cos::Dictionary dict = object_dict(document, page);
    const cos::ObjectRef stream = document.get_object(dict.get_reference("Contents")->number);
    return base::to_string(*stream->as_stream()->decoded_data());
}

std::vector<std::string> keys(const cos::Dictionary& dict) {
    std::vector<std::string> out;
    for (const auto& [key, value] : dict) out.push_back(key);
    return out;
}

PageItem text_item(std::string text, double x, double y, TextStyle style = {}) {
    return {PageItem::Text{std::move(text), style, x, y}};
}

PageItem field_item(XfaWidget widget) { return {PageItem::Field{std::make_shared<const XfaWidget>(std::move(widget))}}; }

XfaWidget widget(std::string name, XfaWidgetKind::Kind kind) {
    XfaWidget w;
    w.partial_name = name;
    w.som_path = "form1[0]." + name + "[0]";
    w.kind.kind = std::move(kind);
    w.x = 10;
    w.y = 20;
    w.w = 100;
    w.h = 30;
    return w;
}

cos::Dictionary acroform_of(const cos::Document& document) { return read_acroform(document)->dictionary; }

std::vector<cos::Dictionary> written_fields(const cos::Document& document) {
    std::vector<cos::Dictionary> out;
    const cos::Dictionary acroform = acroform_of(document);
    for (const cos::Object& entry : *acroform.get_array("Fields"))
        out.push_back(*document.resolved_dictionary(entry));
    return out;
}

constexpr std::string_view kDynamicForm =
    "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\">"
    "<template xmlns=\"http://www.xfa.org/schema/xfa-template/3.3/\">"
    "<subform name=\"form1\" layout=\"tb\"><pageSet><pageArea name=\"P\"><contentArea x=\"0.5in\" y=\"0.5in\" "
    "w=\"7.5in\" h=\"10in\"/><medium stock=\"letter\"/></pageArea></pageSet>"
    "<field name=\"Name\" w=\"3in\" h=\"0.3in\"><ui><textEdit/></ui></field>"
    "<field name=\"Signed\" w=\"3in\" h=\"0.5in\"><ui><signature/></ui></field>"
    "<exclGroup name=\"Pay\" layout=\"lr-tb\" w=\"3in\">"
    "<field name=\"Card\" w=\"1in\" h=\"0.3in\"><ui><checkButton shape=\"round\"/></ui><items><text>card</text></items></field>"
    "<field name=\"Cash\" w=\"1in\" h=\"0.3in\"><ui><checkButton shape=\"round\"/></ui><items><text>cash</text></items></field>"
    "</exclGroup>"
    "</subform></template>"
    "<xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\"><xfa:data><form1><Name>Ann</Name>"
    "<Pay>cash</Pay></form1></xfa:data></xfa:datasets></xdp:xdp>";

cos::Document dynamic_document(std::string_view xfa = kDynamicForm) {
    cos::Document document = cos::Document::create();
    give_form(document, dictionary({{"Fields", cos::Object::array({})}, {"XFA", packet(document, xfa)}}));
    return document;
}

}  // namespace

TEST(StaticFormPage, WritesContentFontsAndPicturesInPageOrder) {
    cos::Document document = cos::Document::create();
    StaticFormContext context(document);
    PageItem::Line line{36, 52, 300, 52, 0.5, 0.5, 0.5, 0.5, true};
    LaidOutPage page;
    page.items = {text_item("Name:", 36, 50), {line}};
    auto id = write_page(context, page, {1, 0});
    ASSERT_TRUE(id);
    EXPECT_EQ(page_content(document, *id),
              "BT /Helv 10 Tf 0 0 0 rg 1 0 0 1 36 742 Tm (Name:) Tj ET\n"
              "q 0.5 0.5 0.5 RG 0.5 w [2 2] 0 d 36 740 m 300 740 l S Q\n");
    const cos::Dictionary dict = object_dict(document, *id);
    EXPECT_EQ(keys(dict), (std::vector<std::string>{"Type", "Parent", "MediaBox", "Resources", "Contents"}));
    const cos::Dictionary* fonts = dict.get_dictionary("Resources")->get_dictionary("Font");
    ASSERT_EQ(fonts->size(), 1u);
    EXPECT_EQ(*fonts->get("Helv"), standard_font_dictionary("Helvetica"));

    // Fonts in resource-name order; undrawable characters warned once; escapes; pictures
    // under their item index, one object for equal bytes.
    TextStyle bold_times;
    bold_times.family = StandardFamily::Times;
    bold_times.bold = true;
    const base::SharedBytes gif(base::to_vec(std::string_view("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
                                                              "!\xf9\x04\x00\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01"
                                                              "\x00\x00\x02\x02\x44\x01\x00;",
                                                              43)));
    LaidOutPage second;
    second.items = {text_item("a \xE2\x86\x92 b", 0, 10, bold_times), text_item("(a)", 0, 20),
                    {PageItem::Image{gif, "image/gif", 0, 0, 5, 5}}, text_item("\xE2\x86\x90", 0, 30),
                    {PageItem::Image{gif, "", 10, 0, 5, 5}}};
    auto two = write_page(context, second, {1, 0});
    ASSERT_TRUE(two);
    const cos::Dictionary resources = *object_dict(document, *two).get_dictionary("Resources");
    EXPECT_EQ(keys(*resources.get_dictionary("Font")), (std::vector<std::string>{"Helv", "TiBo"}));
    const cos::Dictionary* xobjects = resources.get_dictionary("XObject");
    EXPECT_EQ(keys(*xobjects), (std::vector<std::string>{"Im2", "Im4"}));
    EXPECT_EQ(*xobjects->get("Im2"), *xobjects->get("Im4"));
    const std::string content = page_content(document, *two);
    EXPECT_NE(content.find("(a ? b) Tj"), std::string::npos);
    EXPECT_NE(content.find("(\\(a\\)) Tj"), std::string::npos);
    EXPECT_NE(content.find("q 5 0 0 5 0 787 cm /Im2 Do Q"), std::string::npos);
    ASSERT_EQ(context.warnings.size(), 1u);
    EXPECT_EQ(context.warnings[0],
              "some of the form's text has characters the standard fonts can't draw (the first is \"\xE2\x86\x92\" "
              "(U+2192)); they are shown as ? until Zantorel can embed fonts for them");

    const cos::Dictionary empty_page = object_dict(document, *write_page(context, LaidOutPage{}, {1, 0}));
    const cos::Dictionary empty_resources = *empty_page.get_dictionary("Resources");
    EXPECT_EQ(keys(empty_resources), std::vector<std::string>{"Font"});
}

TEST(StaticFormWidgets, WritesEachKindsKeysAndFlags) {
    cos::Document document = cos::Document::create();
    StaticFormContext context(document);
    const auto write = [&](const XfaWidget& w) { return object_dict(document, *write_widget(context, w, 792, {9, 0})); };

    XfaWidget text = widget("Name", XfaWidgetKind::Text{});
    text.max_length = 250'000;
    text.h_align = HAlign::Right;
    text.multi_line = true;
    text.read_only = true;
    text.value = "Ann";
    text.tool_tip = "N\xC3\xA4me";
    text.look = {Rgb{1, 0, 0}, Rgb{0, 0, 1}, 30, BorderKind::Box};
    const cos::Dictionary t = write(text);
    EXPECT_EQ(keys(t), (std::vector<std::string>{"Type", "Subtype", "F", "P", "Rect", "DA", "TU", "ZTSom", "BS", "FT",
                                                 "MaxLen", "Q", "V", "MK", "Ff", "T"}));
    EXPECT_EQ(*t.get_integer("MaxLen"), 100'000);
    EXPECT_EQ(*t.get_integer("Q"), 2);
    EXPECT_EQ(*t.get_integer("Ff"), 4097);
    EXPECT_EQ(t.get("DA")->as_string()->bytes, "/Helv 10 Tf 0 0 0 rg");
    EXPECT_EQ(t.get("TU")->as_string()->bytes.substr(0, 2), "\xFE\xFF");
    EXPECT_EQ(*t.get("Rect"), cos::Object::array({cos::Object::real(10), cos::Object::real(742), cos::Object::real(110),
                                                  cos::Object::real(772)}));
    EXPECT_EQ(*t.get_dictionary("BS")->get("W"), cos::Object::real(12));

    XfaWidget date = widget("When", XfaWidgetKind::Date{"dd\");app.alert(1);//"});
    const cos::Dictionary d = write(date);
    EXPECT_EQ(d.get_dictionary("AA")->get_dictionary("F")->get("JS")->as_string()->bytes,
              "AFDate_FormatEx(\"yyyy-mm-dd\");");
    EXPECT_FALSE(d.contains_key("MK"));
    EXPECT_EQ(*d.get_dictionary("BS")->get("W"), cos::Object::real(0));

    XfaWidget combo = widget("Pick", XfaWidgetKind::Choice{{{"a", "a"}, {"b", "Bee"}}, false, true, true});
    combo.value = "a\r\n\nb";
    const cos::Dictionary c = write(combo);
    EXPECT_EQ(*c.get_integer("Ff"), 393216 + 2097152);
    EXPECT_EQ(c.get_array("Opt")->at(0).as_string()->bytes, "a");
    EXPECT_EQ(c.get_array("Opt")->at(1).as_array()->size(), 2u);
    EXPECT_EQ(c.get_array("V")->size(), 2u);
    EXPECT_EQ(*c.get("I"), cos::Object::array({cos::Object::from_i64(0), cos::Object::from_i64(1)}));

    XfaWidget check = widget("Agree", XfaWidgetKind::Check{" a b/c "});
    const cos::Dictionary k = write(check);
    EXPECT_EQ(k.get_name("V"), "Off");
    EXPECT_EQ(keys(*k.get_dictionary("AP")->get_dictionary("N")), (std::vector<std::string>{"a_b_c", "Off"}));

    XfaWidget button = widget("Go", XfaWidgetKind::Button{"Go!"});
    button.action = WidgetAction{WidgetAction::RunScript{"x"}};
    const cos::Dictionary b = write(button);
    EXPECT_EQ(*b.get_integer("Ff"), 65536);
    EXPECT_TRUE(b.contains_key("ZTXfaClick"));
    EXPECT_FALSE(b.contains_key("A"));
    button.action = WidgetAction{WidgetAction::OpenUrl{"https://example.com/a b"}};
    EXPECT_EQ(write(button).get_dictionary("A")->get("URI")->as_string()->bytes, "https://example.com/a b");

    EXPECT_EQ(context.field_count, 6u);
    EXPECT_EQ(on_state_name(" Off "), "Yes");
    EXPECT_EQ(on_state_name(""), "Yes");
    EXPECT_EQ(choice_value_object(true, ""), cos::Object::array({}));
}

TEST(StaticFormWidgets, RadioMembersShareOneParentAcrossPages) {
    cos::Document document = cos::Document::create();
    StaticFormContext context(document);
    XfaWidget first = widget("Card", XfaWidgetKind::Radio{"Pay", "card"});
    first.som_path = "f[0].Pay[0].Card[0]";
    first.value = "card";
    XfaWidget second = widget("Cash", XfaWidgetKind::Radio{"Pay", "cash"});
    second.som_path = "f[0].Pay[0].Cash[0]";
    second.value = "cash";
    const cos::ObjectId a = *write_widget(context, first, 792, {9, 0});
    const cos::ObjectId b = *write_widget(context, second, 792, {10, 0});
    ASSERT_EQ(context.groups.size(), 1u);
    const FieldGroup& group = context.groups.at("Pay");
    EXPECT_EQ(group.kids, (std::vector<cos::ObjectId>{a, b}));
    EXPECT_EQ(context.group_values.at("Pay"), "cash");
    EXPECT_EQ(context.fields, std::vector<cos::ObjectId>{group.parent});
    const cos::Dictionary member = object_dict(document, a);
    EXPECT_FALSE(member.contains_key("DA"));
    EXPECT_FALSE(member.contains_key("T"));
    EXPECT_EQ(member.get_array("ZTItems")->at(0).as_string()->bytes, "card");
    const cos::Dictionary parent = object_dict(document, group.parent);
    EXPECT_EQ(parent.get("ZTSom")->as_string()->bytes, "f[0].Pay[0]");
    EXPECT_EQ(*parent.get_integer("Ff"), 49152);
    ASSERT_TRUE(complete_field_group(document, group.parent, group.kids, "cash"));
    EXPECT_EQ(object_dict(document, group.parent).get_name("V"), "cash");
    EXPECT_FALSE(complete_field_group(document, {999, 0}, {}, std::nullopt));
}

// The pages' content streams are compressed beside the writing of the pages: each page
// still refers to its own content, the one it writes alone, whatever order they were done in.
TEST(StaticForm, EveryPageOfALongFormKeepsItsOwnContent) {
    std::vector<LaidOutPage> pages(60);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        pages[i].items = {text_item("page " + std::to_string(i + 1), 20, 30)};
        for (std::size_t row = 0; row < i * 7; ++row) pages[i].items.push_back(text_item("row " + std::to_string(row), 20, 40 + row));
    }
    cos::Document document = cos::Document::create();
    auto out = write_static_form(document, pages);
    ASSERT_TRUE(out);
    const cos::Dictionary catalog = object_dict(document, *document.catalog_id());
    const cos::Dictionary tree = object_dict(document, *catalog.get_reference("Pages"));
    const cos::Array* kids = tree.get_array("Kids");
    ASSERT_EQ(kids->size(), pages.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        cos::Document alone = cos::Document::create();
        StaticFormContext context(alone);
        const auto page = write_page(context, pages[i], {1, 0});
        ASSERT_TRUE(page);
        EXPECT_EQ(page_content(document, *kids->at(i).as_reference()), page_content(alone, *page)) << "page " << i + 1;
    }
}

TEST(StaticForm, WritesTheAcroFormAndRefusesWithoutACatalog) {
    cos::Document document = cos::Document::create();
    LaidOutPage page;
    page.items = {field_item(widget("Name", XfaWidgetKind::Text{}))};
    auto out = write_static_form(document, {page, LaidOutPage{}});
    ASSERT_TRUE(out);
    EXPECT_EQ(out->pages, 2u);
    EXPECT_EQ(out->fields, 1u);
    const cos::Dictionary catalog = object_dict(document, *document.catalog_id());
    const cos::Dictionary* acroform = catalog.get_dictionary("AcroForm");
    ASSERT_NE(acroform, nullptr);  // direct, as there was none
    EXPECT_EQ(keys(*acroform), (std::vector<std::string>{"Fields", "DR", "DA", "ZTXfaLayout"}));
    EXPECT_EQ(acroform->get_dictionary("DR")->get_dictionary("Font")->size(), 13u);
    EXPECT_EQ(acroform->get("DA")->as_string()->bytes, "/Helv 0 Tf 0 g");
    const cos::Dictionary* summary = acroform->get_dictionary("ZTXfaLayout");
    EXPECT_EQ(*summary->get_integer("Pages"), 2);
    EXPECT_EQ(*summary->get_integer("Fields"), 1);
    EXPECT_EQ(*summary->get("Warnings"), cos::Object::array({}));
    const cos::Dictionary pages = object_dict(document, *catalog.get_reference("Pages"));
    EXPECT_EQ(*pages.get_integer("Count"), 2);

    // An AcroForm of its own keeps its DR fonts, DA and earlier fields first.
    cos::Document kept = cos::Document::create();
    const cos::Object other = cos::Object::reference(*kept.add_dictionary(dictionary({{"T", xfa_fixture::text("Old")}})));
    give_form(kept, dictionary({{"Fields", cos::Object::array({other})},
                                {"DA", xfa_fixture::text("/Cour 9 Tf 0 g")},
                                {"DR", cos::Object::from_dictionary(dictionary(
                                           {{"Font", cos::Object::from_dictionary(dictionary(
                                                         {{"Helv", cos::Object::name("Mine")}}))}}))}}));
    ASSERT_TRUE(write_static_form(kept, {page}));
    const cos::Dictionary form = acroform_of(kept);
    EXPECT_EQ(form.get_array("Fields")->size(), 2u);
    EXPECT_EQ(form.get_array("Fields")->at(0), other);
    EXPECT_EQ(form.get("DA")->as_string()->bytes, "/Cour 9 Tf 0 g");
    EXPECT_EQ(*form.get_dictionary("DR")->get_dictionary("Font")->get("Helv"), cos::Object::name("Mine"));

    cos::Document rootless = cos::Document::create();
    rootless.trailer_mut().remove("Root");
    auto refused = write_static_form(rootless, {page});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "the XFA template could not be read: the document has no catalog");
}

TEST(XfaConversion, ConvertsOnceAndLaysOutAgainKeepingSignatures) {
    cos::Document document = dynamic_document();
    auto summary = convert_xfa(document);
    ASSERT_TRUE(summary) << summary.error();
    EXPECT_EQ(summary->pages, 1u);
    EXPECT_EQ(summary->fields, 3u);  // Name, Signed and the Pay group
    EXPECT_EQ(summary->source_bytes, kDynamicForm.size());
    EXPECT_TRUE(read_xfa_layout_summary(document));
    EXPECT_EQ(convert_xfa(document).error(), XfaError::not_xfa());

    std::vector<cos::Dictionary> fields = written_fields(document);
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0].get("V")->as_string()->bytes, "Ann");
    EXPECT_EQ(fields[2].get_name("V"), "cash");

    // The radio group's data value is the selected member's on value, both ways.
    const cos::Dictionary form = acroform_of(document);
    const cos::ObjectId group = *form.get_array("Fields")->at(2).as_reference();
    const XfaFieldState pay{"Pay", XfaFieldState::Kind::Check, true, "card", group};
    const std::vector<XfaFieldValue> values = collect_xfa_field_values(document, {pay}, nullptr);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].value, "card");
    const std::vector<XfaFieldUpdate> updates = apply_xfa_data_to_fields(document, nullptr, {pay});
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].update, (decltype(updates[0].update))(XfaFieldUpdate::Choice{"cash"}));

    // Sign the converted signature field, then lay the form out again with Name hidden.
    const cos::ObjectId sig_value = *document.add_dictionary(dictionary({{"Type", cos::Object::name("Sig")}}));
    const cos::Dictionary converted = acroform_of(document);
    const cos::ObjectId signed_field = *converted.get_array("Fields")->at(1).as_reference();
    ASSERT_TRUE(document.edit_in_place(signed_field, [&](cos::Dictionary& d) { d.set("V", cos::Object::reference(sig_value)); }));
    XfaOverrides overrides;
    overrides.presence["form1[0].Name[0]"] = " hidden ";
    ASSERT_TRUE(write_xfa_overrides(document, overrides));
    EXPECT_EQ(read_xfa_overrides(document), overrides);
    auto form_template = parse_template(kDynamicForm);
    ASSERT_TRUE(form_template);
    auto again = relayout_xfa_form(document, *form_template);
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(again->fields, 2u);
    fields = written_fields(document);
    ASSERT_EQ(fields.size(), 2u);  // the earlier run's fields are gone
    EXPECT_EQ(fields[0].get_reference("V"), sig_value);
    EXPECT_EQ(*fields[0].get_integer("Ff"), 1);

    // An empty record removes the entry.
    ASSERT_TRUE(write_xfa_overrides(document, {}));
    EXPECT_FALSE(acroform_of(document).contains_key("ZTXfaOverrides"));
}

TEST(XfaConversion, FailuresLeaveTheDocumentAsItWas) {
    cos::Document blank = dynamic_document("  \n ");
    const std::vector<std::uint32_t> before = blank.iter_changes();
    EXPECT_EQ(convert_xfa(blank).error().message(), "the XFA template could not be read: the XFA packets hold no template");
    EXPECT_EQ(blank.iter_changes(), before);

    // A signature written with a step the SOM path leaves out is still found.
    cos::Document document = cos::Document::create();
    StaticFormContext context(document);
    context.signed_fields.emplace("form1[0].#subform[0].Signed[0]", SignedField{std::nullopt, cos::Object::reference(4, 0)});
    EXPECT_NE(context.signed_field_for("form1[0].Signed[0]"), nullptr);
    EXPECT_EQ(context.signed_field_for("form1[0].Other[0]"), nullptr);
}

TEST(XfaOverrides, AppliesToFirstInstancesAndFieldsOnly) {
    auto form_template = parse_template(kDynamicForm);
    ASSERT_TRUE(form_template);
    XfaOverrides overrides;
    overrides.presence = {{"form1[0].Pay[0].Cash[0]", "invisible"}, {"form1[0].Signed[0]", "gone"}};
    overrides.access = {{"form1[0].Name[0]", "readOnly"}, {"form1[0].Signed[0]", "readonly"},
                        {"form1[0].Pay[0].Card[0]", "readOnly"}};
    const XfaTemplate applied = apply_xfa_overrides(*form_template, overrides);
    const auto& children = applied.root.children;
    EXPECT_EQ(children[0].as_field()->access, Access::ReadOnly);
    EXPECT_EQ(children[1].as_field()->access, Access::Open);
    EXPECT_EQ(children[1].common().presence, Presence::Visible);
    EXPECT_EQ(children[2].as_excl_group()->fields[1].common.presence, Presence::Invisible);
    EXPECT_EQ(children[2].as_excl_group()->fields[0].access, Access::Open);

    cos::Document document = cos::Document::create();
    EXPECT_TRUE(write_xfa_overrides(document, overrides));  // no AcroForm: nothing stored
    EXPECT_EQ(read_xfa_overrides(document), XfaOverrides{});
    give_form(document, dictionary({{"ZTXfaOverrides", cos::Object::from_dictionary(dictionary(
                                                           {{"Presence", cos::Object::from_dictionary(dictionary(
                                                                             {{"a", cos::Object::name("hidden")},
                                                                              {"b", xfa_fixture::text("hidden")}}))}}))}}));
    EXPECT_EQ(read_xfa_overrides(document).presence, (std::map<std::string, std::string>{{"b", "hidden"}}));
}
