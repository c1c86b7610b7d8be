// Fields at layout: borders and captions, fixed content with its warnings, and every
// member of the widget record.
#include <gtest/gtest.h>

#include "layout/field_content.hpp"
#include "layout_fixture.hpp"
#include "zantorel/base/base64.hpp"

using namespace zantorel;
using namespace zantorel::xfa;
using layout_fixture::data_of;
using layout_fixture::form_of;

namespace {

struct Laid {
    XfaTemplate form;
    std::optional<DataNode> data;
    LayoutState state;

    explicit Laid(std::string_view body, std::optional<std::string> data_body = std::nullopt)
        : form(form_of("", body)) {
        if (data_body) data = data_of(*data_body);
        state.form = &form;
        state.data_root = data ? &*data : nullptr;
        state.pages.emplace_back();
        state.phase = LayoutPhase::Fresh;
        state.area = {0, 0, 612, 720};
    }
    XfaResult<void> lay_out(std::size_t i, LayoutRect rect, const GroupMemberFacts* member = nullptr) {
        LayoutContext ctx = LayoutContext::root();
        ctx.som_path = "form1[0]";
        return lay_out_field(state, *form.root.children.at(i).as_field(), rect, ctx, 0, member);
    }
    const std::vector<PageItem>& items() const { return state.pages.back().items; }
    std::vector<const XfaWidget*> widgets() const {
        std::vector<const XfaWidget*> out;
        for (const PageItem& item : items())
            if (const auto* field = item.as_field()) out.push_back(field->widget.get());
        return out;
    }
    const XfaWidget& widget() const {
        const auto all = widgets();
        EXPECT_EQ(all.size(), 1u);
        static const XfaWidget none;
        return all.empty() ? none : *all.back();
    }
};

}  // namespace

TEST(FieldCaptions, CutFromTheFieldBox) {
    const struct {
        const char* caption;
        LayoutRect widget;
        bool drawn;
    } cases[] = {
        {"<caption reserve=\"30pt\"><value><text>Name</text></value></caption>", {40, 20, 70, 20}, true},
        {"<caption reserve=\"30pt\" placement=\"inline\"><value><text>Name</text></value></caption>", {40, 20, 70, 20}, true},
        {"<caption reserve=\"30pt\" placement=\"right\"><value><text>Name</text></value></caption>", {10, 20, 70, 20}, true},
        {"<caption reserve=\"8pt\" placement=\"top\"><value><text>N</text></value></caption>", {10, 28, 100, 12}, true},
        {"<caption reserve=\"8pt\" placement=\"bottom\"><value><text>N</text></value></caption>", {10, 20, 100, 12}, true},
        {"<caption reserve=\"30pt\" presence=\"invisible\"><value><text>Name</text></value></caption>", {40, 20, 70, 20}, false},
        {"<caption reserve=\"30pt\" presence=\"hidden\"><value><text>Name</text></value></caption>", {10, 20, 100, 20}, false},
    };
    for (const auto& c : cases) {
        Laid laid(std::string("<field name=\"f\">") + c.caption + "</field>");
        ASSERT_TRUE(laid.lay_out(0, {10, 20, 100, 20}));
        const XfaWidget& w = laid.widget();
        EXPECT_EQ((LayoutRect{w.x, w.y, w.w, w.h}), c.widget) << c.caption;
        bool any_text = false;
        for (const PageItem& item : laid.items()) any_text |= item.as_text() != nullptr;
        EXPECT_EQ(any_text, c.drawn) << c.caption;
    }
    // A reserve wider than the field leaves no room for a widget.
    Laid wide("<field name=\"f\"><caption reserve=\"150pt\"><value><text>N</text></value></caption></field>");
    ASSERT_TRUE(wide.lay_out(0, {0, 0, 100, 20}));
    EXPECT_TRUE(wide.widgets().empty());
    EXPECT_EQ(wide.state.field_count, 0u);
}

