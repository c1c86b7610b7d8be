// ztforms: the form library from the command line. `dump` prints the field model;
// `set`, `reset`, `rebuild`, `scripts` and the authoring commands (authoring.cpp)
// change a document and save it.
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands.hpp"
#include "dump.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/save.hpp"
#include "zantorel/forms/appearance.hpp"
#include "zantorel/forms/scripts.hpp"
#include "zantorel/forms/values.hpp"

using namespace zantorel;
using ztforms::Arguments;
using ztforms::change_document;
using ztforms::fail;
using ztforms::open_document;
using ztforms::usage;

namespace ztforms {

namespace {

constexpr const char* kUsage =
    "usage: ztforms dump IN [--password P] [--json]\n"
    "       ztforms set IN NAME VALUE OUT [--check | --radio | --choice] [--password P]\n"
    "           VALUE is a text; with --check true or false; with --radio a state (empty: off);\n"
    "           with --choice a JSON array of texts\n"
    "       ztforms reset IN OUT [NAME...] [--password P]\n"
    "       ztforms rebuild IN OUT [NAME] [--password P]\n"
    "       ztforms scripts IN [--json] [--password P]\n"
    "       ztforms scripts IN OUT --document NAME [SCRIPT] [--password P]\n"
    "       ztforms scripts IN OUT --field NAME EVENT [SCRIPT] [--password P]\n"
    "       ztforms add IN OUT PAGE KIND X0 Y0 X1 Y1 [--name=N] [--multiline] [--options=JSON]\n"
    "           [--editable] [--multi-select] [--export=V] [--group=G] [--caption=C] [--password P]\n"
    "           KIND is text, date, check, radio, dropdown, list, button, image or signature;\n"
    "           PAGE counts from 1; prints the new field's full name\n"
    "       ztforms delete IN OUT NAME [--password P]\n"
    "       ztforms props IN OUT NAME JSON [--password P]\n"
    "           JSON may hold name, tooltip, read_only, required, multiline, max_len (null\n"
    "           removes it), options, font_size, alignment, default_value (null removes it),\n"
    "           locked and rect [widget, x0, y0, x1, y1]\n"
    "       ztforms copy IN OUT NAME PAGE... [--password P]\n"
    "       ztforms icon IN OUT NAME IMAGE_FILE [--password P]\n"
    "       ztforms detect IN OUT [PAGE...] [--password P]\n"
    "       ztforms detect IN --ruling PAGE [--password P]\n";

}  // namespace

int usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "ztforms: %s\n", message.c_str());
    return 1;
}

std::optional<Arguments> split_arguments(int argc, char** argv) {
    Arguments out;
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--password") {
            if (i + 1 >= argc) return std::nullopt;
            out.password = argv[++i];
        } else if (arg.starts_with("--")) {
            out.switches.emplace_back(arg);
        } else {
            out.words.emplace_back(arg);
        }
    }
    return out;
}

std::optional<cos::Document> open_document(const std::string& path, const std::optional<std::string>& password,
                                           std::string& error) {
    auto bytes = base::read_file(path);
    if (!bytes) {
        error = bytes.error();
        return std::nullopt;
    }
    auto document = cos::Document::open(base::SharedBytes(std::move(*bytes)), password);
    if (!document) {
        error = document.error().message();
        return std::nullopt;
    }
    return std::move(*document);
}

// Opens IN, runs the change and writes OUT.
int change_document(const std::string& in, const std::string& out, const std::optional<std::string>& password,
                    const std::function<forms::FormResult<void>(cos::Document&)>& change) {
    std::string error;
    std::optional<cos::Document> document = open_document(in, password, error);
    if (!document) return fail(error);
    if (auto changed = change(*document); !changed) return fail(changed.error().message());
    auto saved = document->save(cos::SaveOptions{});
    if (!saved) return fail(saved.error().message());
    if (auto written = base::write_file_atomic(out, *saved); !written) return fail(written.error());
    return 0;
}

}  // namespace ztforms

