// The field model: the tree walk, inheritance, values, widgets, options, the fields
// only the pages list, and the AcroForm flags.
#include "forms_fixture.hpp"

#include "zantorel/forms/form_reading.hpp"
#include "zantorel/forms/model.hpp"

namespace zt_forms_test {
namespace {

using namespace zantorel::forms;

// One page listing `annots`; objects from 4 on are `others`.
std::vector<FormField> read_one_page(const std::string& acroform, const std::string& annots,
                                     const std::vector<std::string>& others) {
    return read_form_fields(open_pdf(form_bodies(acroform, {annots}, others)));
}

TEST(FormModel, FieldsOnlyThePagesListAreFoundAndCounted) {
    // No AcroForm at all: widgets with field entries still give fields.
    const cos::Document doc = open_pdf(form_bodies("", {"4 0 R 5 0 R 6 0 R"},
                                                   {"<< /Subtype /Widget /FT /Tx /T (a) /Rect [0 0 10 10] >>",
                                                    "<< /Subtype /Widget /FT /Btn /T (b) /Rect [0 0 10 10] >>",
                                                    "<< /Subtype /Link /FT /Tx /T (c) /Rect [0 0 10 10] >>"}));
    const Form form = read_form(doc);
    ASSERT_EQ(form.fields.size(), 2u);
    EXPECT_EQ(form.unlisted_count, 2u);
    EXPECT_EQ(form.fields[0].name, "a");
    EXPECT_EQ(form.fields[1].kind, FieldKind::CheckBox);

    // A widget kid of an unlisted parent leads to the parent; a listed field's widget
    // kid is not taken again; a Parent loop gives nothing.
    const cos::Document mixed = open_pdf(form_bodies(
        "/AcroForm << /Fields [4 0 R] >>", {"5 0 R 7 0 R 8 0 R"},
        {"<< /FT /Tx /T (listed) /Kids [5 0 R] >>", "<< /Subtype /Widget /Parent 4 0 R /Rect [0 0 1 1] >>",
         "<< /FT /Ch /T (parent) /Kids [7 0 R] >>", "<< /Subtype /Widget /Parent 6 0 R /Rect [0 0 1 1] >>",
         "<< /Subtype /Widget /FT /Tx /Parent 9 0 R >>", "<< /T (loop) /Parent 8 0 R >>"}));
    const Form second = read_form(mixed);
    ASSERT_EQ(second.fields.size(), 2u);
    EXPECT_EQ(second.unlisted_count, 1u);
    EXPECT_EQ(second.fields[1].name, "parent");
    EXPECT_EQ(second.fields[1].widgets.at(0).id, (cos::ObjectId{7, 0}));
}

// After a walk that noted which annotations are no widgets, the read gives the same form
// without loading those; an annotation noted wrongly is indeed never looked at.
TEST(FormModel, AnnotationsKnownToBeNoWidgetsAreNotLoadedAgain) {
    const cos::Document doc = open_pdf(form_bodies(
        "/AcroForm << /Fields [4 0 R] >>", {"5 0 R 7 0 R 8 0 R 9 0 R 10 0 R"},
        {"<< /FT /Tx /T (listed) /Kids [5 0 R] >>", "<< /Subtype /Widget /Parent 4 0 R /Rect [0 0 1 1] >>",
         "<< /FT /Ch /T (parent) /Kids [7 0 R] >>", "<< /Subtype /Widget /Parent 6 0 R /Rect [0 0 1 1] >>",
         "<< /Subtype /Widget /FT /Tx /T (alone) /Rect [0 0 1 1] >>", "<< /Subtype /Link /Rect [0 0 1 1] >>",
         "<< /Subtype /Link /FT /Tx /T (not a field) /Rect [0 0 1 1] >>"}));
    const Form all = read_form(doc);
    ASSERT_EQ(all.fields.size(), 3u);
    std::vector<bool> not_widgets(11, false);
    not_widgets[9] = not_widgets[10] = true;
    EXPECT_EQ(read_form(doc, not_widgets), all);
    // Objects loaded before are taken as they are.
    EXPECT_EQ(read_form(doc, not_widgets, {{5, doc.get_object(5)}, {8, doc.get_object(8)}}), all);
    not_widgets[8] = true;
    const Form without_alone = read_form(doc, not_widgets);
    ASSERT_EQ(without_alone.fields.size(), 2u);
    EXPECT_EQ(without_alone.unlisted_count, 1u);
    EXPECT_EQ(without_alone.fields[1].name, "parent");
}

TEST(FormModel, EachNodeIsWalkedOnce) {
    // Fields names 4 twice; 5's kids lead back to its parent 4 and on to the leaf 6.
    const auto fields = read_one_page("/AcroForm << /Fields [4 0 R 4 0 R] >>", "",
                                      {"<< /T (p) /FT /Tx /Kids [5 0 R] >>", "<< /T (c) /Kids [4 0 R 6 0 R] >>",
                                       "<< /T (d) /Rect [0 0 5 5] >>"});
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].name, "p.c.d");
}

