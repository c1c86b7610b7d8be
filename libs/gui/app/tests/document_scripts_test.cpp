// Document scripts in the window: what the effects of a run do (console lines, errors,
// requests, the one toast), the console's run beside the frame and the order of its
// lines, a button's script, a run overtaken by another change of its document, and every
// trigger of a form with a script on each, with JavaScript off and on.
#include <gtest/gtest.h>

#include <set>

#include "app_fixture.hpp"
#include "edits_fixture.hpp"
#include "script_triggers_fixture.hpp"
#include "zantorel/gui/app/hosts/document_scripts.hpp"
#include "zantorel/gui/app/hosts/field_actions.hpp"
#include "zantorel/gui/app/hosts/form_filling.hpp"

namespace zantorel::gui::app {
namespace {

using engine::HostRequest;
using Kind = engine::HostRequest::Kind;

// Two text fields, A and Name, on the first of three pages, and a document script.
base::SharedBytes script_form() {
    const std::string widget = "/Type /Annot /Subtype /Widget /F 4 /P 3 0 R";
    return engine::testing::make_pdf(
        {"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R] >> "
         "/Names << /JavaScript << /Names [(twice) 6 0 R] >> >> >>",
         "<< /Type /Pages /Kids [3 0 R 7 0 R 8 0 R] /Count 3 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R 5 0 R] >>",
         "<< /FT /Tx /T (A) " + widget + " /Rect [50 700 200 720] >>",
         "<< /FT /Tx /T (Name) " + widget + " /Rect [50 650 200 670] >>",
         "<< /S /JavaScript /JS (function twice\\(x\\) { return 2 * x; }) >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"});
}

struct Scripts {
    App app;
    engine::DocId id;
    Scripts() { id = testing::tab_of_bytes(app, "form.pdf", script_form()).doc_id; }
    std::vector<std::string>& log() { return app.tool_dialogs.scripts.console_output; }
    // Waits for the runs and the edits they started, as the frames would take them.
    void settle() {
        app.script_runs.wait_for_all();
        take_script_runs(app);
        finish_all_jobs(app);
        take_document_script_effects(app);
    }
    std::vector<std::string> value(std::string_view name) {
        for (const engine::FormField& f : *app.engine.document(id)->form_fields())
            if (f.name == name) return f.value;
        return {"(no field)"};
    }
};

TEST(DocumentScripts, EffectsInTheirOrderAndTheOneToast) {
    Scripts s;
    s.log() = {"earlier"};
    apply_script_effects(s.app, s.id,
                         {{"first", "second\nline"}, {"printed"}, {HostRequest::go_to_page(40)}, {"it broke"}});
    EXPECT_EQ(s.log(), (std::vector<std::string>{"earlier", "printed", "Error: it broke"}));
    EXPECT_EQ(s.app.tabs[0].current_page, 2u) << "beyond the end: the last page";
    EXPECT_EQ(s.app.toast, "second line") << "only the last message, as one line";

    // A submit and a message: the message stays; the submit alone shows its notice.
    apply_script_effects(s.app, s.id, {{"hello"}, {}, {HostRequest::with_text(Kind::Submit, "https://x.test/in")}, {}});
    EXPECT_EQ(s.app.toast, "hello");
    apply_script_effects(s.app, s.id, {{}, {}, {HostRequest::with_text(Kind::Submit, "https://x.test/in")}, {}});
    EXPECT_EQ(s.app.toast, "The form asks to be submitted to https://x.test/in; Zantorel doesn't send form data. "
                           "Save the document to keep your entries.");

    // A beep and a focus request do nothing visible; a file address is refused.
    s.app.toast.reset();
    apply_script_effects(s.app, s.id, {{}, {}, {HostRequest::plain(Kind::Beep),
                                                HostRequest::with_text(Kind::SetFocus, "A")}, {}});
    EXPECT_FALSE(s.app.toast);
    apply_script_effects(s.app, s.id, {{}, {}, {HostRequest::with_text(Kind::OpenAddress, "file:///etc/passwd")}, {}});
    ASSERT_TRUE(s.app.toast);
    EXPECT_TRUE(s.app.toast->starts_with("A script in this document tried to open an address Zantorel won't open"))
        << *s.app.toast;
    // Effects for a document without a tab: the console still gets its lines.
    apply_script_effects(s.app, engine::DocId{999}, {{}, {"elsewhere"}, {HostRequest::go_to_page(0)}, {}});
    EXPECT_EQ(s.log().back(), "elsewhere");
}

TEST(DocumentScripts, TheConsoleRunsBesideTheFrame) {
    Scripts s;
    run_console_script(s.app, {"console.println('a'); getField('Name').value = 'Bo'; twice(21)", "> twice(21)"});
    EXPECT_EQ(s.log(), (std::vector<std::string>{"> twice(21)"})) << "the echo at once, the rest when it is done";
    s.settle();
    EXPECT_EQ(s.log(), (std::vector<std::string>{"> twice(21)", "a", "42"}));
    EXPECT_EQ(s.value("Name"), std::vector<std::string>{"Bo"});
    EXPECT_EQ(s.app.engine.document(s.id)->last_undo_label(), "Run JavaScript");

    // A failing script: its lines, then its error; nothing changed.
    const std::uint64_t revision = *s.app.document_revision(s.id);
    s.log().clear();
    run_console_script(s.app, {"console.println('b'); undefinedThing()", "> x"});
    s.settle();
    ASSERT_EQ(s.log().size(), 3u);
    EXPECT_EQ(s.log()[1], "b");
    EXPECT_TRUE(s.log()[2].starts_with("Error: ")) << s.log()[2];
    EXPECT_EQ(*s.app.document_revision(s.id), revision);

    // The switch off: the refusal as the console's line.
    s.log().clear();
    engine::set_javascript_enabled(s.app.engine, false);
    run_console_script(s.app, {"1", "> 1"});
    EXPECT_EQ(s.log(), (std::vector<std::string>{"> 1", "Error: JavaScript is turned off (Preferences \xE2\x96\xB8 JavaScript)"}));
}

TEST(DocumentScripts, AButtonsScriptAndARunOvertaken) {
    Scripts s;
    carry_out_field_action(s.app, 0, "Go",
                           FieldAction{FieldAction::JavaScript{"getField('A').value = event.targetName; "
                                                               "app.alert('done'); this.pageNum = 1;"}});
    s.settle();
    EXPECT_EQ(s.value("A"), std::vector<std::string>{"Go"});
    EXPECT_EQ(s.app.toast, "done");
    EXPECT_EQ(s.app.tabs[0].current_page, 1u);

    // The document changes while the script runs: its change is refused, its effects still come.
    run_field_script(s.app, s.id, "Go", "getField('Name').value = 'late'; console.println('ran');");
    ASSERT_TRUE(s.app.engine.apply_edit(s.id, engine::edits::FillField{"A", engine::FieldValue::Text{"meanwhile"}}));
    s.settle();
    EXPECT_EQ(s.value("Name"), std::vector<std::string>{});
    EXPECT_EQ(s.app.toast, "the document changed while its script ran");
    EXPECT_EQ(s.log().back(), "ran");

    // A script that fails as a whole is the console's error line.
    run_field_script(s.app, s.id, "Go", "this.(");
    s.settle();
    EXPECT_TRUE(s.log().back().starts_with("Error: ")) << s.log().back();
}

// A text field A and two push buttons: Alert, whose script is one plain alert, and
// Clear, whose action resets the form without a script.
base::SharedBytes button_form() {
    const std::string widget = "/Type /Annot /Subtype /Widget /F 4 /P 3 0 R";
    return engine::testing::make_pdf(
        {"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R 6 0 R] >> >>",
         "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R 5 0 R 6 0 R] >>",
         "<< /FT /Tx /T (A) /V (kept) " + widget + " /Rect [50 700 200 720] >>",
         "<< /FT /Btn /Ff 65536 /T (Alert) " + widget +
             " /Rect [50 650 200 670] /A << /S /JavaScript /JS (app.alert\\('done'\\)) >> >>",
         "<< /FT /Btn /Ff 65536 /T (Clear) " + widget + " /Rect [50 600 200 620] /A << /S /ResetForm >> >>"});
}

// With JavaScript off a click runs no script of the document, not even one read as a
// plain alert; an action that is no script still does its work.
TEST(DocumentScripts, ButtonsRunNoScriptWhileJavaScriptIsOff) {
    App app;
    const engine::DocId id = testing::tab_of_bytes(app, "buttons.pdf", button_form()).doc_id;
    const auto click = [&](std::string_view name) {
        FormRequests requests;
        for (const engine::FormField& f : *app.engine.document(id)->form_fields())
            if (f.name == name && f.button_action) requests.clicks.push_back({{}, {}, std::pair{f.name, *f.button_action}, {}});
        EXPECT_EQ(requests.clicks.size(), 1u) << name;
        carry_out_form_requests(app, 0, std::move(requests));
        finish_all_jobs(app);
    };
    click("Alert");
    EXPECT_EQ(app.toast, "done") << "JavaScript on";

    engine::set_javascript_enabled(app.engine, false);
    click("Alert");
    EXPECT_EQ(app.toast, "Alert: JavaScript is turned off (Preferences \xE2\x96\xB8 JavaScript)");
    click("Clear");
    for (const engine::FormField& f : *app.engine.document(id)->form_fields()) {
        if (f.name == "A") {
            EXPECT_TRUE(f.value.empty()) << "the reset ran: " << f.value.front();
        }
    }
}

// Every trigger the window fires on a document with a script on each (the opening, the
// field typed into, every button clicked, the pages turned), with JavaScript off and on:
// the marks the scripts left in the fields and the console, the messages shown, and what
// each click answered.
struct FiredInWindow {
    std::set<std::string> marks;
    std::vector<std::string> toasts;
};

FiredInWindow fire_every_trigger_in_window(bool javascript_on) {
    App app;
    engine::set_javascript_enabled(app.engine, javascript_on);
    const engine::DocId id = testing::tab_of_bytes(app, "triggers.pdf", engine::testing::script_triggers_form()).doc_id;
    FiredInWindow fired;
    const auto settle = [&] {
        app.script_runs.wait_for_all();
        take_script_runs(app);
        finish_all_jobs(app);
        take_document_script_effects(app);
    };
    const auto note_toast = [&] {
        if (app.toast) fired.toasts.push_back(*app.toast);
        app.toast.reset();
    };
    settle();
    note_toast();
    EXPECT_TRUE(app.engine.apply_edit(id, engine::edits::FillField{"Typed", engine::FieldValue::Text{"typed"}}));
    settle();
    note_toast();
    for (const char* name : {"BtnA", "BtnD", "BtnReset", "BtnAlert"}) {
        FormRequests requests;
        for (const engine::FormField& f : *app.engine.document(id)->form_fields())
            if (f.name == name && f.button_action) requests.clicks.push_back({{}, {}, std::pair{f.name, *f.button_action}, {}});
        EXPECT_EQ(requests.clicks.size(), 1u) << name;
        carry_out_form_requests(app, 0, std::move(requests));
        settle();
        note_toast();
    }
    app.tabs[0].go_to_page(1);
    app.tabs[0].go_to_page(0);
    settle();
    note_toast();
    for (const std::string& line : app.tool_dialogs.scripts.console_output)
        if (line.starts_with("mark ")) fired.marks.insert(line.substr(5));
    for (const std::string& toast : fired.toasts)
        if (toast.starts_with("mark ")) fired.marks.insert(toast.substr(5));
    for (const engine::FormField& f : *app.engine.document(id)->form_fields()) {
        if (f.name.starts_with("m_") && !f.value.empty()) fired.marks.insert(f.value.front());
        if (f.name == "r" && f.value.empty()) fired.marks.insert("Reset");
    }
    return fired;
}

TEST(DocumentScripts, NoTriggerRunsAScriptWhileJavaScriptIsOff) {
    const FiredInWindow off = fire_every_trigger_in_window(false);
    EXPECT_EQ(off.marks, std::set<std::string>{});
    const std::string refusal = ": JavaScript is turned off (Preferences \xE2\x96\xB8 JavaScript)";
    EXPECT_EQ(off.toasts, (std::vector<std::string>{"BtnA" + refusal, "BtnD" + refusal, "BtnReset" + refusal,
                                                    "BtnAlert" + refusal}));

    const FiredInWindow on = fire_every_trigger_in_window(true);
    EXPECT_EQ(on.marks, (std::set<std::string>{"Named", "K", "F", "V", "C", "BtnA", "BtnD", "Reset", "Alert"}));
}

}  // namespace
}  // namespace zantorel::gui::app