namespace {


std::optional<forms::FieldValue> value_of(const std::string& text, const std::vector<std::string>& switches) {
    if (switches.empty()) return forms::FieldValue::Text{text};
    if (switches.size() != 1) return std::nullopt;
    if (switches[0] == "--check") {
        if (text != "true" && text != "false") return std::nullopt;
        return forms::FieldValue::Check{text == "true"};
    }
    if (switches[0] == "--radio")
        return forms::FieldValue::Radio{text.empty() ? std::nullopt : std::optional<std::string>(text)};
    if (switches[0] == "--choice") {
        const ztforms::json list = ztforms::json::parse(text, nullptr, false);
        if (!list.is_array()) return std::nullopt;
        forms::FieldValue::Choice choice;
        for (const ztforms::json& item : list) {
            if (!item.is_string()) return std::nullopt;
            choice.values.push_back(item.get<std::string>());
        }
        return choice;
    }
    return std::nullopt;
}

int dump(const Arguments& a) {
    if (a.words.size() != 1) return usage();
    bool as_json = false;
    for (const std::string& s : a.switches) {
        if (s != "--json") return usage();
        as_json = true;
    }
    std::string error;
    std::optional<cos::Document> document = open_document(a.words[0], a.password, error);
    if (!document) return fail(error);
    const forms::Form form = forms::read_form(*document);
    const bool need_appearances = forms::need_appearances(*document);
    const std::string out =
        as_json ? ztforms::form_json(form, need_appearances).dump(1, ' ', false, ztforms::json::error_handler_t::replace) + "\n"
                : ztforms::form_text(form, need_appearances);
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

int set(const Arguments& a) {
    if (a.words.size() != 4) return usage();
    const std::optional<forms::FieldValue> value = value_of(a.words[2], a.switches);
    if (!value) return usage();
    return change_document(a.words[0], a.words[3], a.password,
                           [&](cos::Document& d) { return forms::set_field_value(d, a.words[1], *value); });
}

int reset(const Arguments& a) {
    if (a.words.size() < 2 || !a.switches.empty()) return usage();
    std::optional<std::vector<std::string>> names;
    if (a.words.size() > 2) names.emplace(a.words.begin() + 2, a.words.end());
    return change_document(a.words[0], a.words[1], a.password, [&](cos::Document& d) -> forms::FormResult<void> {
        auto count = forms::reset_fields(d, names);
        if (!count) return std::unexpected(count.error());
        std::printf("reset %zu field%s\n", *count, *count == 1 ? "" : "s");
        return {};
    });
}

int rebuild(const Arguments& a) {
    if (a.words.size() < 2 || a.words.size() > 3 || !a.switches.empty()) return usage();
    return change_document(a.words[0], a.words[1], a.password, [&](cos::Document& d) -> forms::FormResult<void> {
        if (a.words.size() == 3) return forms::rebuild_field_appearances(d, a.words[2]);
        auto count = forms::rebuild_all_field_appearances(d);
        if (!count) return std::unexpected(count.error());
        std::printf("rebuilt %zu field%s\n", *count, *count == 1 ? "" : "s");
        return {};
    });
}

int list_scripts(const Arguments& a) {
    std::string error;
    std::optional<cos::Document> document = open_document(a.words[0], a.password, error);
    if (!document) return fail(error);
    const std::vector<forms::DocumentScript> scripts = forms::read_document_scripts(*document);
    if (a.switches == std::vector<std::string>{"--json"}) {
        ztforms::json list = ztforms::json::array();
        for (const forms::DocumentScript& s : scripts) list.push_back({{"name", s.name}, {"script", s.script}});
        std::printf("%s\n", list.dump(1, ' ', false, ztforms::json::error_handler_t::replace).c_str());
        return 0;
    }
    if (!a.switches.empty()) return usage();
    for (const forms::DocumentScript& s : scripts) std::printf("%s: %s\n", s.name.c_str(), s.script.c_str());
    return 0;
}

int scripts(const Arguments& a) {
    if (a.words.size() == 1) return list_scripts(a);
    if (a.switches.size() != 1 || a.words.size() < 3) return usage();
    const std::string& in = a.words[0];
    const std::string& out = a.words[1];
    if (a.switches[0] == "--document" && a.words.size() <= 4) {
        const std::optional<std::string> script = a.words.size() == 4 ? std::optional(a.words[3]) : std::nullopt;
        return change_document(in, out, a.password,
                               [&](cos::Document& d) { return forms::set_document_script(d, a.words[2], script); });
    }
    if (a.switches[0] == "--field" && (a.words.size() == 4 || a.words.size() == 5)) {
        const std::optional<std::string> script = a.words.size() == 5 ? std::optional(a.words[4]) : std::nullopt;
        return change_document(in, out, a.password, [&](cos::Document& d) -> forms::FormResult<void> {
            if (auto set = forms::set_field_script(d, a.words[2], a.words[3], script); !set) return set;
            if (auto recalculated = forms::recalculate_form(d); !recalculated)
                return std::unexpected(recalculated.error());
            return {};
        });
    }
    return usage();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::optional<Arguments> arguments = ztforms::split_arguments(argc, argv);
    if (!arguments) return usage();
    const std::string_view command = argv[1];
    if (command == "dump") return dump(*arguments);
    if (command == "set") return set(*arguments);
    if (command == "reset") return reset(*arguments);
    if (command == "rebuild") return rebuild(*arguments);
    if (command == "scripts") return scripts(*arguments);
    if (command == "add") return ztforms::add_field(*arguments);
    if (command == "delete") return ztforms::delete_field(*arguments);
    if (command == "props") return ztforms::field_properties(*arguments);
    if (command == "copy") return ztforms::copy_field(*arguments);
    if (command == "icon") return ztforms::button_icon(*arguments);
    if (command == "detect") return ztforms::detect(*arguments);
    return usage();
}