TEST(FormModel, ALongFieldsListReadsAsOneWalk) {
    // 600 roots (objects 4 ...), each a text field; in each case one more node P
    // (object 4 + 600) takes a root's place and has another root's object as its kid.
    constexpr int kRoots = 600;
    const auto number = [](int root) { return std::to_string(4 + root); };
    struct Case {
        const char* name;
        int replaced;  // the root P stands in for
        int kid;       // the root P has as its kid
    } cases[] = {
        {"the kid listed before its parent", 500, 10},
        {"the kid listed after its parent", 10, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string listed;
        std::vector<std::string> others;
        for (int i = 0; i < kRoots; ++i) {
            listed += (i == c.replaced ? std::to_string(4 + kRoots) : number(i)) + " 0 R ";
            others.push_back("<< /T (f" + std::to_string(i) + ") /FT /Tx /Rect [0 0 5 5] >>");
        }
        others.push_back("<< /T (p) /FT /Tx /Kids [" + number(c.kid) + " 0 R] >>");
        std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" + listed + "] >> >>",
                                           "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"};
        bodies.insert(bodies.end(), others.begin(), others.end());
        const auto fields = read_form_fields(open_pdf(bodies));
        // Every root but the replaced one and the kid met once, in the list's order.
        std::vector<std::string> expected;
        for (int i = 0; i < kRoots; ++i) {
            if (i == c.replaced) {
                if (c.kid > c.replaced) expected.push_back("p.f" + std::to_string(c.kid));
                continue;
            }
            if (i == c.kid && c.kid > c.replaced) continue;
            expected.push_back("f" + std::to_string(i));
        }
        std::vector<std::string> names;
        for (const auto& f : fields) names.push_back(f.name);
        EXPECT_EQ(names, expected);
    }
}

TEST(FormModel, TheTreeIsReadTo64Levels) {
    // Node k (level k) has the kids node k+1 and a leaf, which lies at level k+1.
    std::vector<std::string> others;
    const int levels = 70;
    for (int k = 0; k < levels; ++k) {
        const int node = 4 + 2 * k, leaf = node + 1;
        others.push_back("<< /T (n" + std::to_string(k) + ") /FT /Tx /Kids [" + std::to_string(node + 2) + " 0 R " +
                         std::to_string(leaf) + " 0 R] >>");
        others.push_back("<< /T (leaf) /Rect [0 0 1 1] >>");
    }
    others.push_back("<< /T (end) >>");
    const auto fields = read_one_page("/AcroForm << /Fields [4 0 R] >>", "", others);
    EXPECT_EQ(fields.size(), 64u);  // the leaves at levels 1 to 64
}