TEST(FieldWidgets, ValuesFromDataOrTemplate) {
    Laid laid("<field name=\"name\"><value><text> Ada </text></value></field>"
              "<field name=\"city\"><value><text>Oslo</text></value></field>"
              "<field name=\"when\"><ui><dateTimeEdit/><picture>date{MM/DD/YYYY}</picture></ui></field>"
              "<field name=\"since\"><ui><dateTimeEdit/><picture>date{EEE, MMM D, YYYY}</picture></ui>"
              "<value><date>someday</date></value></field>"
              "<field name=\"secret\"><ui><passwordEdit/></ui></field>"
              "<field name=\"fixed\" access=\"nonInteractive\"><value><text>Template</text></value></field>",
              "<form1><name>Grace</name><when>2024-03-05</when><fixed>Data</fixed><secret> pw </secret></form1>");
    for (std::size_t i = 0; i < 6; ++i) ASSERT_TRUE(laid.lay_out(i, {0, 30.0 * i, 200, 20}));
    const auto w = laid.widgets();
    ASSERT_EQ(w.size(), 5u);
    EXPECT_EQ(w[0]->value, "Grace");
    EXPECT_EQ(w[0]->default_value, "Ada");
    EXPECT_EQ(w[0]->som_path, "form1[0].name[0]");
    EXPECT_EQ(w[1]->value, "Oslo");
    EXPECT_EQ(w[2]->kind.kind, XfaWidgetKind::Kind(XfaWidgetKind::Date{"mm/dd/yyyy"}));
    EXPECT_EQ(w[2]->value, "03/05/2024");
    EXPECT_EQ(w[3]->kind.kind, XfaWidgetKind::Kind(XfaWidgetKind::Date{"ddd, mmm d, yyyy"}));
    EXPECT_EQ(w[3]->value, "someday");
    EXPECT_EQ(w[4]->kind.kind, XfaWidgetKind::Kind(XfaWidgetKind::Password{}));
    EXPECT_EQ(w[4]->value, "pw");
    // The non-interactive field shows its template value and has no widget.
    bool template_text = false;
    for (const PageItem& item : laid.items())
        if (const auto* text = item.as_text()) template_text |= text->text == "Template";
    EXPECT_TRUE(template_text);
}

TEST(FieldWidgets, DatePatternsPassOnlyTheirLetters) {
    const std::pair<std::optional<std::string>, const char*> cases[] = {
        {"date{MM/DD/YYYY}", "mm/dd/yyyy"}, {"date{EEE, MMM D, YYYY}", "ddd, mmm d, yyyy"},
        {"YYYY.MM.DD", "yyyy.mm.dd"},       {"date{YYYY-MM-DDZ}", "yyyy-mm-dd"},
        {"date{'YYYY'}", "yyyy-mm-dd"},     {"date{YY\\MM}", "yyyy-mm-dd"},
        {"date{ }", "yyyy-mm-dd"},          {std::nullopt, "yyyy-mm-dd"},
        {"date{JJJ YYYY", "yyyy-mm-dd"},    {"J", "j"},
    };
    for (const auto& [picture, pattern] : cases) EXPECT_EQ(widget_date_pattern(picture), pattern) << picture.value_or("-");
}

TEST(FieldWidgets, CheckBoxesAndRadios) {
    Laid laid("<field name=\"yes\"><ui><checkButton/></ui><items><text>Yes</text><text>No</text></items></field>"
              "<field name=\"plain\"><ui><checkButton/></ui><para vAlign=\"middle\"/></field>"
              "<field name=\"member\"><ui><checkButton/></ui></field>",
              "<form1><yes>Yes</yes><plain>0</plain></form1>");
    ASSERT_TRUE(laid.lay_out(0, {0, 0, 30, 8}));
    ASSERT_TRUE(laid.lay_out(1, {0, 100, 30, 30}));
    GroupMemberFacts facts{std::nullopt, "choice", "2", true};
    ASSERT_TRUE(laid.lay_out(2, {0, 200, 30, 30}, &facts));
    const auto w = laid.widgets();
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[0]->kind.kind, XfaWidgetKind::Kind(XfaWidgetKind::Check{"Yes"}));
    EXPECT_EQ(w[0]->item_texts, (std::vector<std::string>{"Yes", "No"}));
    EXPECT_EQ(w[0]->value, "Yes");
    EXPECT_EQ((LayoutRect{w[0]->x, w[0]->y, w[0]->w, w[0]->h}), (LayoutRect{0, 0, 8, 8}));
    EXPECT_EQ(w[0]->look, (WidgetLook{Rgb{0, 0, 0}, Rgb{1, 1, 1}, 0.5, BorderKind::Box}));
    EXPECT_EQ(w[1]->item_texts, (std::vector<std::string>{"1", ""}));
    EXPECT_EQ(w[1]->value, std::nullopt);
    EXPECT_EQ(w[1]->y, 110);  // a 10-point square in the middle of 30
    EXPECT_EQ(w[2]->kind.kind, XfaWidgetKind::Kind(XfaWidgetKind::Radio{"choice", "2"}));
    EXPECT_EQ(w[2]->value, "1");
}

