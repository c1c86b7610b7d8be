// ztformcalc: runs one FormCalc script the way an XFA form's script runs, through a
// scripting session on the program's host, and prints the reply as JSON.
//
//   ztformcalc (SCRIPT-FILE | -e TEXT) [--form FORM.json] [--event NAME] [--path SOM]
//              [--new-text T] [--previous-text T] [--loops N] [--depth N] [--time SECONDS]
//              [--title T] [--page N] [--pages N] [--tree]
//
// FORM.json is one node of the form tree with its children (zantorel/js/testing/form_json.hpp);
// without it the form is one unnamed node. The event decides the limits as the engine
// does: click, exit, change and enter 3 s, 1,000,000 loop iterations and depth 256;
// every other event 1 s, 100,000 and 64. --tree prints the syntax tree instead of
// running.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "zantorel/js/formcalc/syntax.hpp"
#include "zantorel/js/testing/form_json.hpp"
#include "zantorel/js/xfa_session.hpp"

using namespace zantorel;
using namespace zantorel::js;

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

    if (form_path) {
        const auto text = read_text(*form_path);
        if (!text) {
            std::fprintf(stderr, "ztformcalc: cannot read %s\n", form_path->c_str());
            return 2;
        }
        auto form = testing::xfa_form_from_json(*text);
        if (!form) {
            std::fprintf(stderr, "ztformcalc: %s: %s\n", form_path->c_str(), form.error().c_str());
            return 2;
        }
        request.form_tree = std::make_shared<const XfaInputNode>(std::move(*form));
    }
    if (auto limited = testing::set_event_limits(request, loops, depth, seconds); !limited) {
        std::fprintf(stderr, "ztformcalc: %s\n", limited.error().c_str());
        return 2;
    }
    request.script = std::move(*script);

    XfaSession session(info);
    const XfaReply reply = run_xfa_session(session, std::move(request));
    std::cout << testing::xfa_reply_json(reply) << "\n";
    return reply.error ? 1 : 0;
}
