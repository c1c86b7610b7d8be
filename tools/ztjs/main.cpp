// ztjs: runs one document JavaScript the way a form's script runs, on its own thread
// and engine against the document's object model, and prints the outcome as JSON; or
// one script of an XFA form through a scripting session, and prints its reply.
//
//   ztjs run (SCRIPT-FILE | -e TEXT) [--fields F.json] [--doc-script FILE]... [--event N]
//            [--target NAME] [--loops N] [--depth N] [--time SECONDS] [--memory MIB]
//            [--file-name NAME] [--pages N] [--page N] [--info KEY=VALUE]...
//   ztjs xfa (SCRIPT-FILE | -e TEXT) [--form FORM.json] [--formcalc] [--event N] [--path SOM]
//            [--new-text T] [--previous-text T] [--loops N] [--depth N] [--time SECONDS]
//            [--title T] [--page N] [--pages N] [--memory MIB]
//
// Without --event and --target the script runs as a console entry ("Console", a
// document event). With --target it is a field event of that field ("Mouse Up" unless
// --event names another), its value the field's first value. F.json is a list of fields:
//   [{"name": "a.b", "kind": "text", "values": ["1"], "default_values": [], "readonly": false,
//     "required": false, "display": 0, "items": [["export", "shown"]], "char_limit": 10,
//     "text_color": ["RGB", "1", "0", "0"], "fill_color": null}]
// Every key but "name" may be left out; kinds are text, checkbox, radiobutton, combobox,
// listbox, button and signature. The exit code is 1 when the outcome carries an error.
//
// ztjs xfa runs JavaScript (FormCalc with --formcalc) as the script of the node at SOM
// (the form's top node when none matches) for the event N ("click" unless given), whose
// limits are the engine's unless given (zantorel/js/testing/form_json.hpp, which also
// describes FORM.json). The exit code is 1 when the reply carries an error.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "args.hpp"
#include "zantorel/js/document_script.hpp"
#include "zantorel/js/testing/form_json.hpp"
#include "zantorel/js/xfa_session.hpp"

using namespace zantorel::js;
using json = nlohmann::ordered_json;

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: ztjs run (SCRIPT-FILE | -e TEXT) [--fields F.json] [--doc-script FILE]... [--event N]\n"
                 "                [--target NAME] [--loops N] [--depth N] [--time SECONDS] [--memory MIB]\n"
                 "                [--file-name NAME] [--pages N] [--page N] [--info KEY=VALUE]...\n"
                 "       ztjs xfa (SCRIPT-FILE | -e TEXT) [--form FORM.json] [--formcalc] [--event N] [--path SOM]\n"
                 "                [--new-text T] [--previous-text T] [--loops N] [--depth N] [--time SECONDS]\n"
                 "                [--title T] [--page N] [--pages N] [--memory MIB]\n");
    return 2;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

ScriptFieldKind kind_named(const std::string& name) {
    static const std::map<std::string, ScriptFieldKind> kinds = {
        {"text", ScriptFieldKind::Text},         {"checkbox", ScriptFieldKind::CheckBox},
        {"radiobutton", ScriptFieldKind::RadioButton}, {"combobox", ScriptFieldKind::ComboBox},
        {"listbox", ScriptFieldKind::ListBox},   {"button", ScriptFieldKind::PushButton},
        {"signature", ScriptFieldKind::Signature}};
    const auto found = kinds.find(name);
    if (found == kinds.end()) throw std::runtime_error("unknown field kind " + name);
    return found->second;
}

std::optional<ColorList> colour_from_json(const json& j, const char* key) {
    if (!j.contains(key) || j[key].is_null()) return std::nullopt;
    return j[key].get<ColorList>();
}

ScriptField field_from_json(const json& j) {
    ScriptField field;
    field.name = j.at("name").get<std::string>();
    if (j.contains("kind")) field.kind = kind_named(j["kind"].get<std::string>());
    field.values = j.value("values", std::vector<std::string>{});
    field.default_values = j.value("default_values", std::vector<std::string>{});
    field.readonly = j.value("readonly", false);
    field.required = j.value("required", false);
    field.display = j.value("display", 0);
    for (const json& item : j.value("items", json::array())) {
        if (item.is_array()) field.items.push_back({item.at(0).get<std::string>(), item.at(1).get<std::string>()});
        else field.items.push_back({item.get<std::string>(), item.get<std::string>()});
    }
    if (j.contains("char_limit") && !j["char_limit"].is_null()) field.char_limit = j["char_limit"].get<std::uint64_t>();
    field.text_color = colour_from_json(j, "text_color");
    field.fill_color = colour_from_json(j, "fill_color");
    return field;
}

json field_json(const ScriptField& field) {
    json items = json::array();
    for (const ScriptFieldItem& item : field.items) items.push_back({item.export_value, item.display});
    const auto colour = [](const std::optional<ColorList>& c) { return c ? json(*c) : json(nullptr); };
    return {{"name", field.name},
            {"kind", script_field_kind_text(field.kind)},
            {"values", field.values},
            {"default_values", field.default_values},
            {"readonly", field.readonly},
            {"required", field.required},
            {"display", field.display},
            {"items", items},
            {"char_limit", field.char_limit ? json(*field.char_limit) : json(nullptr)},
            {"text_color", colour(field.text_color)},
            {"fill_color", colour(field.fill_color)}};
}

json action_json(const HostAction& action) {
    json j = {{"kind", host_action_name(action)}};
    if (const auto* reset = std::get_if<ResetFormAction>(&action)) j["fields"] = reset->field_names;
    if (const auto* page = std::get_if<GoToPageAction>(&action)) j["page"] = page->page;
    if (const auto* url = std::get_if<LaunchUrlAction>(&action)) j["url"] = url->url;
    if (const auto* submit = std::get_if<SubmitFormAction>(&action)) j["url"] = submit->url;
    if (const auto* focus = std::get_if<SetFocusAction>(&action)) j["field"] = focus->field_name;
    return j;
}

