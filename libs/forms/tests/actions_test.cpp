// Widget actions: what is listed from A and AA, how entries are described, and what
// writing a list back does to every widget of the field.
#include "forms_fixture.hpp"

#include "zantorel/forms/actions.hpp"

namespace zt_forms_test {
namespace {

using namespace zantorel::forms;

// Two pages (3, 4); the field F with the widgets 6 and 7 (kids of 5); 8 a Launch
// action; 9 a file reference.
cos::Document two_widgets(const std::string& first, const std::string& second = "") {
    return open_pdf(form_bodies(
        "/AcroForm << /Fields [5 0 R] >>", {"6 0 R", "7 0 R"},
        {"<< /FT /Tx /T (F) /Kids [6 0 R 7 0 R] >>",
         "<< /Subtype /Widget /Parent 5 0 R /Rect [0 0 50 20] " + first + " >>",
         "<< /Subtype /Widget /Parent 5 0 R /Rect [0 0 50 20] " + second + " >>", "<< /S /Launch /F (x.exe) >>",
         "<< /Type /Filespec /F (http://example.test/in) >>"}));
}

std::vector<FieldActionEntry> listed(const cos::Document& doc) {
    FormResult<std::vector<FieldActionEntry>> entries = list_field_actions(doc, "F");
    EXPECT_TRUE(entries) << entries.error().message();
    return entries ? *entries : std::vector<FieldActionEntry>{};
}

TEST(FieldActions, Listing) {
    cos::Document doc = two_widgets(
        "/AA << /U << /S /URI /URI (http://a.test) >> /D << /S /GoTo /D [4 0 R /Fit] >> /E << /S /GoTo /D (named) >> "
        "/X 8 0 R /Fo << /S /Hide /T [(A) 5 0 R] /H false >> /Bl << /S /SubmitForm /F 9 0 R >> >>");
    const std::vector<FieldActionEntry> entries = listed(doc);
    std::vector<std::string> lines;
    for (const FieldActionEntry& e : entries)
        lines.push_back(std::string(action_trigger_label(e.trigger)) + ": " + describe_action(e.action));
    EXPECT_EQ(lines, (std::vector<std::string>{"Mouse Up: Open a web link: http://a.test",
                                               "Mouse Down: Go to a page view: page 2", "Mouse Exit: Launch",
                                               "On Focus: Show a field: A",
                                               "On Blur: Submit a form: http://example.test/in"}));
    // A in place of AA U; a single text string names one field.
    cos::Document both = two_widgets("/A << /S /ResetForm /Fields (A) >> /AA << /U << /S /Named /N /Print >> >>");
    ASSERT_EQ(listed(both).size(), 1u);
    EXPECT_EQ(describe_action(listed(both)[0].action), "Reset a form: A");
    EXPECT_EQ(describe_action(FieldAction::ResetForm{{"A", "B"}}), "Reset a form: A, B");
    EXPECT_EQ(describe_action(FieldAction::ResetForm{}), "Reset a form");
    EXPECT_EQ(describe_action(FieldAction::Hide{{}, false}), "Show a field: ");
    EXPECT_EQ(list_field_actions(doc, "G").error().kind(), FormError::Kind::NoSuchField);
}

TEST(FieldActions, WritingBack) {
    cos::Document doc = two_widgets("/AA << /U << /S /JavaScript /JS (go\\(\\);) /Next 8 0 R >> /X 8 0 R /E 3 >>",
                                    "/A << /S /Named /N /Print >> /AA << /X << /S /Named /N /NextPage >> >>");
    std::vector<FieldActionEntry> entries = listed(doc);
    entries.push_back({ActionTrigger::OnFocus, FieldAction::Named{"FirstPage"}});
    entries.push_back({ActionTrigger::OnFocus, FieldAction::Named{"LastPage"}});
    entries.push_back({ActionTrigger::OnBlur, FieldAction::SubmitForm{"http://b.test"}});
    ASSERT_TRUE(set_field_actions(doc, "F", entries));
    for (std::uint32_t widget : {6u, 7u}) {
        const std::string mouse_up = entry_of(doc, widget, "A", true);
        EXPECT_NE(mouse_up.find("/JS (go\\(\\);)"), std::string::npos) << mouse_up;
        EXPECT_EQ(mouse_up.find("Next"), std::string::npos) << mouse_up;
        const std::string additional = entry_of(doc, widget, "AA");
        EXPECT_EQ(additional.find("/U "), std::string::npos) << additional;
        EXPECT_EQ(additional.find("/E "), std::string::npos) << additional;
    }
    // The Launch trigger is left as each widget had it.
    EXPECT_NE(entry_of(doc, 6, "AA").find("/X 8 0 R"), std::string::npos);
    EXPECT_NE(entry_of(doc, 7, "AA").find("NextPage"), std::string::npos);
    const std::vector<FieldActionEntry> again = listed(doc);
    ASSERT_EQ(again.size(), 4u);
    EXPECT_EQ(describe_action(again[2].action), "Execute a menu item: FirstPage");
    const std::string submit = cos::serialize_object_text(
        *doc.resolve(*doc.get_object(6)->as_dictionary()->get("AA")->as_dictionary()->get("Bl")));
    EXPECT_EQ(submit, "<</Type /Action/S /SubmitForm/F <</FS /URL/F (http://b.test)>>/Flags 4>>");

    EXPECT_EQ(set_field_actions(doc, "F", {{ActionTrigger::MouseDown, FieldAction::GoTo{2}}}).error().message(),
              "the document has no page 3");
    ASSERT_TRUE(set_field_actions(doc, "F", {}));
    EXPECT_EQ(entry_of(doc, 6, "A"), "");
    EXPECT_EQ(entry_of(doc, 6, "AA"), "");
}

TEST(FieldActions, RoundTripThroughMutool) {
    cos::Document doc = two_widgets("", "");
    const std::vector<FieldActionEntry> entries = {
        {ActionTrigger::MouseUp, FieldAction::Uri{"https://example.test/help"}},
        {ActionTrigger::MouseEnter, FieldAction::Hide{{"F"}, false}},
        {ActionTrigger::OnBlur, FieldAction::SubmitForm{"https://example.test/in"}},
    };
    ASSERT_TRUE(set_field_actions(doc, "F", entries));
    if (!have_tool("mutool")) GTEST_SKIP() << "mutool is not installed";
    const auto shown = mutool_show(doc, "actions.pdf", "grep");
    ASSERT_TRUE(shown);
    EXPECT_NE(shown->find("/S/URI"), std::string::npos) << *shown;
    EXPECT_NE(shown->find("(https://example.test/help)"), std::string::npos) << *shown;
    EXPECT_NE(shown->find("/S/Hide"), std::string::npos) << *shown;
    EXPECT_NE(shown->find("/S/SubmitForm"), std::string::npos) << *shown;
    EXPECT_NE(shown->find("/Flags 4"), std::string::npos) << *shown;
    EXPECT_EQ(listed(doc), entries);
}

}  // namespace
}  // namespace zt_forms_test
