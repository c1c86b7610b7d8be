// ztformcalc: runs one FormCalc script the way an XFA form's script runs, through a
// scripting session, and prints the reply as JSON.
//
//   ztformcalc (SCRIPT-FILE | -e TEXT) [--form FORM.json] [--event NAME] [--path SOM]
//              [--new-text T] [--previous-text T] [--loops N] [--depth N] [--time SECONDS]
//              [--title T] [--page N] [--pages N] [--tree]
//
// Without --form the script runs on the program's own host. FORM.json is one node of
// the form tree with its children:
//   {"name": "form1", "kind": "subform", "som": "form1[0]", "value": "", "numeric": false,
//    "repeatable": false, "presence": "", "access": "", "min": 0, "max": 3, "index": 0,
//    "children": [...]}
// Every key may be left out; a node without "som" gets its parent's, ".", its name and
// "[index]". The event decides the limits as the engine does: click, exit, change and
// enter 3 s, 1,000,000 loop iterations and depth 256; every other event 1 s, 100,000
// and 64. --tree prints the syntax tree instead of running.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "zantorel/js/formcalc/syntax.hpp"
#include "zantorel/js/testing/fake_host.hpp"
#include "zantorel/js/xfa_session.hpp"

using namespace zantorel;
using namespace zantorel::js;
using json = nlohmann::ordered_json;

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: ztformcalc (SCRIPT-FILE | -e TEXT) [--form FORM.json] [--event NAME] [--path SOM]\n"
                 "                  [--new-text T] [--previous-text T] [--loops N] [--depth N] [--time SECONDS]\n"
                 "                  [--title T] [--page N] [--pages N] [--tree]\n");
    return 2;
}

std::optional<std::string> read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::optional<XfaNodeKind> kind_named(const std::string& name) {
    static const std::map<std::string, XfaNodeKind> kinds = {
        {"form", XfaNodeKind::Form},   {"subform", XfaNodeKind::Subform}, {"field", XfaNodeKind::Field},
        {"exclGroup", XfaNodeKind::ExclGroup}, {"draw", XfaNodeKind::Draw}, {"area", XfaNodeKind::Area}};
    const auto found = kinds.find(name);
    return found == kinds.end() ? std::nullopt : std::optional(found->second);
}

// One node of FORM.json and its children; SOM expressions left out are made from the
// names, and instance indices from the order of same-named siblings.
XfaInputNode node_from_json(const json& j, const std::string& parent_som, std::uint64_t index) {
    XfaInputNode node;
    node.name = j.value("name", "");
    node.value = j.value("value", "");
    node.presence = j.value("presence", "");
    node.access = j.value("access", "");
    node.numeric = j.value("numeric", false);
    node.repeatable = j.value("repeatable", false);
    node.min_occurrence = j.value("min", std::uint64_t{0});
    if (j.contains("max") && !j["max"].is_null()) node.max_occurrence = j["max"].get<std::uint64_t>();
    node.instance_index = j.value("index", index);
    if (j.contains("kind")) {
        const auto kind = kind_named(j["kind"].get<std::string>());
        if (!kind) throw std::runtime_error("unknown node kind " + j["kind"].get<std::string>());
        node.kind = *kind;
    }
    const std::string own = node.name + "[" + std::to_string(node.instance_index) + "]";
    node.som = j.value("som", parent_som.empty() ? own : parent_som + "." + own);
    std::map<std::string, std::uint64_t> seen;
    for (const json& child : j.value("children", json::array())) {
        const std::string name = child.value("name", "");
        node.children.push_back(node_from_json(child, node.som, seen[name]++));
    }
    return node;
}