TEST(FormModel, KidsWithNamesMakeANodeInnerAndTheRestAreWidgets) {
    const auto fields = read_one_page(
        "/AcroForm << /Fields [4 0 R 7 0 R 9 0 R] >>", "",
        {// an inner node: the named kid is walked, the widget kid ignored
         "<< /T (a) /FT /Tx /Kids [5 0 R 6 0 R] >>", "<< /T (b) /Rect [0 0 1 1] >>",
         "<< /Subtype /Widget /Rect [0 0 1 1] >>",
         // a terminal with Rect and widget kids: one widget, itself
         "<< /T (merged) /FT /Tx /Rect [0 0 2 2] /Kids [8 0 R] >>", "<< /Subtype /Widget /Rect [0 0 3 3] >>",
         // a kid without T carrying FT is still a widget; its field keeps the name
         "<< /T (root) /FT /Btn /Kids [10 0 R] >>", "<< /FT /Tx /Subtype /Widget /Rect [0 0 4 4] >>"});
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0].name, "a.b");
    ASSERT_EQ(fields[1].widgets.size(), 1u);
    EXPECT_EQ(fields[1].widgets[0].id, (cos::ObjectId{7, 0}));
    EXPECT_EQ(fields[2].name, "root");
    EXPECT_EQ(fields[2].kind, FieldKind::CheckBox);
    EXPECT_EQ(fields[2].widgets.at(0).id, (cos::ObjectId{10, 0}));
}

TEST(FormModel, InheritedAttributes) {
    const auto fields = read_one_page(
        "/AcroForm << /Fields [4 0 R 8 0 R] /DA (/Cour 9 Tf 0 g) /Q 1 >>", "",
        {"<< /T (p) /FT /Tx /Ff 4096 /MaxLen 10 /V (parent) /Kids [5 0 R 6 0 R 7 0 R] >>",
         "<< /T (x) /Ff -1 /MaxLen -5 /Rect [0 0 1 1] >>",  // Ff out of range keeps 4096
         "<< /T (y) /Ff 4294967296 /DA /Helv /Q 2 /Rect [0 0 1 1] >>",
         "<< /T () /MaxLen 3.0 /DV [(a) /b 5] /Rect [0 0 1 1] >>",
         "<< /T () /FT /Ch /Rect [0 0 1 1] >>"});
    ASSERT_EQ(fields.size(), 4u);
    const FormField& x = fields[0];
    EXPECT_EQ(x.name, "p.x");
    EXPECT_EQ(x.flags, 4096u);
    EXPECT_TRUE(x.has_flag(FieldFlag::Multiline));
    EXPECT_FALSE(x.max_len);  // a negative MaxLen lifts the parent's limit
    EXPECT_EQ(x.value, std::vector<std::string>{"parent"});
    EXPECT_EQ(x.default_appearance, "/Cour 9 Tf 0 g");
    EXPECT_EQ(x.quadding, 1);
    EXPECT_EQ(fields[1].flags, 4096u);
    EXPECT_EQ(fields[1].default_appearance, "Helv");
    EXPECT_EQ(fields[1].quadding, 2);
    EXPECT_EQ(fields[2].name, "p.");  // an empty partial name still joins
    EXPECT_EQ(fields[2].max_len, 3u);
    EXPECT_EQ(fields[2].default_value, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(fields[3].name, "");
    EXPECT_EQ(fields[3].kind, FieldKind::List);
    EXPECT_EQ(fields[3].default_appearance, "/Cour 9 Tf 0 g");
}

TEST(FormModel, KindsFromTypeAndFlags) {
    const struct {
        std::string entries;
        std::optional<FieldKind> kind;
    } cases[] = {
        {"/FT /Tx /Ff 65536", FieldKind::Text},           {"/FT /Btn /Ff 98304", FieldKind::PushButton},
        {"/FT /Btn /Ff 32768", FieldKind::Radio},         {"/FT /Btn", FieldKind::CheckBox},
        {"/FT /Ch /Ff 131072", FieldKind::Combo},         {"/FT /Ch", FieldKind::List},
        {"/FT /Sig", FieldKind::Signature},               {"/FT /Xx", std::nullopt},
        {"/FT (Tx)", std::nullopt},                       {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entries);
        const auto fields = read_one_page("/AcroForm << /Fields [4 0 R] >>", "",
                                          {"<< /T (f) " + c.entries + " /Rect [0 0 1 1] >>"});
        ASSERT_EQ(fields.size(), c.kind ? 1u : 0u);
        if (c.kind) {
            EXPECT_EQ(fields[0].kind, *c.kind);
        }
    }
}

TEST(FormModel, ValuesConvertByKind) {
    const struct {
        std::string value;
        std::vector<std::string> texts;
    } cases[] = {
        {"(Off)", {}},
        {"/Off", {}},
        {"()", {}},
        {"[(Off) ()]", {"Off", ""}},
        {"5", {}},
        {"/Yes", {"Yes"}},
        {"/A#23B", {"A#23B"}},
        {"<FEFF00E9>", {"\xC3\xA9"}},
        {"[1 /x (y) 6 0 R]", {"x", "y", "ref"}},
        {"6 0 R", {"ref"}},
        {"7 0 R", {"\xE2\x82\xAC"}},  // a stream holding UTF-16BE text
        {"8 0 R", {""}},              // corrupt data: what decodes of it, here nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const auto fields = read_one_page("/AcroForm << /Fields [4 0 R] >>", "",
                                          {"<< /T (f) /FT /Tx /V " + c.value + " /Rect [0 0 1 1] >>", "<< >>",
                                           "(ref)", "<< /Length 4 >>\nstream\n\xFE\xFF\x20\xAC\nendstream",
                                           "<< /Length 3 /Filter /FlateDecode >>\nstream\nabc\nendstream"});
        ASSERT_EQ(fields.size(), 1u);
        EXPECT_EQ(fields[0].value, c.texts);
    }
}

