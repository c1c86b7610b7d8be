// Document JavaScript through the engine: the switch, console and button runs and the
// one undo step they leave, resets by name, the field records scripts see, field event
// scripts run while fields are filled in, and the effects a document keeps.
#include <gtest/gtest.h>

#include "engine_fixture.hpp"
#include "field_script_budget.hpp"
#include "zantorel/engine/button_scripts.hpp"
#include "zantorel/engine/javascript.hpp"
#include "zantorel/forms/model.hpp"

namespace zantorel::engine {
namespace {

using testing::make_pdf;

// A doubles into B through B's own calculate script; Name.Given, Name.Family and Names
// for resets by name; Agree a check box; Code a text field of at most 4 characters
// that is hidden; Pick a list; Go a push button. Each a merged field and widget.
base::SharedBytes script_form() {
    const std::string widget = "/Type /Annot /Subtype /Widget /P 3 0 R /F 4";
    return make_pdf(
        {"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R 6 0 R 8 0 R 9 0 R 10 0 R 11 0 R 12 0 R] "
         "/CO [5 0 R] >> /Names << /JavaScript << /Names [(twice) 13 0 R] >> >> >>",
         "<< /Type /Pages /Kids [3 0 R 14 0 R] /Count 2 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
         "/Annots [4 0 R 5 0 R 7 0 R 15 0 R 8 0 R 9 0 R 10 0 R 11 0 R 12 0 R] >>",
         "<< /FT /Tx /T (A) /V (1) " + widget + " /Rect [50 700 200 720] >>",
         "<< /FT /Tx /T (B) " + widget + " /Rect [50 670 200 690] "
             "/AA << /C << /S /JavaScript /JS (event.value = this.getField\\(\"A\"\\).value * 2; "
             "console.println\\(\"B from \" + event.value\\);) >> >> >>",
         "<< /T (Name) /Kids [7 0 R 15 0 R] >>",
         "<< /FT /Tx /T (Given) /Parent 6 0 R /V (Ada) " + widget + " /Rect [50 640 200 660] >>",
         "<< /FT /Tx /T (Names) /V (keep) " + widget + " /Rect [50 610 200 630] >>",
         "<< /FT /Btn /T (Agree) /V /Off " + widget + " /Rect [50 580 62 592] /AP << /N << /Yes 16 0 R /Off 16 0 R >> >> >>",
         "<< /FT /Tx /T (Code) /MaxLen 4 /Ff 2 /Type /Annot /Subtype /Widget /P 3 0 R /F 6 /Rect [50 550 200 570] >>",
         "<< /FT /Ch /T (Pick) /Ff 0 /Opt [[(a) (Apple)] (b)] " + widget + " /Rect [50 520 200 540] >>",
         "<< /FT /Btn /Ff 65536 /T (Go) " + widget + " /Rect [50 490 100 510] >>",
         "<< /S /JavaScript /JS (function twice\\(x\\) { return 2 * x; }) >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
         "<< /FT /Tx /T (Family) /Parent 6 0 R /V (Lovelace) " + widget + " /Rect [210 640 400 660] >>",
         "<< /Length 0 >>\nstream\n\nendstream",
         "<< /Title (Sums) /Pages 2 /Author <FEFF00C9> >>"},
        "/Info 17 0 R");
}

using Opened = testing::OpenedEngine;

std::unique_ptr<Opened> open_form() { return std::make_unique<Opened>(script_form()); }

const FormField* form_field(const Opened& o, std::string_view name) {
    for (const FormField& f : *o.doc().form_fields())
        if (f.name == name) return &f;
    return nullptr;
}

std::vector<std::string> form_value(const Opened& o, std::string_view name) {
    const FormField* f = form_field(o, name);
    return f ? f->value : std::vector<std::string>{"(no field)"};
}

std::optional<std::string_view> last_step(const Opened& o) { return o.engine.document(o.id)->last_undo_label(); }

TEST(DocumentJavaScript, ScriptEffectsAppendAndTake) {
    ScriptEffects a{{"m1"}, {"c1"}, {HostRequest::go_to_page(2)}, {"e1"}};
    a.append(ScriptEffects{});
    EXPECT_EQ(a, (ScriptEffects{{"m1"}, {"c1"}, {HostRequest::go_to_page(2)}, {"e1"}}));
    a.append(ScriptEffects{{"m2"}, {}, {HostRequest::plain(HostRequest::Kind::Beep)}, {"e2"}});
    EXPECT_EQ(a.messages, (std::vector<std::string>{"m1", "m2"}));
    EXPECT_EQ(a.requests.back().number(), 6);
    EXPECT_EQ(a.errors, (std::vector<std::string>{"e1", "e2"}));
    EXPECT_TRUE(ScriptEffects{}.is_empty());
    EXPECT_FALSE((ScriptEffects{{}, {}, {HostRequest::with_text(HostRequest::Kind::SetFocus, "A")}, {}}).is_empty());

    auto o = open_form();
    EXPECT_TRUE(take_script_effects(o->engine, DocId{999}).is_empty());
    ASSERT_TRUE(o->engine.apply_edit(o->id, edits::FillField{"A", FieldValue::Text{"21"}}));
    const ScriptEffects taken = take_script_effects(o->engine, o->id);
    EXPECT_EQ(taken.console_lines, (std::vector<std::string>{"B from 42"}));
    EXPECT_TRUE(take_script_effects(o->engine, o->id).is_empty());
}

TEST(DocumentJavaScript, TheSwitchAndTheRefusals) {
    auto o = open_form();
    EXPECT_TRUE(javascript_enabled(o->engine));
    set_javascript_enabled(o->engine, false);
    EXPECT_TRUE(o->engine.javascript_off);
    auto refused = run_javascript(o->engine, o->id, "1");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "JavaScript is turned off (Preferences \xE2\x96\xB8 JavaScript)");
    // No field script runs while the switch is off.
    ASSERT_TRUE(o->engine.apply_edit(o->id, edits::FillField{"A", FieldValue::Text{"21"}}));
    EXPECT_EQ(form_value(*o, "B"), std::vector<std::string>{});
    EXPECT_TRUE(take_script_effects(o->engine, o->id).is_empty());

