// The scripts of a laid-out XFA form run through the engine: at opening, after a fill, for
// a click on one of its buttons; what they change lands in the fields and the XFA data as
// one step. The limits of a run over a session whose replies the test writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <thread>
#include <tuple>

#include "document_state.hpp"
#include "engine_fixture.hpp"
#include "zantorel/engine/javascript.hpp"
#include "zantorel/engine/xfa_events.hpp"
#include "zantorel/xfa/script_view.hpp"

namespace zantorel::engine {
namespace {

using namespace testing;
using namespace std::chrono_literals;

// A dynamic form: Name set by its initialize script, B calculated (FormCalc) from A, a
// repeating row and a button whose click adds a row and lays the form out again.
const std::string kTemplate =
    "<template xmlns=\"http://www.xfa.org/schema/xfa-template/3.3/\"><subform name=\"form1\" layout=\"tb\">"
    "<pageSet><pageArea name=\"P\"><contentArea x=\"0.5in\" y=\"0.5in\" w=\"7.5in\" h=\"10in\"/>"
    "<medium stock=\"letter\"/></pageArea></pageSet>"
    "<field name=\"Name\" w=\"3in\" h=\"0.3in\"><ui><textEdit/></ui><event activity=\"initialize\">"
    "<script contentType=\"application/x-javascript\">this.rawValue = \"Init\";</script></event></field>"
    "<field name=\"A\" w=\"1in\" h=\"0.3in\"><ui><numericEdit/></ui></field>"
    "<field name=\"B\" w=\"1in\" h=\"0.3in\"><ui><numericEdit/></ui><calculate><script>A * 2</script></calculate></field>"
    "<subform name=\"row\" layout=\"tb\"><occur min=\"1\" max=\"-1\" initial=\"1\"/>"
    "<field name=\"Amount\" w=\"1in\" h=\"0.3in\"><ui><numericEdit/></ui></field></subform>"
    "<field name=\"Add\" w=\"1in\" h=\"0.3in\"><ui><button/></ui><caption><value><text>Add</text></value></caption>"
    "<event activity=\"click\"><script contentType=\"application/x-javascript\">"
    "_row.addInstance(); xfa.layout.relayout();</script></event></field>"
    "</subform></template>";

base::SharedBytes dynamic_form(const std::string& xfa) {
    return make_pdf({"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [] /XFA 4 0 R >> >>",
                     "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
                     "<< /Length " + std::to_string(xfa.size()) + " >>\nstream\n" + xfa + "\nendstream"});
}

std::string xdp(const std::string& form_template, const std::string& data = "<form1/>") {
    return "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\">" + form_template +
           "<xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\"><xfa:data>" + data +
           "</xfa:data></xfa:datasets></xdp:xdp>";
}

const FormField* field_named(const OpenDocument& doc, std::string_view name) {
    for (const FormField& f : *doc.form_fields())
        if (f.name == name) return &f;
    return nullptr;
}

std::vector<std::string> value_of(const OpenDocument& doc, std::string_view name) {
    const FormField* f = field_named(doc, name);
    return f ? f->value : std::vector<std::string>{"<no field>"};
}

std::size_t count_named(const OpenDocument& doc, std::string_view prefix) {
    return static_cast<std::size_t>(std::ranges::count_if(
        *doc.form_fields(), [&](const FormField& f) { return f.name.starts_with(prefix); }));
}

TEST(XfaFormEvents, OpenFillAndClickRunTheFormsScripts) {
    OpenedEngine o(dynamic_form(xdp(kTemplate)));
    ASSERT_TRUE(o.doc().form_fields());
    // At opening: the initialize script and the calculation changed two values.
    EXPECT_EQ(value_of(o.doc(), "Name"), std::vector<std::string>{"Init"});
    EXPECT_EQ(value_of(o.doc(), "B"), std::vector<std::string>{"0"});
    const std::vector<std::string>& warnings = o.doc().xfa_warnings();
    EXPECT_NE(std::ranges::find(warnings, "This form's scripts changed it on opening (2 field values); saving keeps "
                                          "those changes"),
              warnings.end());

    // The add button runs the form's click script.
    const FormField* add = field_named(o.doc(), "Add");
    ASSERT_TRUE(add);
    ASSERT_TRUE(add->button_action);
    EXPECT_EQ(xfa_click_target(o.engine, o.id, "Add"), std::optional<std::string>("form1[0].Add[0]"));
    EXPECT_FALSE(xfa_click_target(o.engine, o.id, "Name"));
    // The same reading off the frame, over a snapshot: the click's edit, or none for a
    // field whose node has no click script.
    const std::optional<XfaClickReading> reading = xfa_click_reading(o.engine, o.id, "Add");
    ASSERT_TRUE(reading);
    std::optional<Edit> click;
    std::thread([&] { click = (*reading)(); }).join();
    ASSERT_TRUE(click);
    const auto* run = click->get_if<edits::RunFormScript>();
    ASSERT_TRUE(run);
    EXPECT_EQ(run->request.script, "click");
    EXPECT_EQ(run->request.target, std::optional<std::string>("form1[0].Add[0]"));
    const std::optional<XfaClickReading> other = xfa_click_reading(o.engine, o.id, "Name");
    ASSERT_TRUE(other);
    EXPECT_FALSE((*other)());

    // A fill: the calculation follows it into the field and the data.
    ASSERT_TRUE(o.engine.apply_edit(o.id, edits::FillField{"A", forms::FieldValue(forms::FieldValue::Text{"21"})}));
    EXPECT_EQ(value_of(o.doc(), "B"), std::vector<std::string>{"42"});
    (void)take_script_effects(o.engine, o.id);

    // The click adds a row and lays the form out again, one undo step.
    EXPECT_EQ(count_named(o.doc(), "Amount"), 1u);
    auto clicked = run_javascript(o.engine, o.id, "", std::string("Add"));
    ASSERT_TRUE(clicked) << clicked.error().message();
    EXPECT_FALSE(clicked->error) << *clicked->error;
    EXPECT_EQ(count_named(o.doc(), "Amount"), 2u);
    EXPECT_EQ(o.doc().last_undo_label(), std::optional<std::string_view>("Run form script"));
    EXPECT_EQ(value_of(o.doc(), "B"), std::vector<std::string>{"42"});

    // Saved, the data holds the second row and the calculated value.
    auto saved = o.engine.save_bytes(o.id, SaveMode::Incremental);
    ASSERT_TRUE(saved) << saved.error().message();
    OpenedEngine again(*saved);
    auto data = xfa::load_xfa(document_state(again.doc()).editor->document);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->count_at({{"form1", 0}}, "row"), 2u);
    EXPECT_EQ(data->value_at({{"form1", 0}, {"B", 0}}), std::optional<std::string_view>("42"));

