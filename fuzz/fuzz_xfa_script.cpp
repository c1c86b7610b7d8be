// links: zt_js zt_base
// Arbitrary bytes as a SOM expression, resolved from every node of a small form, and
// as an XFA JavaScript request run against it with 10,000 loop iterations, a call
// depth of 64, 100 ms and a 64 MiB heap: resolution must find only live nodes without
// repeats, and every run must end within its limits with a complete reply whose lists
// keep their bounds and whose texts are UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string_view>

#include "zantorel/base/utf8.hpp"
#include "zantorel/js/document_script.hpp"
#include "zantorel/js/xfa/javascript.hpp"
#include "zantorel/js/xfa/script_host.hpp"

using namespace zantorel;
using namespace zantorel::js;

namespace {

void check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
}

XfaInputNode node(std::string name, XfaNodeKind kind, std::string som, std::vector<XfaInputNode> children = {}) {
    XfaInputNode n;
    n.name = std::move(name);
    n.kind = kind;
    n.som = std::move(som);
    n.children = std::move(children);
    return n;
}

// form1 { total, row[0], row[1] { amount }, sub { deep { total } } }
XfaFormTree small_form() {
    const auto row = [](std::uint64_t index) {
        const std::string som = "form1[0].row[" + std::to_string(index) + "]";
        XfaInputNode r = node("row", XfaNodeKind::Subform, som, {node("amount", XfaNodeKind::Field, som + ".amount[0]")});
        r.repeatable = true;
        r.max_occurrence = 4;
        r.instance_index = index;
        r.children[0].numeric = true;
        r.children[0].value = std::to_string(index + 1);
        return r;
    };
    return std::make_shared<const XfaInputNode>(node(
        "form1", XfaNodeKind::Subform, "form1[0]",
        {node("total", XfaNodeKind::Field, "form1[0].total[0]"), row(0), row(1),
         node("sub", XfaNodeKind::Subform, "form1[0].sub[0]",
              {node("deep", XfaNodeKind::Subform, "form1[0].sub[0].deep[0]",
                    {node("total", XfaNodeKind::Field, "form1[0].sub[0].deep[0].total[0]")})})}));
}

void resolve_everywhere(const XfaFormTree& form, std::string_view expression) {
    const XfaScriptHost host(form, "", {});
    for (XfaNodeIndex start = 0; start < host.size(); ++start) {
        const std::vector<XfaNodeIndex> found = *host.resolve_som(start, expression);
        std::set<XfaNodeIndex> seen;
        for (const XfaNodeIndex n : found) {
            check(n < host.size() && !host.node(n)->removed, "a resolved node outside the table");
            check(seen.insert(n).second, "a node resolved twice");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    static const XfaFormTree form = small_form();
    resolve_everywhere(form, bytes);

    if (check_script_text(bytes)) return 0;
    XfaRequest request;
    request.form_tree = form;
    request.script = std::string(bytes);
    request.event_name = "click";
    request.node_path = "form1[0].row[1]";
    request.time_limit = {0, 100'000'000};
    request.limits = {10'000, 64};
    XfaJavaScriptOptions options;
    options.memory_limit = std::size_t{64} << 20;
    options.deadline_margin = {};
    const XfaReply reply = run_xfa_javascript(request, {"Fuzz", 0, 2}, [] {}, options);
    check(!reply.stopped, "a runner stopped the session");
    check(!(reply.error && (reply.result || reply.result_flag)), "an error with a result");
    check(reply.effects.size() <= XfaScriptHost::kMaxEffects, "effects");
    check(reply.console_lines.size() <= XfaScriptHost::kMaxConsoleLines, "console lines");
    check(reply.notes.size() <= 5, "notes");
    for (const XfaEffect& effect : reply.effects) {
        check(base::is_valid_utf8(effect.target) && base::is_valid_utf8(effect.text), "effect text");
        check(count_characters(effect.text) <= XfaScriptHost::kMaxValueCharacters, "effect length");
    }
    for (const std::string& line : reply.console_lines) check(base::is_valid_utf8(line), "console text");
    if (reply.result) check(base::is_valid_utf8(*reply.result) && count_characters(*reply.result) <= kMaxResultCharacters, "result");
    if (reply.error) check(base::is_valid_utf8(*reply.error), "error text");
    return 0;
}