TEST(FormModel, ValueAndScriptStreamsAreReadWithinTheirLimit) {
    cos::Document doc = open_pdf(form_bodies(
        "/AcroForm << /Fields [4 0 R] >>", {""},
        {"<< /T (f) /FT /Tx /V 5 0 R /AA << /F 6 0 R >> /Rect [0 0 1 1] >>", "null", "<< /S /JavaScript /JS 5 0 R >>"}));
    // Just past the limit, compressed: a value stream and a script stream both read as absent.
    const std::string big(kMaxValueStream + 1, 'A');
    doc.set_object(5, 0, cos::Object::stream(cos::Stream::new_flate(cos::Dictionary(), base::as_bytes(big))));
    const auto fields = read_form_fields(doc);
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_TRUE(fields[0].value.empty());
    EXPECT_TRUE(fields[0].scripts.custom_kinds.empty());
    const std::string fits(kMaxValueStream, 'A');
    doc.set_object(5, 0, cos::Object::stream(cos::Stream::new_flate(cos::Dictionary(), base::as_bytes(fits))));
    EXPECT_EQ(read_form_fields(doc).at(0).value.at(0).size(), kMaxValueStream);
}

TEST(FormModel, WidgetsOnStatesRectanglesRotationsAndFlags) {
    const auto fields = read_one_page(
        "/AcroForm << /Fields [4 0 R 5 0 R 6 0 R] >>", "4 0 R 5 0 R 6 0 R",
        {"<< /T (box) /FT /Btn /AS /Yes /AP << /N << /Off 9 0 R /Yes 9 0 R >> >> /Rect [10 20 5 2] "
         "/MK << /R -90 >> /F 128 >>",
         "<< /T (text) /FT /Tx /AP << /N << /Off 9 0 R /On 9 0 R >> >> /Rect [1 2 3] /MK << /R 45 >> /F 2 >>",
         "<< /T (radio) /FT /Btn /Ff 32768 /Kids [7 0 R 8 0 R] >>",
         "<< /AP << /N << /a#20b 9 0 R >> >> /Rect [0 0 1 1] /MK << /R 450 >> /F 32 >>",
         "<< /AP << /N << /Off 9 0 R >> >> /Rect [0 0 1 1] /MK << /R 89.6 >> /F (x) >>",
         "<< >>"});
    ASSERT_EQ(fields.size(), 3u);
    const FieldWidget& box = fields[0].widgets.at(0);
    EXPECT_EQ(box.on_state, "Yes");
    EXPECT_EQ(box.appearance_state, "Yes");
    EXPECT_EQ(box.rect, (geom::Rect{5, 2, 10, 20}));
    EXPECT_EQ(box.rotation, 270u);
    EXPECT_TRUE(box.locked);
    EXPECT_TRUE(fields[0].locked());
    const FieldWidget& text = fields[1].widgets.at(0);
    EXPECT_FALSE(text.on_state);  // only check boxes and radio buttons have one
    EXPECT_EQ(text.rect, geom::Rect{});
    EXPECT_EQ(text.rotation, 0u);
    EXPECT_TRUE(text.hidden);
    ASSERT_EQ(fields[2].widgets.size(), 2u);
    EXPECT_EQ(fields[2].widgets[0].on_state, "a b");
    EXPECT_EQ(fields[2].widgets[0].rotation, 90u);
    EXPECT_TRUE(fields[2].widgets[0].hidden);  // NoView
    EXPECT_FALSE(fields[2].widgets[1].on_state);
    EXPECT_EQ(fields[2].widgets[1].rotation, 90u);
    EXPECT_FALSE(fields[2].widgets[1].hidden);
    EXPECT_FALSE(fields[2].locked());
}

