// links: zt_js zt_base
// Checks arbitrary bytes as a document script and runs what passes against a small
// form, with 10,000 loop iterations, a call depth of 64, 100 ms and 64 MiB: every run
// must end within its limits with a complete outcome whose lists keep their bounds and
// whose texts are UTF-8.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "zantorel/base/utf8.hpp"
#include "zantorel/js/document_script.hpp"

using namespace zantorel;
using namespace zantorel::js;

namespace {

void check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "broken outcome: %s\n", what);
    std::abort();
}

std::vector<ScriptField> small_form() {
    ScriptField name;
    name.name = "person.name";
    name.values = {"Ann"};
    ScriptField age;
    age.name = "person.age";
    age.values = {"42"};
    age.text_color = ColorList{"RGB", "1", "0", "0"};
    ScriptField pick;
    pick.name = "pick";
    pick.kind = ScriptFieldKind::ListBox;
    pick.values = {"a", "b"};
    pick.items = {{"a", "Apple"}, {"b", "Banana"}};
    ScriptField box;
    box.name = "box";
    box.kind = ScriptFieldKind::CheckBox;
    box.items = {{"Yes", "Yes"}};
    return {name, age, pick, box};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view script(reinterpret_cast<const char*>(data), size);
    const std::optional<std::string> refusal = check_script_text(script);
    static const std::vector<ScriptField> fields = small_form();
    const ScriptEvent event = ScriptEvent::field("Mouse Up", "person.name", "Ann");
    const ScriptDocument document{"fuzz.pdf", {{"Title", "Fuzz"}}, 3, 0};
    DocumentRunOptions options;
    options.time_limit = std::chrono::milliseconds(100);
    options.memory_limit = std::size_t{64} << 20;
    const ScriptOutcome outcome = run_document_script(script, event, document, fields, {}, ScriptLimits{10'000, 64}, options);
    if (refusal) {
        check(outcome.error == refusal && outcome.alerts.empty() && outcome.requests.empty() && !outcome.result,
              "a refused script ran");
        return 0;
    }
    check(outcome.alerts.size() <= kMaxScriptAlerts, "alerts");
    check(outcome.console_lines.size() <= kMaxScriptConsoleLines + 4, "console lines");
    check(outcome.requests.size() <= kMaxScriptRequests, "requests");
    check(outcome.changed_fields.size() <= fields.size(), "changed fields");
    for (std::size_t i = 1; i < outcome.changed_fields.size(); ++i) {
        std::size_t before = 0, after = 0;
        for (std::size_t k = 0; k < fields.size(); ++k) {
            if (fields[k].name == outcome.changed_fields[i - 1].name) before = k;
            if (fields[k].name == outcome.changed_fields[i].name) after = k;
        }
        check(before < after, "changed fields out of order");
    }
    check(base::is_valid_utf8(outcome.value) && base::is_valid_utf8(outcome.change), "event texts");
    for (const std::string& text : outcome.alerts) check(base::is_valid_utf8(text), "alert text");
    for (const std::string& text : outcome.console_lines) check(base::is_valid_utf8(text), "console text");
    if (outcome.result) check(base::is_valid_utf8(*outcome.result), "result text");
    if (outcome.error) check(base::is_valid_utf8(*outcome.error), "error text");
    return 0;
}
