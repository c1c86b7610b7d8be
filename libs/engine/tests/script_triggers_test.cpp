// The JavaScript switch over every trigger of a document: with JavaScript off no script
// runs, whichever trigger the engine is given (the opening, a field filled in, each push
// button's script, those the program carries out itself among them); with JavaScript on
// the scripts of the triggers the engine runs leave their marks.
#include <gtest/gtest.h>

#include <set>

#include "script_triggers_fixture.hpp"
#include "zantorel/engine/button_scripts.hpp"
#include "zantorel/engine/javascript.hpp"

namespace zantorel::engine {
namespace {

using Marks = std::set<std::string>;

// Every trigger the engine has an entry for, fired once; the marks left in the fields,
// in the console and as messages ("Reset" when r was emptied), and the refusals.
struct Fired {
    Marks marks;
    std::vector<std::string> refusals;
};

Fired fire_every_trigger(bool javascript_on) {
    Engine engine;
    set_javascript_enabled(engine, javascript_on);
    Fired fired;
    const auto gather = [&](const ScriptEffects& effects) {
        for (const std::string& line : effects.console_lines)
            if (line.starts_with("mark ")) fired.marks.insert(line.substr(5));
        for (const std::string& message : effects.messages)
            if (message.starts_with("mark ")) fired.marks.insert(message.substr(5));
    };
    auto opened =
        engine.open(OpenRequest::file_bytes("triggers.pdf", std::nullopt, testing::script_triggers_form(), std::nullopt));
    EXPECT_TRUE(opened);
    if (!opened) return fired;
    struct {
        Engine& engine;
        DocId id;
        const OpenDocument& doc() const { return *engine.document(id); }
    } o{engine, *opened};
    gather(take_script_effects(o.engine, o.id));

    EXPECT_TRUE(o.engine.apply_edit(o.id, edits::FillField{"Typed", FieldValue::Text{"typed"}}));
    gather(take_script_effects(o.engine, o.id));
    for (const char* button : {"BtnA", "BtnD", "BtnReset", "BtnAlert"}) {
        const std::optional<std::string> script = button_script(o.doc(), button);
        EXPECT_TRUE(script) << button << ": the script its action was read from";
        if (!script) continue;
        auto ran = run_javascript(o.engine, o.id, *script, std::string(button));
        if (!ran) {
            fired.refusals.push_back(std::string(button) + ": " + ran.error().message());
            continue;
        }
        gather(ran->effects());
        gather(take_script_effects(o.engine, o.id));
    }
    for (const FormField& field : *o.doc().form_fields()) {
        if (field.name.starts_with("m_") && !field.value.empty()) fired.marks.insert(field.value.front());
        if (field.name == "r" && field.value.empty()) fired.marks.insert("Reset");
    }
    return fired;
}

TEST(ScriptTriggers, JavaScriptOffRunsNoScriptOnAnyTrigger) {
    const Fired off = fire_every_trigger(false);
    EXPECT_EQ(off.marks, Marks{});
    const std::string refusal = ": JavaScript is turned off (Preferences \xE2\x96\xB8 JavaScript)";
    EXPECT_EQ(off.refusals, (std::vector<std::string>{"BtnA" + refusal, "BtnD" + refusal, "BtnReset" + refusal,
                                                      "BtnAlert" + refusal}));
}

TEST(ScriptTriggers, JavaScriptOnRunsTheTriggersTheEngineRuns) {
    const Fired on = fire_every_trigger(true);
    EXPECT_TRUE(on.refusals.empty()) << on.refusals.front();
    // The field's keystroke, format, validate and calculate scripts as it is filled in,
    // each button's script (the document-level script before every run), and what the
    // two plain buttons stand for; no trigger the engine is never given runs.
    EXPECT_EQ(on.marks, (Marks{"Named", "K", "F", "V", "C", "BtnA", "BtnD", "Reset", "Alert"}));
}

TEST(ScriptTriggers, AButtonsScriptIsFoundWhereItsActionIsRead) {
    testing::OpenedEngine o(testing::script_triggers_form());
    EXPECT_EQ(button_script(o.doc(), "BtnD"),
              "getField('m_BtnD').value = 'BtnD'; console.println('mark BtnD');");
    EXPECT_EQ(button_script(o.doc(), "BtnReset"), "this.resetForm(['r']);");
    EXPECT_EQ(button_script(o.doc(), "Typed"), std::nullopt) << "not a push button";
}

}  // namespace
}  // namespace zantorel::engine