TEST(FormModel, OptionsAndAlternateNames) {
    const auto fields = read_one_page(
        "/AcroForm << /Fields [4 0 R] >>", "",
        {"<< /T (c) /FT /Ch /Opt [[(1) (One)] (Two) 7 /N#23 [(solo)] [5 0 R /L]] /TU <FEFF0041> /Rect [0 0 1 1] >>",
         "(five)"});
    ASSERT_EQ(fields.size(), 1u);
    const std::vector<FieldOption> want = {{"1", "One"}, {"Two", "Two"}, {"N#23", "N#23"}, {"five", "L"}};
    EXPECT_EQ(fields[0].options, want);
    EXPECT_EQ(fields[0].alternate_name, "A");
}

TEST(FormModel, RecognisedAndCustomScripts) {
    const auto fields = read_one_page(
        "/AcroForm << /Fields [4 0 R 5 0 R 6 0 R] >>", "",
        {"<< /T (a) /FT /Tx /Rect [0 0 1 1] /AA << /F << /JS (AFNumber_Format\\(2, 0, 0, 0, \"\", true\\);) >> "
         "/K << /JS (AFNumber_Keystroke\\(2\\);) >> /V << /JS (AFRange_Validate\\(true, 0, true, 9\\);) >> "
         "/C << /JS (AFSimple_Calculate\\(\"SUM\", \"b, c\"\\);) >> >> >>",
         "<< /T (b) /FT /Tx /Kids [7 0 R] >>",
         "<< /T (c) /FT /Tx /Rect [0 0 1 1] /AA << /F << /JS (custom\\(\\);) >> /K << /JS (  ) >> "
         "/V << /JS <FEFF0078> >> /C << /S /JavaScript >> >> >>",
         // b's one widget carries the actions: the mask of its keystroke script is its format
         "<< /Subtype /Widget /Rect [0 0 1 1] /AA << /K << /JS (AFSpecial_KeystrokeEx\\('99'\\)) >> "
         "/C << /JS (keep\\(\\);) >> >> >>"});
    ASSERT_EQ(fields.size(), 3u);
    const FieldScripts& a = fields[0].scripts;
    EXPECT_EQ(a.format, AfFormat(AfFormat::Number{"", true, 2, 0, 0}));
    EXPECT_EQ(a.validation, (RangeValidation{0.0, 9.0}));
    EXPECT_EQ(a.calculation, FieldCalculation(FieldCalculation::Simple{SimpleCalculation::Sum, {"b", "c"}}));
    EXPECT_TRUE(a.custom_kinds.empty());  // the keystroke beside a format is not read
    const FieldScripts& b = fields[1].scripts;
    EXPECT_EQ(b.format, AfFormat(AfFormat::SpecialMask{"99"}));
    EXPECT_EQ(b.custom_kinds, std::vector<std::string>{"calculate"});
    EXPECT_EQ(b.custom_calculate, "keep();");
    const FieldScripts& c = fields[2].scripts;
    EXPECT_TRUE(c.format.holds<AfFormat::None>());
    EXPECT_EQ(c.custom_kinds, (std::vector<std::string>{"format", "validate"}));
    EXPECT_EQ(c.custom_format, "custom();");
    EXPECT_FALSE(c.custom_keystroke);  // blank
    EXPECT_EQ(c.custom_validate, "x");
}

