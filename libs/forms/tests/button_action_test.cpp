// What pressing a push button does: actions read from the button and its widgets,
// and the button scripts that stand for plain actions.
#include "forms_fixture.hpp"

#include "zantorel/forms/button_action.hpp"
#include "zantorel/forms/model.hpp"

namespace zt_forms_test {
namespace {

using namespace zantorel::forms;

// The action of a push button (object 6) on the second of three pages (3, 4, 5),
// with further objects from 7 on.
std::optional<ButtonAction> action_of(const std::string& button_entries, const std::vector<std::string>& others = {}) {
    std::vector<std::string> bodies =
        form_bodies("/AcroForm << /Fields [6 0 R] >>", {"", "6 0 R", ""},
                    {"<< /T (go) /FT /Btn /Ff 65536 /Rect [0 0 9 9] " + button_entries + " >>"});
    bodies.insert(bodies.end(), others.begin(), others.end());
    const auto fields = read_form_fields(open_pdf(bodies));
    EXPECT_EQ(fields.size(), 1u);
    return fields.empty() ? std::nullopt : fields[0].button_action;
}

TEST(ButtonActions, ReadFromTheButtonOrItsWidgets) {
    using A = ButtonAction;
    EXPECT_EQ(action_of("/ZTXfaImage true /A << /S /URI /URI (http://x) >>"), A(A::ImportIcon{}));
    EXPECT_EQ(action_of("/A << /S /URI /URI (http://x) >>"), A(A::Uri{"http://x"}));
    EXPECT_EQ(action_of("/A << /S /URI >>"), std::nullopt);
    EXPECT_EQ(action_of("/AA << /U << /S /GoTo /D [5 0 R /Fit] >> >>"), A(A::GoToPage{2}));
    EXPECT_EQ(action_of("/A << /S /GoTo /D (named) >>"), std::nullopt);
    EXPECT_EQ(action_of("/A << /S /GoTo /D [7 0 R] >>", {"<< /Type /Page >>"}), std::nullopt);  // on no page
    EXPECT_EQ(action_of("/A << /S /Hide /T (a.b) >>"), A(A::Hide{{"a.b"}, true}));
    EXPECT_EQ(action_of("/A << /S /Hide /T [7 0 R (x) 5] /H false >>",
                        {"<< /T (c) /Parent 8 0 R >>", "<< /T (b) >>"}),
              A(A::Hide{{"b.c", "x"}, false}));
    EXPECT_EQ(action_of("/A << /S /Named /N /NextPage >>"), A(A::Named{"NextPage"}));
    EXPECT_EQ(action_of("/A << /S /Named /N (NextPage) >>"), std::nullopt);
    EXPECT_EQ(action_of("/A << /S /ResetForm /Flags 1 /Fields [(x) 7 0 R /n 9 0 R] >>",
                        {"<< /T (c) /Parent 8 0 R >>", "<< /T (b) >>", "(text)"}),
              A(A::ResetForm{{"x", "b.c", "n", "text"}, true}));
    EXPECT_EQ(action_of("/A << /S /ResetForm /Flags 6 >>"), A(A::ResetForm{{}, false}));
    EXPECT_EQ(action_of("/A << /S /SubmitForm >>"), A(A::SubmitForm{""}));
    EXPECT_EQ(action_of("/A << /S /SubmitForm /F << /FS /URL /F (http://s) >> >>"), A(A::SubmitForm{"http://s"}));
    EXPECT_EQ(action_of("/A << /S /SubmitForm /F (mailto:a) >>"), A(A::SubmitForm{"mailto:a"}));
    EXPECT_EQ(action_of("/A << /S /SetOCGState /State [7 0 R /ON 8 0 R /Foo 9 0 R /Toggle 10 0 R] /PreserveRB 1 >>"),
              A(A::SetOcgState{{{OcgStateChange::On, {8, 0}}, {OcgStateChange::Toggle, {10, 0}}}, true}));
    EXPECT_EQ(action_of("/A << /S /SetOCGState /PreserveRB false >>"), A(A::SetOcgState{{}, false}));
    EXPECT_EQ(action_of("/A << /S /JavaScript /JS (app.alert\\('Done'\\);) >>"), A(A::Alert{"Done"}));
    EXPECT_EQ(action_of("/A << /S /JavaScript >>"), std::nullopt);
    EXPECT_EQ(action_of("/A << /S /Launch /F (x) >>"), std::nullopt);
    EXPECT_EQ(action_of("/A 7 0 R", {"[1]"}), std::nullopt);
}

TEST(ButtonActions, WidgetsAndTheDownActionAreLookedAtInTurn) {
    using A = ButtonAction;
    // The button's own entries come first, then each widget's; a widget's A beats
    // the button's AA D, which some producers use for their reset buttons.
    const auto read = [](const std::string& field, const std::vector<std::string>& widgets) {
        std::string kids;
        for (std::size_t i = 0; i < widgets.size(); ++i) kids += std::to_string(i + 5) + " 0 R ";
        std::vector<std::string> others = {"<< /T (go) /FT /Btn /Ff 65536 " + field + " /Kids [" + kids + "] >>"};
        for (const std::string& w : widgets) others.push_back("<< /Subtype /Widget /Rect [0 0 1 1] " + w + " >>");
        const auto fields = read_form_fields(open_pdf(form_bodies("/AcroForm << /Fields [4 0 R] >>", {""}, others)));
        return fields.at(0).button_action;
    };
    const std::string named = "/A << /S /Named /N /Print >>";
    const std::string reset = "<< /S /ResetForm >>";
    EXPECT_EQ(read("", {"", named}), A(A::Named{"Print"}));
    EXPECT_EQ(read("/AA << /D " + reset + " >>", {named}), A(A::Named{"Print"}));
    EXPECT_EQ(read("/AA << /D " + reset + " >>", {""}), A(A::ResetForm{}));
    EXPECT_EQ(read("", {"", "/AA << /D " + reset + " >>"}), A(A::ResetForm{}));
    EXPECT_EQ(read("/AA << /U << /S /Named /N /FirstPage >> >>", {named}), A(A::Named{"FirstPage"}));
}

TEST(ButtonActions, OnlyPushButtonsCarryOne) {
    const auto fields = read_form_fields(open_pdf(form_bodies(
        "/AcroForm << /Fields [4 0 R 5 0 R] >>", {""},
        {"<< /T (box) /FT /Btn /Rect [0 0 1 1] /A << /S /Named /N /Print >> >>",
         "<< /T (radio) /FT /Btn /Ff 32768 /Rect [0 0 1 1] /A << /S /Named /N /Print >> >>"})));
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_FALSE(fields[0].button_action);
    EXPECT_FALSE(fields[1].button_action);
}

TEST(ButtonActions, FullNamesUpTheParentChain) {
    const cos::Document doc = open_pdf(form_bodies(
        "", {}, {"<< /T (c) /Parent 4 0 R >>", "<< /Parent 5 0 R >>", "<< /T <FEFF0062> >>", "<< /Parent 7 0 R >>",
                 "<< /T (loop) /Parent 6 0 R >>", "<< /Parent 9 0 R >>", "5"}));
    EXPECT_EQ(field_full_name(doc, {3, 0}), "b.c");
    EXPECT_EQ(field_full_name(doc, {6, 0}), "loop");  // the loop ends the climb
    EXPECT_EQ(field_full_name(doc, {8, 0}), std::nullopt);  // a parent that is no dictionary
    EXPECT_EQ(field_full_name(doc, {4, 0}), "b");
}

TEST(ButtonScripts, PlainActionsAreRecognised) {
    using A = ButtonAction;
    const struct {
        std::string script;
        ButtonAction action;
    } cases[] = {
        {"this.print({bUI: true});", A::Named{"Print"}},
        {"  print();", A::Named{"Print"}},
        {"var a = 1; this.print();", A::Named{"Print"}},
        {"var a = 1;this.print();", A::Named{"Print"}},
        {"this.resetForm(['a', 'b']);", A::ResetForm{{"a", "b"}, false}},
        {"this.resetForm('a');", A::ResetForm{{"a"}, false}},
        {"this.resetForm();", A::ResetForm{}},
        {"resetForm(true);", A::ResetForm{}},
        {"this.resetForm([1, true, 'x']);", A::ResetForm{{"1", "x"}, false}},
        {"this.resetForm(names);", A::JavaScript{"this.resetForm(names);"}},
        {"app.alert('Done');", A::Alert{"Done"}},
        {"app.alert();", A::JavaScript{"app.alert();"}},
        {"app.alert(42);", A::Alert{"42"}},
        {"app.launchURL('http://x', true);", A::Uri{"http://x"}},
        {"this.pageNum ++ ;;", A::Named{"NextPage"}},
        {"pageNum--", A::Named{"PrevPage"}},
        {"this.pageNum = 0;", A::Named{"FirstPage"}},
        {"pageNum=0", A::JavaScript{"pageNum=0"}},
        {"event.target.buttonImportIcon();", A::ImportIcon{}},
        {"event.target.buttonImportIcon(1);", A::JavaScript{"event.target.buttonImportIcon(1);"}},
        {"", A::JavaScript{""}},
        {" \n go(); \t", A::JavaScript{"go();"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(classify_button_script(c.script), c.action);
    }
}

}  // namespace
}  // namespace zt_forms_test