    ASSERT_TRUE(o.engine.undo(o.id));
    EXPECT_EQ(count_named(o.doc(), "Amount"), 1u);
}

TEST(XfaFormEvents, AFormCalcSumFollowsTheRowsAndTheirValues) {
    const std::string form_template =
        "<template xmlns=\"http://www.xfa.org/schema/xfa-template/3.3/\"><subform name=\"form1\" layout=\"tb\">"
        "<pageSet><pageArea name=\"P\"><contentArea x=\"0.5in\" y=\"0.5in\" w=\"7.5in\" h=\"10in\"/>"
        "<medium stock=\"letter\"/></pageArea></pageSet>"
        "<field name=\"Add\" w=\"1in\" h=\"0.3in\"><ui><button/></ui><event activity=\"click\">"
        "<script contentType=\"application/x-javascript\">_row.addInstance(); xfa.layout.relayout(); "
        "xfa.host.messageBox(\"Row added\");</script></event></field>"
        "<field name=\"Total\" w=\"1in\" h=\"0.3in\"><ui><numericEdit/></ui>"
        "<calculate><script>Sum(row[*].Amount)</script></calculate></field>"
        "<subform name=\"row\" layout=\"tb\"><occur min=\"1\" max=\"-1\" initial=\"1\"/>"
        "<field name=\"Amount\" w=\"1in\" h=\"0.3in\"><ui><numericEdit/></ui><event activity=\"exit\">"
        "<script contentType=\"application/x-javascript\">xfa.host.messageBox(\"Amount \" + xfa.event.newText);"
        "</script></event></field></subform></subform></template>";
    OpenedEngine o(dynamic_form(xdp(form_template)));
    ASSERT_TRUE(o.doc().form_fields());
    EXPECT_EQ(value_of(o.doc(), "Total"), std::vector<std::string>{"0"});
    (void)take_script_effects(o.engine, o.id);

    ASSERT_TRUE(o.engine.apply_edit(o.id, edits::FillField{"Amount", forms::FieldValue(forms::FieldValue::Text{"5"})}));
    EXPECT_EQ(value_of(o.doc(), "Total"), std::vector<std::string>{"5"});
    EXPECT_EQ(take_script_effects(o.engine, o.id).messages, std::vector<std::string>{"Amount 5"});

    auto clicked = run_javascript(o.engine, o.id, "", std::string("Add"));
    ASSERT_TRUE(clicked) << clicked.error().message();
    EXPECT_EQ(clicked->messages, std::vector<std::string>{"Row added"});
    EXPECT_EQ(count_named(o.doc(), "Amount"), 2u);
    EXPECT_EQ(value_of(o.doc(), "Total"), std::vector<std::string>{"5"});
    const auto data = xfa::load_xfa(document_state(o.doc()).editor->document);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->count_at({{"form1", 0}}, "row"), 2u);
    EXPECT_EQ(data->value_at({{"form1", 0}, {"row", 0}, {"Amount", 0}}), std::optional<std::string_view>("5"));
}