TEST(FormModel, PageListWidgetPagesAndTabOrder) {
    // Pages: 3 (Tabs R), 5 (Tabs C) and 6 (annotation order), under an inner node 4 that
    // lists 5 twice and a Page node 6 that has Kids of its own.
    const cos::Document doc = open_pdf(
        {"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [7 0 R 8 0 R 9 0 R 10 0 R 11 0 R 12 0 R 13 0 R 14 0 R] >> >>",
         "<< /Type /Pages /Kids [3 0 R 4 0 R] >>",
         "<< /Type /Page /Tabs /R /Annots [7 0 R 8 0 R 9 0 R] >>",
         "<< /Kids [5 0 R 5 0 R 6 0 R] >>",
         "<< /Type /Page /Tabs /C /Annots [10 0 R 11 0 R 13 0 R] >>",
         "<< /Type /Page /Kids [3 0 R] /Annots [null 12 0 R 13 0 R] >>",
         "<< /T (r1) /FT /Tx /Rect [10 700 100 720] >>",
         "<< /T (r2) /FT /Tx /Rect [200 702 300 722] >>",
         "<< /T (r3) /FT /Tx /Rect [10 650 100 670] >>",
         "<< /T (c1) /FT /Tx /Rect [101 100 151 120] >>",
         "<< /T (c2) /FT /Tx /Rect [100 200 150 220] >>",
         "<< /T (a1) /FT /Tx /Rect [0 0 1 1] >>",
         "<< /T (twice) /FT /Tx /Rect [400 900 401 901] >>",
         "<< /T (nowhere) /FT /Tx /Rect [0 0 1 1] >>"});
    EXPECT_EQ(form_page_ids(doc), (std::vector<cos::ObjectId>{{3, 0}, {5, 0}, {6, 0}}));
    const Form form = read_form(doc);
    const auto page_and_tab = [&](std::string_view name) {
        const FieldWidget& w = find_field(form.fields, name)->widgets.at(0);
        return std::pair(w.page, w.tab_order);
    };
    using P = std::pair<std::optional<std::size_t>, std::optional<std::size_t>>;
    EXPECT_EQ(page_and_tab("r1"), P(0, 0));
    EXPECT_EQ(page_and_tab("r2"), P(0, 1));
    EXPECT_EQ(page_and_tab("r3"), P(0, 2));
    EXPECT_EQ(page_and_tab("c2"), P(1, 3));  // one column, top first
    EXPECT_EQ(page_and_tab("c1"), P(1, 4));
    EXPECT_EQ(page_and_tab("twice"), P(1, 5));  // the first page listing it
    EXPECT_EQ(page_and_tab("a1"), P(2, 6));
    EXPECT_EQ(page_and_tab("nowhere"), P(std::nullopt, std::nullopt));
}

TEST(FormModel, NameEscapes) {
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {{"A#B", "A#23B"}, {"A\xFF", "A#FF"}, {"a b", "a b"}, {"\xC3\xA9", "\xC3\xA9"}, {"x\x80 #", "x#80#20#23"}};
    for (const auto& c : cases) {
        EXPECT_EQ(encode_name_escapes(c.bytes), c.text) << c.bytes;
        EXPECT_EQ(decode_name_escapes(c.text), c.bytes) << c.text;
    }
    EXPECT_EQ(decode_name_escapes("A#2"), "A#2");
    EXPECT_EQ(decode_name_escapes("#4a"), "J");
    EXPECT_EQ(decode_name_escapes("#g1#"), "#g1#");
}

TEST(FormModel, ErrorMessages) {
    EXPECT_EQ(FormError::no_fields().message(), "the document has no form fields");
    EXPECT_EQ(FormError::no_such_field("a\"b").message(), "there is no field named \"a\\\"b\"");
    EXPECT_EQ(FormError::read_only("x\\y\n\x01").message(), "\"x\\\\y\\n\\u{1}\" is read-only");
    EXPECT_EQ(FormError::message_text("the page has no annotations").message(), "the page has no annotations");
    EXPECT_EQ(FormError(cos::CosError::not_dictionary({7, 0})).message(), "object 7 0 R is not a dictionary");
}