json reply_json(const XfaReply& reply) {
    json effects = json::array();
    for (const XfaEffect& e : reply.effects) {
        json effect = {{"kind", xfa_effect_kind_name(e.kind)}};
        if (!e.target.empty()) effect["target"] = e.target;
        if (!e.text.empty()) effect["text"] = e.text;
        if (e.kind == XfaEffectKind::ResetData) effect["targets"] = e.targets;
        effects.push_back(effect);
    }
    const auto optional_text = [](const std::optional<std::string>& t) { return t ? json(*t) : json(nullptr); };
    return {{"effects", effects},
            {"console_lines", reply.console_lines},
            {"notes", reply.notes},
            {"error", optional_text(reply.error)},
            {"result", optional_text(reply.result)},
            {"stopped", reply.stopped},
            {"result_flag", reply.result_flag ? json(*reply.result_flag) : json(nullptr)}};
}

bool is_user_event(const std::string& event) {
    return event == "click" || event == "exit" || event == "change" || event == "enter";
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<std::string> script;
    std::optional<std::string> form_path;
    XfaRequest request;
    request.formcalc = true;
    request.event_name = "click";
    std::optional<std::uint64_t> loops, depth;
    std::optional<double> seconds;
    XfaDocumentInfo info{"", 0, 1};
    bool tree = false;
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            const auto next = [&]() -> std::string {
                if (i + 1 >= argc) throw std::invalid_argument(arg + " needs a value");
                return argv[++i];
            };
            if (arg == "-e") script = next();
            else if (arg == "--form") form_path = next();
            else if (arg == "--event") request.event_name = next();
            else if (arg == "--path") request.node_path = next();
            else if (arg == "--new-text") request.new_text = next();
            else if (arg == "--previous-text") request.previous_text = next();
            else if (arg == "--loops") loops = std::stoull(next());
            else if (arg == "--depth") depth = std::stoull(next());
            else if (arg == "--time") seconds = std::stod(next());
            else if (arg == "--title") info.title = next();
            else if (arg == "--page") info.current_page = std::stoull(next());
            else if (arg == "--pages") info.page_count = std::stoull(next());
            else if (arg == "--tree") tree = true;
            else if (!arg.starts_with("--") && !script) {
                script = arg == "-" ? std::string(std::istreambuf_iterator<char>(std::cin), {}) : read_text(arg);
                if (!script) {
                    std::fprintf(stderr, "ztformcalc: cannot read %s\n", arg.c_str());
                    return 2;
                }
            } else {
                return usage();
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ztformcalc: %s\n", e.what());
        return usage();
    }
    if (!script) return usage();

    if (tree) {
        auto program = formcalc_parse(*script);
        if (!program) {
            std::fprintf(stderr, "ztformcalc: %s\n", program.error().message().c_str());
            return 1;
        }
        std::printf("%s\n", formcalc_tree_text(program->block).c_str());
        return 0;
    }

    XfaSessionOptions options;
    if (form_path) {
        const auto text = read_text(*form_path);
        if (!text) {
            std::fprintf(stderr, "ztformcalc: cannot read %s\n", form_path->c_str());
            return 2;
        }
        try {
            request.form_tree = node_from_json(json::parse(*text), "", 0);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "ztformcalc: %s: %s\n", form_path->c_str(), e.what());
            return 2;
        }
        options.host_factory = testing::make_fake_xfa_host;
    }
    const bool user_event = is_user_event(request.event_name);
    request.limits.max_loop_iterations = loops.value_or(user_event ? 1'000'000 : 100'000);
    request.limits.max_recursion_depth = depth.value_or(user_event ? 256 : 64);
    const double limit = seconds.value_or(user_event ? 3.0 : 1.0);
    if (!(limit >= 0) || limit > 1e9) {
        std::fprintf(stderr, "ztformcalc: --time must be between 0 and 1e9 seconds\n");
        return 2;
    }
    request.time_limit.seconds = static_cast<std::uint64_t>(limit);
    request.time_limit.nanoseconds = static_cast<std::uint32_t>((limit - static_cast<double>(request.time_limit.seconds)) * 1e9);
    request.script = std::move(*script);

    XfaSession session(info, options);
    const XfaReply reply = run_xfa_session(session, std::move(request));
    std::cout << reply_json(reply).dump(2) << "\n";
    return reply.error ? 1 : 0;
}