TEST(XfaFormEvents, ImportedDataLaysTheFormOutAgainThroughItsScripts) {
    OpenedEngine o(dynamic_form(xdp(kTemplate)));
    ASSERT_TRUE(o.doc().form_fields());
    EXPECT_EQ(count_named(o.doc(), "Amount"), 1u);
    const std::string data =
        "<?xml version=\"1.0\"?><form1><Name>Ada</Name><A>4</A><row><Amount>1</Amount></row><row><Amount>2</Amount>"
        "</row><row><Amount>3</Amount></row></form1>";
    ASSERT_TRUE(o.engine.apply_edit(o.id, edits::ImportData{"data.xml", base::SharedBytes::copy_of(data)}));
    // Three rows from the data, and B calculated from the imported A.
    EXPECT_EQ(count_named(o.doc(), "Amount"), 3u);
    EXPECT_EQ(value_of(o.doc(), "B"), std::vector<std::string>{"8"});
    EXPECT_EQ(value_of(o.doc(), "Name"), std::vector<std::string>{"Ada"});
    ASSERT_TRUE(o.engine.undo(o.id));
    EXPECT_EQ(count_named(o.doc(), "Amount"), 1u);
}

TEST(XfaFormEvents, JavaScriptOffRunsNoFormScripts) {
    Engine engine;
    set_javascript_enabled(engine, false);
    auto id = engine.open(OpenRequest::file_bytes("doc.pdf", std::nullopt, dynamic_form(xdp(kTemplate)), std::nullopt));
    ASSERT_TRUE(id);
    EXPECT_EQ(value_of(*engine.document(*id), "Name"), std::vector<std::string>{});
    EXPECT_FALSE(xfa_click_target(engine, *id, "Add"));
    EXPECT_FALSE(xfa_click_reading(engine, *id, "Add")) << "nothing to read off the frame either";
}

// A session whose replies the test writes, one per request, counting what it was sent.
struct FakeSession {
    std::function<js::XfaReply(const js::XfaRequest&)> reply;
    std::shared_ptr<std::vector<js::XfaRequest>> sent = std::make_shared<std::vector<js::XfaRequest>>();
    std::shared_ptr<std::mutex> lock = std::make_shared<std::mutex>();

    XfaScriptContext context() const {
        XfaScriptContext c;
        c.session_setting = 3;
        c.session_options.handler = [reply = reply, sent = sent, lock = lock](
                                        js::XfaRequest request, const js::XfaDocumentInfo& info,
                                        const std::function<void()>& started) {
            EXPECT_EQ(info, (js::XfaDocumentInfo{"", 0, 3}));
            started();
            js::XfaReply out = reply(request);
            std::lock_guard hold(*lock);
            sent->push_back(std::move(request));
            return out;
        };
        return c;
    }
};

