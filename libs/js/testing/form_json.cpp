#include "zantorel/js/testing/form_json.hpp"

#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "args.hpp"

namespace zantorel::js::testing {

namespace {

// The whole word as a number of type T, as the developer tools read numbers; anything
// else is a usage error.
template <class T>
T number_option(const std::string& option, const std::string& text) {
    const std::optional<T> value = zantorel::tools::parse_value<T>(text);
    if (!value) throw std::invalid_argument(option + " needs a number, not \"" + text + "\"");
    return *value;
}

}  // namespace

namespace {

using json = nlohmann::ordered_json;

XfaNodeKind kind_named(const std::string& name) {
    static const std::map<std::string, XfaNodeKind> kinds = {
        {"form", XfaNodeKind::Form},           {"subform", XfaNodeKind::Subform}, {"field", XfaNodeKind::Field},
        {"exclGroup", XfaNodeKind::ExclGroup}, {"draw", XfaNodeKind::Draw},       {"area", XfaNodeKind::Area}};
    const auto found = kinds.find(name);
    if (found == kinds.end()) throw std::runtime_error("unknown node kind " + name);
    return found->second;
}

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
    if (j.contains("kind")) node.kind = kind_named(j["kind"].get<std::string>());
    const std::string own = node.name + "[" + std::to_string(node.instance_index) + "]";
    node.som = j.value("som", parent_som.empty() ? own : parent_som + "." + own);
    std::map<std::string, std::uint64_t> seen;
    for (const json& child : j.value("children", json::array())) {
        const std::string name = child.value("name", "");
        node.children.push_back(node_from_json(child, node.som, seen[name]++));
    }
    return node;
}

std::string read_file(const std::string& path) {
    if (path == "-") return std::string(std::istreambuf_iterator<char>(std::cin), {});
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

std::expected<XfaCommandLine, std::string> read_xfa_command_line(int argc, char** argv, int first,
                                                                 const XfaOtherArgument& other) {
    XfaCommandLine line;
    line.request.event_name = "click";
    std::optional<std::string> script;
    try {
        for (int i = first; i < argc; ++i) {
            const std::string arg = argv[i];
            const std::function<std::string()> next = [&]() -> std::string {
                if (i + 1 >= argc) throw std::invalid_argument(arg + " needs a value");
                return argv[++i];
            };
            XfaRequest& request = line.request;
            if (arg == "-e") script = next();
            else if (arg == "--form") {
                const std::string path = next();
                auto form = xfa_form_from_json(read_file(path));
                if (!form) throw std::runtime_error(path + ": " + form.error());
                request.form_tree = std::make_shared<const XfaInputNode>(std::move(*form));
            } else if (arg == "--formcalc") request.formcalc = true;
            else if (arg == "--event") request.event_name = next();
            else if (arg == "--path") request.node_path = next();
            else if (arg == "--new-text") request.new_text = next();
            else if (arg == "--previous-text") request.previous_text = next();
            else if (arg == "--loops") line.loops = number_option<std::uint64_t>(arg, next());
            else if (arg == "--depth") line.depth = number_option<std::uint64_t>(arg, next());
            else if (arg == "--time") line.seconds = number_option<double>(arg, next());
            else if (arg == "--title") line.info.title = next();
            else if (arg == "--page") line.info.current_page = number_option<std::uint64_t>(arg, next());
            else if (arg == "--pages") line.info.page_count = number_option<std::uint64_t>(arg, next());
            else if (other && other(arg, next)) continue;
            else if ((arg == "-" || !arg.starts_with("-")) && !script) script = read_file(arg);
            else throw std::invalid_argument("unexpected argument " + arg);
        }
    } catch (const std::exception& e) {
        return std::unexpected(std::string(e.what()));
    }
    if (!script) return std::unexpected(std::string("no script given"));
    line.request.script = std::move(*script);
    if (auto limited = set_event_limits(line.request, line.loops, line.depth, line.seconds); !limited)
        return std::unexpected(limited.error());
    return line;
}

std::expected<XfaInputNode, std::string> xfa_form_from_json(std::string_view text) {
    try {
        return node_from_json(json::parse(text), "", 0);
    } catch (const std::exception& e) {
        return std::unexpected(std::string(e.what()));
    }
}

std::expected<void, std::string> set_event_limits(XfaRequest& request, std::optional<std::uint64_t> loops,
                                                  std::optional<std::uint64_t> depth, std::optional<double> seconds) {
    const std::string& event = request.event_name;
    const bool user_event = event == "click" || event == "exit" || event == "change" || event == "enter";
    const double limit = seconds.value_or(user_event ? 3.0 : 1.0);
    if (!(limit >= 0) || limit > 1e9) return std::unexpected(std::string("the time must be between 0 and 1e9 seconds"));
    request.limits.max_loop_iterations = loops.value_or(user_event ? 1'000'000 : 100'000);
    request.limits.max_recursion_depth = depth.value_or(user_event ? 256 : 64);
    request.time_limit.seconds = static_cast<std::uint64_t>(limit);
    request.time_limit.nanoseconds =
        static_cast<std::uint32_t>((limit - static_cast<double>(request.time_limit.seconds)) * 1e9);
    return {};
}

std::string xfa_reply_json(const XfaReply& reply) {
    json effects = json::array();
    for (const XfaEffect& e : reply.effects) {
        json effect = {{"kind", xfa_effect_kind_name(e.kind)}};
        if (!e.target.empty()) effect["target"] = e.target;
        if (!e.text.empty()) effect["text"] = e.text;
        if (e.kind == XfaEffectKind::ResetData) effect["targets"] = e.targets;
        effects.push_back(effect);
    }
    const auto optional_text = [](const std::optional<std::string>& t) { return t ? json(*t) : json(nullptr); };
    const json out = {{"effects", effects},
                      {"console_lines", reply.console_lines},
                      {"notes", reply.notes},
                      {"error", optional_text(reply.error)},
                      {"result", optional_text(reply.result)},
                      {"stopped", reply.stopped},
                      {"result_flag", reply.result_flag ? json(*reply.result_flag) : json(nullptr)}};
    return out.dump(2, ' ', false, json::error_handler_t::replace);
}

}  // namespace zantorel::js::testing