TEST(FieldWidgets, ChoicesButtonsAndLooks) {
    Laid laid("<field name=\"pick\"><ui><choiceList open=\"always\"/></ui>"
              "<items><text>One</text><text>Two</text></items><items save=\"1\"><text>1</text></items>"
              "<value><text>Two</text></value></field>"
              "<field name=\"go\"><ui><button/></ui><border><edge thickness=\"2pt\"><color value=\"255,0,0\"/></edge>"
              "<fill><color value=\"0,0,255\"/></fill></border><caption><value><text> Print </text></value>"
              "<font size=\"14pt\"/></caption>"
              "<event activity=\"click\"><script>xfa.host.print();</script></event></field>"
              "<field name=\"line\"><ui><textEdit><border><edge presence=\"hidden\"/><edge presence=\"hidden\"/>"
              "<edge thickness=\"1pt\"/><edge presence=\"hidden\"/></border></textEdit></ui></field>");
    for (std::size_t i = 0; i < 3; ++i) ASSERT_TRUE(laid.lay_out(i, {0, 30.0 * i, 200, 20}));
    const auto w = laid.widgets();
    ASSERT_EQ(w.size(), 3u);
    const auto* choice = std::get_if<XfaWidgetKind::Choice>(&w[0]->kind.kind);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->items, (std::vector<std::pair<std::string, std::string>>{{"1", "One"}, {"Two", "Two"}}));
    EXPECT_EQ(w[0]->value, "Two");
    EXPECT_EQ(w[1]->kind.kind, XfaWidgetKind::Kind(XfaWidgetKind::Button{"Print"}));
    EXPECT_EQ(w[1]->action, (WidgetAction{WidgetAction::Print{}}));
    EXPECT_EQ(w[1]->font.size, 14);
    EXPECT_EQ(w[1]->look.border_color, (Rgb{1, 0, 0}));
    EXPECT_EQ(w[1]->look.fill, (Rgb{0, 0, 1}));
    EXPECT_EQ(w[1]->look.border_width, 2);
    // The button's border and caption go on the widget, not the page.
    for (const PageItem& item : laid.items()) EXPECT_FALSE(item.as_line() || item.as_text());
    EXPECT_EQ(w[2]->look.border_kind, BorderKind::Underline);
}

TEST(FieldWidgets, ClickScripts) {
    const std::pair<const char*, std::optional<WidgetAction>> cases[] = {
        {"xfa.host.print();", WidgetAction{WidgetAction::Print{}}},
        {"app.execMenuItem(\"Print\")", WidgetAction{WidgetAction::Print{}}},
        {"xfa.host.resetData()", WidgetAction{WidgetAction::ResetForm{}}},
        {"app.execMenuItem(\"SaveAs\")", WidgetAction{WidgetAction::SaveAs{}}},
        {"app.launchURL(\"https://example.com/a?b='c'\", true);", WidgetAction{WidgetAction::OpenUrl{"https://example.com/a?b='c'"}}},
        {"app.launchURL( 'x' )", WidgetAction{WidgetAction::OpenUrl{"x"}}},
        {"app.launchURL(address)", std::nullopt},
        {"app.launchURL(\"open", std::nullopt},
        {"a = 1; xfa.host.print()", WidgetAction{WidgetAction::RunScript{"a = 1; xfa.host.print()"}}},
        {"doSomething()", WidgetAction{WidgetAction::RunScript{"doSomething()"}}},
    };
    for (const auto& [script, action] : cases) {
        FieldNode field;
        field.widget = WidgetKind::Button;
        field.events.push_back({"click", script, false});
        EXPECT_EQ(click_action(field), action) << script;
    }
    FieldNode other;
    other.events.push_back({"calculate", "xfa.host.print()", false});
    EXPECT_EQ(click_action(other), std::nullopt);
}