// The laid-out form of kTemplate, its document and its scripting form.
struct LaidOut {
    cos::Document document;
    std::shared_ptr<const xfa::XfaForm> form;
};
LaidOut laid_out(const std::string& form_template, const std::string& data = "<form1/>") {
    Engine engine;
    set_javascript_enabled(engine, false);
    auto id = engine.open(
        OpenRequest::file_bytes("doc.pdf", std::nullopt, dynamic_form(xdp(form_template, data)), std::nullopt));
    EXPECT_TRUE(id);
    const cos::Document& tree = document_state(*engine.document(*id)).editor->document;
    return {tree, load_scripting_form(tree)};
}

TEST(XfaFormEvents, LimitsByActivityAndRequestsOnlyFromClicks) {
    LaidOut form = laid_out(kTemplate);
    ASSERT_TRUE(form.form);
    FakeSession fake;
    fake.reply = [](const js::XfaRequest& r) {
        js::XfaReply out;
        if (r.event_name == "click") {
            out.effects = {js::XfaEffect::plain(js::XfaEffectKind::Print), js::XfaEffect::message("first"),
                           js::XfaEffect::message("second"), js::XfaEffect::plain(js::XfaEffectKind::Beep)};
            out.console_lines = {"hi"};
        } else if (r.event_name == "calculate") {
            out.result = "7";
            out.effects = {js::XfaEffect::plain(js::XfaEffectKind::Print)};
        }
        return out;
    };
    XfaScriptContext context = fake.context();
    auto ran = run_user_event(form.document, *form.form, "form1[0].Add[0]", "click", context);
    ASSERT_TRUE(ran) << ran.error();
    ASSERT_EQ(fake.sent->size(), 2u);  // the click, then the calculation of B
    const js::XfaRequest& click = fake.sent->front();
    EXPECT_EQ(click.limits, (js::ScriptLimits{1'000'000, 256}));
    EXPECT_EQ(click.time_limit, (js::ScriptTimeLimit{3, 0}));
    EXPECT_FALSE(click.formcalc);
    // The whole view goes with each request, the form itself numbered as a subform.
    ASSERT_TRUE(click.form_tree);
    EXPECT_EQ(click.form_tree->som, "form1[0]");
    EXPECT_EQ(click.form_tree->kind, js::XfaNodeKind::Subform);
    const js::XfaRequest& calculate = fake.sent->back();
    EXPECT_EQ(calculate.limits, (js::ScriptLimits{100'000, 64}));
    EXPECT_EQ(calculate.time_limit, (js::ScriptTimeLimit{1, 0}));
    EXPECT_TRUE(calculate.formcalc);
    EXPECT_EQ(calculate.node_path, "form1[0].B[0]");

    EXPECT_EQ(context.effects.messages, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(context.effects.requests, (std::vector<HostRequest>{HostRequest::plain(HostRequest::Kind::Print),
                                                                  HostRequest::plain(HostRequest::Kind::Beep)}));
    EXPECT_EQ(context.effects.console_lines,
              (std::vector<std::string>{"hi", "form1[0].B[0] (calculate): a script may only print when a button is "
                                              "clicked; ignored"}));
    // The calculated value reached the field and the data.
    EXPECT_EQ(*ran, (XfaChangeCounts{1, 0, 0}));
    const auto data = xfa::load_xfa(form.document);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->value_at({{"form1", 0}, {"B", 0}}), std::optional<std::string_view>("7"));

    XfaScriptContext none = fake.context();
    auto missing = run_user_event(form.document, *form.form, "form1[0].Name[0]", "click", none);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "form1[0].Name[0] has no click script");
}

TEST(XfaFormEvents, FailedScriptsChangeNothingAndOutputIsCapped) {
    LaidOut form = laid_out(kTemplate);
    ASSERT_TRUE(form.form);
    FakeSession fake;
    fake.reply = [](const js::XfaRequest& r) {
        js::XfaReply out;
        if (r.event_name == "click") {
            out.effects = {js::XfaEffect::value_change("form1[0].Name[0]", "Changed")};
            out.error = "ReferenceError: nothing is not defined";
        }
        return out;
    };
    XfaScriptContext context = fake.context();
    // 100 errors wait already: the script's error is counted, not listed.
    context.effects.errors.assign(100, "earlier");
    auto ran = run_user_event(form.document, *form.form, "form1[0].Add[0]", "click", context);
    ASSERT_TRUE(ran) << ran.error();
    EXPECT_EQ(*ran, XfaChangeCounts{});
    ASSERT_EQ(context.effects.errors.size(), 101u);
    EXPECT_EQ(context.effects.errors.back(),
              "The form's scripts produced too much output; 1 more messages were left out");

    XfaScriptContext fresh = fake.context();
    ASSERT_TRUE(run_user_event(form.document, *form.form, "form1[0].Add[0]", "click", fresh));
    EXPECT_EQ(fresh.effects.errors,
              std::vector<std::string>{"form1[0].Add[0] (click): ReferenceError: nothing is not defined"});
    const std::vector<FormField> fields = forms::read_form_fields(form.document);
    const auto name = std::ranges::find(fields, "Name", &FormField::name);
    ASSERT_NE(name, fields.end());
    EXPECT_TRUE(name->value.empty());
}

TEST(XfaFormEvents, AnAbandonedScriptStopsTheRest) {
    LaidOut form = laid_out(kTemplate);
    ASSERT_TRUE(form.form);
    FakeSession fake;
    fake.reply = [](const js::XfaRequest&) {
        return js::XfaReply::failure("the script ran longer than 3 seconds and was stopped", true);
    };
    XfaScriptContext context = fake.context();
    auto ran = run_user_event(form.document, *form.form, "form1[0].Add[0]", "click", context);
    ASSERT_TRUE(ran) << ran.error();
    EXPECT_TRUE(context.stopped);
    EXPECT_EQ(fake.sent->size(), 1u);
    ASSERT_FALSE(context.effects.errors.empty());
    EXPECT_EQ(context.effects.errors.back(), "The form's scripts were stopped: one ran too long; 1 more were skipped");
}

// A form of every field kind a script sets: a check box, a list that allows several
// selections and one that does not, a text field, two repeating rows and a button.
const std::string kKindsTemplate =
    "<template xmlns=\"http://www.xfa.org/schema/xfa-template/3.3/\"><subform name=\"form1\" layout=\"tb\">"
    "<pageSet><pageArea name=\"P\"><contentArea x=\"0.5in\" y=\"0.5in\" w=\"7.5in\" h=\"10in\"/>"
    "<medium stock=\"letter\"/></pageArea></pageSet>"
    "<field name=\"Agree\" w=\"0.3in\" h=\"0.3in\"><ui><checkButton/></ui>"
    "<items><integer>1</integer><integer>0</integer></items></field>"
    "<field name=\"Pick\" w=\"2in\" h=\"1in\"><ui><choiceList open=\"multiSelect\"/></ui>"
    "<items><text>a</text><text>b</text><text>c</text></items></field>"
    "<field name=\"Single\" w=\"2in\" h=\"1in\"><ui><choiceList open=\"always\"/></ui>"
    "<items><text>a</text><text>b</text></items></field>"
    "<field name=\"Name\" w=\"3in\" h=\"0.3in\"><ui><textEdit/></ui></field>"
    "<subform name=\"row\" layout=\"tb\"><occur min=\"0\" max=\"-1\" initial=\"2\"/>"
    "<field name=\"Amount\" w=\"1in\" h=\"0.3in\"><ui><numericEdit/></ui></field></subform>"
    "<field name=\"Go\" w=\"1in\" h=\"0.3in\"><ui><button/></ui><event activity=\"click\">"
    "<script contentType=\"application/x-javascript\">go();</script></event></field>"
    "<field name=\"Email\" w=\"3in\" h=\"0.3in\"><ui><textEdit/></ui><validate>"
    "<script contentType=\"application/x-javascript\">check();</script>"
    "<message><text name=\"scriptTest\">Enter an address</text></message></validate></field>"
    "<field name=\"Phone\" w=\"3in\" h=\"0.3in\"><ui><textEdit/></ui><validate>"
    "<script contentType=\"application/x-javascript\">check();</script></validate></field>"
    "</subform></template>";

// The AcroForm field the form wrote for a SOM path.
std::string field_for(const cos::Document& document, std::string_view som) {
    for (const auto& [name, path] : xfa::collect_som_paths(document))
        if (path == som) return name;
    return "<no field for " + std::string(som) + ">";
}

std::vector<std::string> values_in(const cos::Document& document, const std::string& name) {
    for (const FormField& f : forms::read_form_fields(document))
        if (f.name == name) return f.value;
    return {"<no field>"};
}

TEST(XfaFormEvents, EachEffectReachesTheFieldsAndTheData) {
    using E = js::XfaEffect;
    struct Case {
        std::string what;
        std::vector<E> effects;
        XfaChangeCounts counts;
        // Field (by SOM path) and the values it holds afterwards, and the data text there.
        std::vector<std::tuple<std::string, std::vector<std::string>, std::string>> fields;
        // Rows in the data (the data holds none until a script adds one).
        std::uint64_t rows = 0;
    };
    const std::string agree = "form1[0].Agree[0]", pick = "form1[0].Pick[0]", single = "form1[0].Single[0]",
                      name = "form1[0].Name[0]";
    const std::vector<Case> cases = {
        {"checked by its on-state", {E::value_change(agree, "1")}, {1, 0, 0}, {{agree, {"1"}, "1"}}},
        {"unchecked again", {E::value_change(agree, "1"), E::value_change(agree, "off")}, {2, 0, 0}, {{agree, {}, ""}}},
        {"the same value twice counts once",
         {E::value_change(name, "Ada"), E::value_change(name, "Ada")},
         {1, 0, 0},
         {{name, {"Ada"}, "Ada"}}},
        {"two lines select two entries", {E::value_change(pick, "a\nb")}, {1, 0, 0}, {{pick, {"a", "b"}, "a\nb"}}},
        {"one line selects one entry", {E::value_change(single, "b")}, {1, 0, 0}, {{single, {"b"}, "b"}}},
        {"rows added and removed",
         {E::instance_added("form1[0].row[0]"), E::instance_added("form1[0].row[0]"),
          E::instance_removed("form1[0].row[0]")},
         {0, 3, 0},
         {},
         3},
        {"a row bound to no data is passed over", {E::instance_added(""), E::instance_removed("")}, {}, {}},
        {"a presence set twice counts once",
         {E::presence_change(name, "hidden"), E::presence_change(name, "hidden"), E::access_change(name, "readOnly")},
         {0, 0, 2},
         {}},
        {"a reset of named fields clears only those",
         {E::value_change(name, "Ada"), E::value_change(agree, "1"), E::reset_data({"Name"})},
         {3, 0, 0},
         {{name, {}, ""}, {agree, {"1"}, "1"}}},
        {"a reset naming no field changes nothing more",
         {E::value_change(name, "Ada"), E::reset_data({"form1.Nobody"})},
         {1, 0, 0},
         {{name, {"Ada"}, "Ada"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LaidOut form = laid_out(kKindsTemplate);
        ASSERT_TRUE(form.form);
        FakeSession fake;
        fake.reply = [&c](const js::XfaRequest& r) {
            js::XfaReply out;
            if (r.event_name == "click") out.effects = c.effects;
            return out;
        };
        XfaScriptContext context = fake.context();
        auto ran = run_user_event(form.document, *form.form, "form1[0].Go[0]", "click", context);
        ASSERT_TRUE(ran) << ran.error();
        EXPECT_EQ(*ran, c.counts);
        EXPECT_EQ(context.effects.errors, std::vector<std::string>{});
        const auto data = xfa::load_xfa(form.document);
        ASSERT_TRUE(data);
        for (const auto& [som, values, text] : c.fields) {
            EXPECT_EQ(values_in(form.document, field_for(form.document, som)), values) << som;
            const xfa::DataPath at = form.form->node_at_path(som);
            EXPECT_EQ(data->value_at(at).value_or(""), text) << som;
        }
        EXPECT_EQ(data->count_at({{"form1", 0}}, "row"), c.rows);
        if (c.counts.objects) {
            const xfa::XfaOverrides stored = xfa::read_xfa_overrides(form.document);
            EXPECT_EQ(stored.presence, (std::map<std::string, std::string>{{name, "hidden"}}));
            EXPECT_EQ(stored.access, (std::map<std::string, std::string>{{name, "readOnly"}}));
        }
    }
}

TEST(XfaFormEvents, AFailedValidationTellsOnlyAboutAValue) {
    LaidOut form = laid_out(kKindsTemplate);
    ASSERT_TRUE(form.form);
    const std::string email = field_for(form.document, "form1[0].Email[0]");
    const std::string phone = field_for(form.document, "form1[0].Phone[0]");
    FakeSession fake;
    fake.reply = [](const js::XfaRequest& r) {
        js::XfaReply out;
        if (r.event_name == "validate") out.result_flag = r.new_text == "ok@example.org";
        return out;
    };
    struct Case {
        std::string value;
        std::vector<std::string> messages;
    };
    for (const Case& c : std::vector<Case>{{"nobody", {"Enter an address", phone + ": the value is not valid"}},
                                           {"  ", {}},
                                           {"ok@example.org", {}}}) {
        SCOPED_TRACE(c.value);
        for (const std::string& field : {email, phone})
            ASSERT_TRUE(forms::set_field_value(form.document, field, forms::FieldValue::Text{c.value}));
        XfaScriptContext context = fake.context();
        ASSERT_TRUE(run_field_change_events(form.document, *form.form, {email, phone, "Unknown"}, context));
        EXPECT_EQ(context.effects.messages, c.messages);
    }
    // Each validate script was sent its field's value, once per edit.
    EXPECT_EQ(std::ranges::count(*fake.sent, std::string("validate"), &js::XfaRequest::event_name), 6);
}

TEST(XfaFormEvents, LayoutsPastFiftyAreOwedOnceAtTheEnd) {
    // 52 fields whose initialize scripts each ask for a new layout.
    std::string fields;
    for (int i = 0; i < 52; ++i)
        fields += "<field name=\"F" + std::to_string(i) +
                  "\" w=\"1in\" h=\"0.2in\"><ui><textEdit/></ui><event activity=\"initialize\"><script "
                  "contentType=\"application/x-javascript\">xfa.layout.relayout();</script></event></field>";
    const std::string form_template =
        "<template xmlns=\"http://www.xfa.org/schema/xfa-template/3.3/\"><subform name=\"form1\" layout=\"tb\">"
        "<pageSet><pageArea name=\"P\"><contentArea x=\"0.5in\" y=\"0.5in\" w=\"7.5in\" h=\"10in\"/>"
        "<medium stock=\"letter\"/></pageArea></pageSet>" +
        fields + "</subform></template>";
    LaidOut form = laid_out(form_template);
    ASSERT_TRUE(form.form);
    FakeSession fake;
    fake.reply = [](const js::XfaRequest&) {
        js::XfaReply out;
        out.effects = {js::XfaEffect::plain(js::XfaEffectKind::Relayout)};
        return out;
    };
    XfaScriptContext context = fake.context();
    auto ran = run_open_events(form.document, *form.form, context);
    ASSERT_TRUE(ran) << ran.error();
    EXPECT_EQ(fake.sent->size(), 52u);
    EXPECT_EQ(context.effects.errors,
              std::vector<std::string>{"The form's scripts asked to lay it out again more than 50 times; the form is "
                                       "laid out once more when they finish"});
    EXPECT_EQ(forms::read_form_fields(form.document).size(), 52u);
}

TEST(XfaFormEvents, ScriptsPastTwoThousandAreSkippedAndCounted) {
    // A row with an initialize script, 45 times in each of 45 groups of the data (a
    // view holds at most 50 instances of one subform).
    const std::string form_template =
        "<template xmlns=\"http://www.xfa.org/schema/xfa-template/3.3/\"><subform name=\"form1\" layout=\"tb\">"
        "<pageSet><pageArea name=\"P\"><contentArea x=\"0.5in\" y=\"0.5in\" w=\"7.5in\" h=\"10in\"/>"
        "<medium stock=\"letter\"/></pageArea></pageSet>"
        "<field name=\"Name\" w=\"1in\" h=\"0.2in\"><ui><textEdit/></ui></field>"
        "<subform name=\"g\" layout=\"tb\"><occur min=\"0\" max=\"-1\"/>"
        "<subform name=\"r\" layout=\"tb\"><occur min=\"0\" max=\"-1\"/>"
        "<event activity=\"initialize\"><script contentType=\"application/x-javascript\">x();</script></event>"
        "<draw name=\"d\" w=\"1in\" h=\"0.01in\"/></subform></subform></subform></template>";
    std::string rows;
    for (int i = 0; i < 45; ++i) rows += "<r/>";
    std::string groups;
    for (int i = 0; i < 45; ++i) groups += "<g>" + rows + "</g>";
    LaidOut form = laid_out(form_template, "<form1>" + groups + "</form1>");
    ASSERT_TRUE(form.form);
    FakeSession fake;
    fake.reply = [](const js::XfaRequest&) { return js::XfaReply{}; };
    XfaScriptContext context = fake.context();
    auto ran = run_open_events(form.document, *form.form, context);
    ASSERT_TRUE(ran) << ran.error();
    EXPECT_EQ(fake.sent->size(), 2000u);
    EXPECT_EQ(context.effects.errors,
              std::vector<std::string>{"The form's scripts were stopped: more than 2000 scripts ran; 25 more were skipped"});
}

TEST(XfaFormEvents, ScriptsPastTheRunsBudgetAreSkippedAndCounted) {
    // Five initialize scripts of 0.8 s each, within their own 1 s: the fifth would start
    // past the open run's 3 s.
    std::string fields;
    for (int i = 0; i < 5; ++i)
        fields += "<field name=\"F" + std::to_string(i) +
                  "\" w=\"1in\" h=\"0.2in\"><ui><textEdit/></ui><event activity=\"initialize\"><script "
                  "contentType=\"application/x-javascript\">wait();</script></event></field>";
    LaidOut form = laid_out(
        "<template xmlns=\"http://www.xfa.org/schema/xfa-template/3.3/\"><subform name=\"form1\" layout=\"tb\">"
        "<pageSet><pageArea name=\"P\"><contentArea x=\"0.5in\" y=\"0.5in\" w=\"7.5in\" h=\"10in\"/>"
        "<medium stock=\"letter\"/></pageArea></pageSet>" +
        fields + "</subform></template>");
    ASSERT_TRUE(form.form);
    FakeSession fake;
    fake.reply = [](const js::XfaRequest&) {
        std::this_thread::sleep_for(800ms);
        return js::XfaReply{};
    };
    XfaScriptContext context = fake.context();
    ASSERT_TRUE(run_open_events(form.document, *form.form, context));
    // Four fit (three on a machine slow enough to take 0.6 s besides them).
    const std::size_t ran = fake.sent->size();
    EXPECT_TRUE(ran == 4 || ran == 3) << ran;
    EXPECT_EQ(context.effects.errors,
              std::vector<std::string>{"The form's scripts were stopped: the scripts took more than 3 seconds; " +
                                       std::to_string(5 - ran) + " more were skipped"});
}

TEST(XfaFormEvents, SummariesAndSomTargets) {
    struct Case {
        XfaChangeCounts counts;
        std::string text;
    };
    for (const Case& c : std::vector<Case>{{{2, 1, 0}, "2 field values, 1 added or removed row"},
                                           {{1, 0, 3}, "1 field value, 3 shown, hidden or locked objects"},
                                           {{0, 2, 1}, "2 added or removed rows, 1 shown, hidden or locked object"},
                                           {{}, ""}})
        EXPECT_EQ(describe_script_changes(c.counts), c.text);

    EXPECT_EQ(strip_som_indices("form1[0].page1[2].name[0]"), "form1.page1.name");
    struct Target {
        std::string_view target;
        bool matches;
    };
    for (const Target& t : std::vector<Target>{{"name", true},
                                               {"page1.name", true},
                                               {"$form.form1.page1", true},
                                               {"xfa.form.page1.name[3]", true},
                                               {" name ", true},
                                               {"form1.name", false},
                                               {"nam", false},
                                               {"", false}})
        EXPECT_EQ(som_path_matches("form1[0].page1[0].name[0]", t.target), t.matches) << t.target;
}

}  // namespace
}  // namespace zantorel::engine