TEST(FormModel, NeedAppearancesAndPdfaDeclarations) {
    const auto need = [](const std::string& acroform, const std::vector<std::string>& others = {}) {
        return need_appearances(open_pdf(form_bodies(acroform, {}, others)));
    };
    EXPECT_TRUE(need("/AcroForm << /NeedAppearances true >>"));
    EXPECT_TRUE(need("/AcroForm 3 0 R", {"<< /NeedAppearances 4 0 R >>", "true"}));
    EXPECT_FALSE(need("/AcroForm << /NeedAppearances 1 >>"));
    EXPECT_FALSE(need("/AcroForm << >>"));
    EXPECT_FALSE(need(""));

    const auto pdfa = [](const std::string& stream) {
        return declares_pdfa(open_pdf(form_bodies("/Metadata 3 0 R", {}, {stream})));
    };
    const std::string xmp = "<x:xmpmeta><rdf:Description pdfaid:part=\"2\"/></x:xmpmeta>";
    EXPECT_TRUE(pdfa("<< /Length " + std::to_string(xmp.size()) + " >>\nstream\n" + xmp + "\nendstream"));
    EXPECT_FALSE(pdfa("<< /Length 4 /Filter /FlateDecode >>\nstream\nxxxx\nendstream"));
    EXPECT_FALSE(pdfa("<< /Type /Metadata >>"));
}

TEST(FormModel, SetNeedAppearancesWritesWhereTheDictionaryLives) {
    // In the catalog itself.
    cos::Document direct = open_pdf(form_bodies("/AcroForm << /Fields [] >>", {}, {}));
    ASSERT_TRUE(set_need_appearances(direct));
    EXPECT_TRUE(need_appearances(direct));
    EXPECT_TRUE(direct.is_object_changed(1));
    // In its own object.
    cos::Document referenced = open_pdf(form_bodies("/AcroForm 3 0 R", {}, {"<< /Fields [] >>"}));
    ASSERT_TRUE(set_need_appearances(referenced));
    EXPECT_TRUE(need_appearances(referenced));
    EXPECT_EQ(referenced.iter_changes(), std::vector<std::uint32_t>{3});
    // Nothing to change: already set, a PDF/A document, no AcroForm, a reference to no dictionary.
    const std::string xmp = "pdfaid:part";
    for (const auto& bodies :
         {form_bodies("/AcroForm << /NeedAppearances true >>", {}, {}),
          form_bodies("/AcroForm << >> /Metadata 3 0 R", {}, {"<< /Length 11 >>\nstream\n" + xmp + "\nendstream"}),
          form_bodies("", {}, {}), form_bodies("/AcroForm 3 0 R", {}, {"5"})}) {
        cos::Document doc = open_pdf(bodies);
        ASSERT_TRUE(set_need_appearances(doc));
        EXPECT_FALSE(doc.is_modified());
    }
}

TEST(FormModel, ActionScripts) {
    const cos::Document doc = open_pdf(form_bodies(
        "", {}, {"<< /Length 3 >>\nstream\na\xFF" "b\nendstream"}));
    const auto script = [&](const std::string& js) {
        const cos::Document d = open_pdf(form_bodies("", {}, {"<< /Length 3 >>\nstream\na\xFF" "b\nendstream",
                                                              "<< /S /JavaScript /JS " + js + " >>"}));
        return widget_action_script(d, *d.get_object(4));
    };
    EXPECT_EQ(script("(go\\(\\))"), "go()");
    EXPECT_EQ(script("<FEFF00E9>"), "\xC3\xA9");
    EXPECT_EQ(script("3 0 R"), "a\xEF\xBF\xBD" "b");  // invalid UTF-8 replaced
    EXPECT_EQ(script("/Name"), std::nullopt);
    EXPECT_EQ(widget_action_script(doc, cos::Object::from_i64(1)), std::nullopt);
}

}  // namespace
}  // namespace zt_forms_test
