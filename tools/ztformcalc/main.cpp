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
#include <iostream>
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

}  // namespace

int main(int argc, char** argv) {
    bool tree = false;
    auto line = testing::read_xfa_command_line(argc, argv, 1, [&tree](const std::string& arg, const auto&) {
        if (arg != "--tree") return false;
        tree = true;
        return true;
    });
    if (!line) {
        std::fprintf(stderr, "ztformcalc: %s\n", line.error().c_str());
        return usage();
    }
    if (tree) {
        auto program = formcalc_parse(line->request.script);
        if (!program) {
            std::fprintf(stderr, "ztformcalc: %s\n", program.error().message().c_str());
            return 1;
        }
        std::printf("%s\n", formcalc_tree_text(program->block).c_str());
        return 0;
    }
    line->request.formcalc = true;
    XfaSession session(line->info);
    const XfaReply reply = run_xfa_session(session, std::move(line->request));
    std::cout << testing::xfa_reply_json(reply) << "\n";
    return reply.error ? 1 : 0;
}