    set_javascript_enabled(o->engine, true);
    EXPECT_EQ(run_javascript(o->engine, DocId{999}, "1").error().message(), "no such document");
}

TEST(DocumentJavaScript, ConsoleRunsTurnChangesAndResetsIntoOneStep) {
    auto o = open_form();
    const std::uint64_t revision = o->engine.document(o->id)->revision();

    // A broken script: success, the error text, no step.
    auto broken = run_javascript(o->engine, o->id, "this.(");
    ASSERT_TRUE(broken) << broken.error().message();
    ASSERT_TRUE(broken->error);
    EXPECT_EQ(o->engine.document(o->id)->revision(), revision);
    EXPECT_EQ(last_step(*o), std::nullopt);

    // The document scripts are there; lines, messages, requests and the result come back.
    auto ran = run_javascript(o->engine, o->id,
                              "getField('A').value = '5'; getField('Names').value = 'new'; this.resetForm(['Name']);"
                              "console.println('hi'); app.alert('one'); app.alert('two'); this.pageNum = 1;"
                              "app.launchURL('https://example.org'); this.submitForm('https://example.org/in');"
                              "this.print(); app.beep(); twice(21)");
    ASSERT_TRUE(ran) << ran.error().message();
    EXPECT_EQ(ran->error, std::nullopt);
    EXPECT_EQ(ran->result, "42");
    EXPECT_EQ(ran->console_lines, (std::vector<std::string>{"hi"}));
    EXPECT_EQ(ran->messages, (std::vector<std::string>{"one", "two"}));
    using Kind = HostRequest::Kind;
    EXPECT_EQ(ran->requests, (std::vector<HostRequest>{HostRequest::go_to_page(1),
                                                       HostRequest::with_text(Kind::OpenAddress, "https://example.org"),
                                                       HostRequest::with_text(Kind::Submit, "https://example.org/in"),
                                                       HostRequest::plain(Kind::Print), HostRequest::plain(Kind::Beep)}));
    // One step: the changes, then the reset of Name and the fields below it, not Names.
    EXPECT_EQ(last_step(*o), "Run JavaScript");
    EXPECT_EQ(o->engine.document(o->id)->revision(), revision + 1);
    EXPECT_EQ(form_value(*o, "A"), std::vector<std::string>{"5"});
    EXPECT_EQ(form_value(*o, "B"), std::vector<std::string>{"10"});
    EXPECT_EQ(form_value(*o, "Names"), std::vector<std::string>{"new"});
    EXPECT_EQ(form_value(*o, "Name.Given"), std::vector<std::string>{});
    EXPECT_EQ(form_value(*o, "Name.Family"), std::vector<std::string>{});
    ASSERT_TRUE(o->engine.undo(o->id));
    EXPECT_EQ(form_value(*o, "A"), std::vector<std::string>{"1"});
    EXPECT_EQ(form_value(*o, "Name.Given"), std::vector<std::string>{"Ada"});

    // Setting a field to its own value changes nothing and leaves no step.
    const std::uint64_t before = o->engine.document(o->id)->revision();
    ASSERT_TRUE(run_javascript(o->engine, o->id, "getField('A').value = '1'"));
    EXPECT_EQ(o->engine.document(o->id)->revision(), before);
}

TEST(DocumentJavaScript, TheEditsARunAsksFor) {
    auto o = open_form();
    const auto edits_of = [&](std::string_view script) {
        auto run = prepare_javascript_run(o->engine, o->id, script, std::nullopt);
        EXPECT_TRUE(run);
        return run ? carry_out_javascript_run(*run).edits : std::vector<Edit>{};
    };
    const auto cleared = [](const Edit& e) { return e.get_if<edits::ClearForm>()->names; };
    struct Case {
        std::string script;
        std::optional<std::vector<std::string>> names;
    };
    for (const Case& c : std::vector<Case>{{"this.resetForm(['Name'])", std::vector<std::string>{"Name.Given", "Name.Family"}},
                                           {"this.resetForm()", std::nullopt},
                                           {"this.resetForm(['Nope'])", std::vector<std::string>{}},
                                           {"this.resetForm(['Name.Family', 'A'])", std::vector<std::string>{"A", "Name.Family"}}}) {
        const std::vector<Edit> edits = edits_of(c.script);
        ASSERT_EQ(edits.size(), 1u) << c.script;
        ASSERT_TRUE(edits[0].get_if<edits::ClearForm>()) << c.script;
        EXPECT_EQ(cleared(edits[0]), c.names) << c.script;
    }
    // Only the display changed: a change with only that part.
    const std::vector<Edit> shown = edits_of("getField('Code').display = display.visible");
    ASSERT_EQ(shown.size(), 1u);
    const auto* run = shown[0].get_if<edits::RunJavaScript>();
    ASSERT_TRUE(run);
    EXPECT_EQ(run->changes, (std::vector<FieldChange>{{"Code", std::nullopt, forms::FieldDisplay::Visible,
                                                        std::nullopt, std::nullopt}}));
    EXPECT_TRUE(edits_of("var x = 1;").empty());

    // A button run is a "Mouse Up" event of its field.
    auto clicked = run_javascript(o->engine, o->id, "event.name + ' ' + event.type + ' ' + event.targetName", "Go");
    ASSERT_TRUE(clicked);
    EXPECT_EQ(clicked->result, "Mouse Up Field Go");
    auto console = run_javascript(o->engine, o->id, "event.name + ' ' + event.type");
    EXPECT_EQ(console->result, "Console Doc");
}

TEST(DocumentJavaScript, WhatScriptsSeeOfTheDocumentAndItsFields) {
    auto o = open_form();
    const cos::Document& tree = o->engine.document(o->id)->editor()->document;
    ScriptContext context(tree, "doc.pdf");
    EXPECT_EQ(context.page_count, 2u);
    EXPECT_EQ(context.current_page, 0u);
    EXPECT_EQ(context.info, (std::vector<std::pair<std::string, std::string>>{{"Title", "Sums"}, {"Author", "\u00C9"}}));
    EXPECT_EQ(context.document_scripts, (std::vector<std::string>{"function twice(x) { return 2 * x; }"}));

    const auto seen = [&](std::string_view name) { return script_field_from_field(*form_field(*o, name), tree); };
    EXPECT_EQ(seen("Code").char_limit, 4u);
    EXPECT_TRUE(seen("Code").required);
    EXPECT_EQ(seen("A").char_limit, std::nullopt);
    EXPECT_EQ(seen("Agree").kind, js::ScriptFieldKind::CheckBox);
    EXPECT_EQ(seen("Agree").items, (std::vector<js::ScriptFieldItem>{{"Yes", "Yes"}}));
    EXPECT_EQ(seen("Pick").kind, js::ScriptFieldKind::ListBox);
    EXPECT_EQ(seen("Pick").items, (std::vector<js::ScriptFieldItem>{{"a", "Apple"}, {"b", "b"}}));
    EXPECT_EQ(seen("Go").kind, js::ScriptFieldKind::PushButton);

    // Display from the first widget's flags.
    struct Flags {
        std::string flags;
        std::int32_t display;
    };
    for (const Flags& c : std::vector<Flags>{{"", 0}, {"/F 4", 0}, {"/F 0", 2}, {"/F 6", 1}, {"/F 32", 3}, {"/F 36", 3}}) {
        const auto bytes = make_pdf({"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>",
                                     "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>",
                                     "<< /FT /Tx /T (X) /Type /Annot /Subtype /Widget /P 3 0 R " + c.flags +
                                         " /Rect [0 0 10 10] >>"});
        auto document = cos::Document::open(bytes, std::nullopt);
        ASSERT_TRUE(document);
        const std::vector<FormField> fields = forms::read_form_fields(*document);
        ASSERT_EQ(fields.size(), 1u);
        EXPECT_EQ(script_field_from_field(fields[0], *document).display, c.display) << c.flags;
    }
}

TEST(DocumentJavaScript, FieldEventScriptsRunAsFieldsAreFilledIn) {
    auto o = open_form();
    ASSERT_TRUE(o->engine.apply_edit(o->id, edits::FillField{"A", FieldValue::Text{"21"}}));
    EXPECT_EQ(form_value(*o, "B"), std::vector<std::string>{"42"});
    EXPECT_EQ(last_step(*o), "Fill in A");

    // A validate script's verdict: refused with its last message only while rc is clear.
    const cos::Document& tree = o->engine.document(o->id)->editor()->document;
    ScriptContext context(tree, "doc.pdf");
    const std::vector<FormField> fields = *o->engine.document(o->id)->form_fields();
    const FormField& a = *form_field(*o, "A");
    const forms::FieldScriptResult refused = context.run_field_script(
        forms::FieldScriptKind::Validate, "app.alert('first'); app.alert('second'); event.rc = false;", a, "7", fields);
    EXPECT_FALSE(refused.accepted);
    EXPECT_EQ(refused.message, "second");
    const forms::FieldScriptResult kept =
        context.run_field_script(forms::FieldScriptKind::Validate, "app.alert('note');", a, "7", fields);
    EXPECT_TRUE(kept.accepted);
    EXPECT_EQ(kept.message, std::nullopt);
    EXPECT_EQ(kept.value, "7");
    // The event and what the script changed of other fields.
    const forms::FieldScriptResult changed = context.run_field_script(
        forms::FieldScriptKind::Keystroke, "getField('Names').value = event.name; event.value = 'x' + event.value;", a,
        "7", fields);
    EXPECT_EQ(changed.value, "x7");
    EXPECT_EQ(changed.changes, (std::vector<FieldChange>{{"Names", std::vector<std::string>{"Keystroke"}, std::nullopt,
                                                          std::nullopt, std::nullopt}}));
    // A failing script: its error is kept, the value passes unchanged.
    const forms::FieldScriptResult failed =
        context.run_field_script(forms::FieldScriptKind::Format, "throw new Error('bad');", a, "7", fields);
    EXPECT_TRUE(failed.accepted);
    EXPECT_EQ(failed.value, "7");
    EXPECT_EQ(context.effects.messages, (std::vector<std::string>{"first", "second", "note"}));
    ASSERT_EQ(context.effects.errors.size(), 1u);
    EXPECT_NE(context.effects.errors[0].find("bad"), std::string::npos) << context.effects.errors[0];

    // One context reads the form's records once, yet each run sees the values it is handed.
    std::vector<FormField> later = fields;
    for (FormField& f : later)
        if (f.name == "A") f.value = {"5"};
    const std::string triple = "event.value = getField('A').value * 3;";
    EXPECT_EQ(context.run_field_script(forms::FieldScriptKind::Calculate, triple, a, "", later).value, "15");
    EXPECT_EQ(context.run_field_script(forms::FieldScriptKind::Calculate, triple, a, "", fields).value, "63");

    // What one edit keeps of its scripts' output, and the count of what it left out.
    ScriptContext chatty(tree, "doc.pdf");
    const std::string lines = "for (var i = 0; i < 600; i++) console.println('l' + i); app.alert('m');";
    for (int run = 0; run < 2; ++run) chatty.run_field_script(forms::FieldScriptKind::Calculate, lines, a, "", fields);
    const ScriptEffects kept_output = chatty.take_effects();
    EXPECT_EQ(kept_output.console_lines.size(), 1000u);
    EXPECT_EQ(kept_output.console_lines.back(), "l399");
    EXPECT_EQ(kept_output.messages.size(), 2u);
    EXPECT_EQ(kept_output.errors,
              (std::vector<std::string>{"The form's scripts produced too much output; 200 more messages were left out"}));
    EXPECT_TRUE(chatty.take_effects().is_empty());

    // One edit's scripts share one budget of time: the script that passes it ends with
    // the deadline's error, those after it are not run, keep their values and are
    // named once in the notice.
    ScriptContext hurried_scripts(tree, "doc.pdf");
    FieldScriptBudget hurried(hurried_scripts, std::chrono::milliseconds(300));
    const std::string slow = "console.println('ran ' + event.target.name); var s = 'a'.repeat(1000000), "
                             "n = 'a'.repeat(500000) + 'b'; for (;;) s.indexOf(n);";
    const FormField& b = *form_field(*o, "B");
    const FormField& names = *form_field(*o, "Names");
    EXPECT_EQ(hurried.run_field_script(forms::FieldScriptKind::Calculate, slow, a, "1", fields).value, "1");
    for (const FormField* f : {&b, &names, &b})
        EXPECT_EQ(hurried.run_field_script(forms::FieldScriptKind::Calculate, slow, *f, "2", fields).value, "2");
    const ScriptEffects over = hurried.take_effects();
    EXPECT_EQ(over.console_lines, std::vector<std::string>{"ran A"});
    EXPECT_EQ(over.errors,
              (std::vector<std::string>{"RangeError: execution timeout",
                                        "The form's scripts ran out of time; the scripts of these fields were not run "
                                        "and their values were kept: B, Names"}));
    EXPECT_EQ(FieldScriptBudget::kBudget, std::chrono::seconds(10));

    // Saved, the calculated value is in the file, and the file is sound.
    auto bytes = o->engine.save_bytes(o->id, SaveMode::Incremental);
    ASSERT_TRUE(bytes);
    testing::TempDir dir;
    EXPECT_EQ(testing::qpdf_check(dir, *bytes).status, 0);
    auto reopened = cos::Document::open(*bytes, std::nullopt);
    ASSERT_TRUE(reopened);
    for (const FormField& f : forms::read_form_fields(*reopened))
        if (f.name == "B") { EXPECT_EQ(f.value, std::vector<std::string>{"42"}); }
}

TEST(DocumentJavaScript, AButtonsWholeScript) {
    const std::string widget = "/Type /Annot /Subtype /Widget /F 4 /P 3 0 R /Rect [0 0 10 10]";
    auto o = std::make_unique<Opened>(make_pdf(
        {"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R 6 0 R] >> >>",
         "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R 5 0 R 6 0 R] >>",
         "<< /FT /Btn /Ff 65536 /T (Go) " + widget + " /A 7 0 R >>",
         "<< /FT /Btn /Ff 65536 /T (Up) " + widget + " /AA << /U << /S /JavaScript /JS (app.beep\\(\\);) >> >> >>",
         "<< /FT /Btn /Ff 65536 /T (Web) " + widget + " /A << /S /URI /URI (https://example.org) >> >>",
         "<< /S /JavaScript /JS (getField\\('A'\\).value = 1; app.alert\\('done'\\);) >>"}));
    EXPECT_EQ(button_script(o->doc(), "Go"), "getField('A').value = 1; app.alert('done');");
    EXPECT_EQ(button_script(o->doc(), "Up"), "app.beep();");
    EXPECT_EQ(button_script(o->doc(), "Web"), std::nullopt);
    EXPECT_EQ(button_script(o->doc(), "Nobody"), std::nullopt);
    for (const auto& [script, several] : std::vector<std::pair<std::string, bool>>{
             {"app.alert('done');", false}, {"  app.alert('done') ;; \n", false}, {"a(); b();", true},
             {"a()\nb()", true}, {"", false}})
        EXPECT_EQ(has_several_statements(script), several) << script;
}

}  // namespace
}  // namespace zantorel::engine