json outcome_json(const ScriptOutcome& outcome) {
    json changed = json::array();
    for (const ScriptField& field : outcome.changed_fields) changed.push_back(field_json(field));
    json requests = json::array();
    for (const HostAction& action : outcome.requests) requests.push_back(action_json(action));
    const auto optional_text = [](const std::optional<std::string>& t) { return t ? json(*t) : json(nullptr); };
    return {{"value", outcome.value},
            {"change", outcome.change},
            {"changed_fields", changed},
            {"alerts", outcome.alerts},
            {"console_lines", outcome.console_lines},
            {"requests", requests},
            {"error", optional_text(outcome.error)},
            {"result", optional_text(outcome.result)},
            {"rc", outcome.rc}};
}

std::string read_script(const std::string& arg) {
    return arg == "-" ? std::string(std::istreambuf_iterator<char>(std::cin), {}) : read_file(arg);
}

// The numbers of the run's options; a word that is not one ends the command line's reading.
std::uint64_t whole_number(const std::string& option, const std::string& text) {
    const auto value = zantorel::tools::parse_value<std::uint64_t>(text);
    if (!value) throw std::invalid_argument(option + " needs a whole number, not \"" + text + "\"");
    return *value;
}

std::chrono::nanoseconds seconds(const std::string& option, const std::string& text) {
    const auto value = zantorel::tools::parse_value<double>(text);
    // A day is far beyond any script's run and keeps the count of nanoseconds in range.
    if (!value || !(*value > 0) || *value > 86'400)
        throw std::invalid_argument(option + " needs a number of seconds above 0 and up to 86400, not \"" + text + "\"");
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(*value));
}

std::size_t mebibytes(const std::string& option, const std::string& text) {
    const std::uint64_t value = whole_number(option, text);
    if (value == 0 || value > (std::uint64_t{1} << 20))
        throw std::invalid_argument(option + " needs a number of MiB from 1 to 1048576, not \"" + text + "\"");
    return static_cast<std::size_t>(value) << 20;
}

// ztjs xfa: one request through a session on the program's host.
int run_xfa(int argc, char** argv) {
    XfaSessionOptions options;
    const auto memory = [&](const std::string& arg, const std::function<std::string()>& next) {
        if (arg != "--memory") return false;
        options.memory_limit = mebibytes(arg, next());
        return true;
    };
    auto line = testing::read_xfa_command_line(argc, argv, 2, memory);
    if (!line) {
        std::fprintf(stderr, "ztjs: %s\n", line.error().c_str());
        return usage();
    }
    XfaSession session(line->info, std::move(options));
    const XfaReply reply = run_xfa_session(session, std::move(line->request));
    std::cout << testing::xfa_reply_json(reply) << "\n";
    return reply.error ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "xfa") return run_xfa(argc, argv);
    if (argc < 2 || std::string(argv[1]) != "run") return usage();
    std::optional<std::string> script;
    std::optional<std::string> fields_path;
    std::vector<std::string> document_scripts;
    std::optional<std::string> event_name, target;
    ScriptLimits limits = default_script_limits();
    DocumentRunOptions options;
    ScriptDocument document{"", {}, 1, 0};
    std::vector<ScriptField> fields;
    try {
        for (int i = 2; i < argc; ++i) {
            const std::string arg = argv[i];
            const auto next = [&]() -> std::string {
                if (i + 1 >= argc) throw std::invalid_argument(arg + " needs a value");
                return argv[++i];
            };
            if (arg == "-e") script = next();
            else if (arg == "--fields") fields_path = next();
            else if (arg == "--doc-script") document_scripts.push_back(read_file(next()));
            else if (arg == "--event") event_name = next();
            else if (arg == "--target") target = next();
            else if (arg == "--loops") limits.max_loop_iterations = whole_number(arg, next());
            else if (arg == "--depth") limits.max_recursion_depth = whole_number(arg, next());
            else if (arg == "--time") options.time_limit = seconds(arg, next());
            else if (arg == "--memory") options.memory_limit = mebibytes(arg, next());
            else if (arg == "--file-name") document.file_name = next();
            else if (arg == "--pages") document.page_count = whole_number(arg, next());
            else if (arg == "--page") document.page_number = whole_number(arg, next());
            else if (arg == "--info") {
                const std::string pair = next();
                const std::size_t equals = pair.find('=');
                if (equals == std::string::npos) throw std::invalid_argument("--info needs KEY=VALUE");
                document.info.emplace_back(pair.substr(0, equals), pair.substr(equals + 1));
            } else if (!arg.starts_with("--") && !script) {
                script = read_script(arg);
            } else {
                return usage();
            }
        }
        if (fields_path) {
            for (const json& j : json::parse(read_file(*fields_path))) fields.push_back(field_from_json(j));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ztjs: %s\n", e.what());
        return usage();
    }
    if (!script) return usage();

    ScriptEvent event = ScriptEvent::document(event_name.value_or("Console"));
    if (target) {
        std::string value;
        for (const ScriptField& field : fields) {
            if (field.name == *target) {
                value = field.values.empty() ? "" : field.values.front();
                break;
            }
        }
        event = ScriptEvent::field(event_name.value_or("Mouse Up"), *target, value);
    }
    const ScriptOutcome outcome = run_document_script(*script, event, document, fields, document_scripts, limits, options);
    std::cout << outcome_json(outcome).dump(2) << "\n";
    return outcome.error ? 1 : 0;
}