TEST(FieldContent, FixedContentAndItsWarnings) {
    const std::string png = base::encode_base64(std::string_view("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x02\0\0\0\x01", 24));
    Laid laid("<field name=\"photo\"><ui><imageEdit/></ui></field>"
              "<field name=\"logo\"><ui><imageEdit/></ui></field>"
              "<field name=\"bars\"><ui><barcode/></ui><value><text>12345</text></value></field>"
              "<field name=\"odd\"><ui><signature/></ui></field>"
              "<field name=\"tiny\"/><field name=\"tiny\"/>",
              "<form1><photo>" + png + "</photo><logo>!!not base64!!</logo></form1>");
    ASSERT_TRUE(laid.lay_out(0, {0, 0, 100, 100}));
    ASSERT_TRUE(laid.lay_out(1, {0, 100, 100, 100}));
    ASSERT_TRUE(laid.lay_out(2, {0, 200, 100, 20}));
    ASSERT_TRUE(laid.lay_out(3, {0, 300, 100, 20}));
    ASSERT_TRUE(laid.lay_out(4, {0, 400, 100, 0.5}));
    ASSERT_TRUE(laid.lay_out(5, {0, 400, 100, 20}));
    EXPECT_EQ(laid.state.warnings,
              (std::vector<std::string>{"logo: the data holds no readable picture (not base64) and is left out",
                                        "barcode fields show their value as text, not as bars"}));
    const PageItem::Image* image = laid.items().at(0).as_image();
    ASSERT_TRUE(image);
    EXPECT_EQ((LayoutRect{image->x, image->y, image->w, image->h}), (LayoutRect{0, 0, 100, 50}));
    const auto w = laid.widgets();
    ASSERT_EQ(w.size(), 4u);  // two image fields, the signature and the second tiny field
    EXPECT_EQ(w[0]->kind.kind, XfaWidgetKind::Kind(XfaWidgetKind::Image{}));
    EXPECT_EQ(w[0]->look, WidgetLook{});
    EXPECT_EQ(w[2]->kind.kind, XfaWidgetKind::Kind(XfaWidgetKind::Signature{}));
    EXPECT_EQ(w[3]->partial_name, "tiny_2");  // the dropped one counted its name
    EXPECT_EQ(laid.state.field_count, 4u);
}

TEST(FieldContent, TextLongerThanAPageIsFixed) {
    std::string long_text;
    for (int i = 0; i < 80; ++i) long_text += "line " + std::to_string(i) + "\n";
    Laid laid("<field name=\"notes\"><ui><textEdit multiLine=\"1\"/></ui></field>"
              "<field name=\"boxed\" h=\"800pt\"><ui><textEdit multiLine=\"1\"/></ui></field>",
              "<form1><notes>" + long_text + "</notes><boxed>" + long_text + "</boxed></form1>");
    ASSERT_TRUE(laid.lay_out(0, {0, 0, 300, 800}));
    EXPECT_TRUE(laid.widgets().empty());
    EXPECT_EQ(laid.state.warnings, (std::vector<std::string>{
                                       "notes: its text is longer than a page; it is shown across pages and can't be "
                                       "edited here"}));
    EXPECT_GT(laid.items().size(), 70u);
    ASSERT_TRUE(laid.lay_out(1, {0, 0, 300, 800}));
    EXPECT_EQ(laid.widgets().size(), 1u);
}
