// links: zt_js
// Parses arbitrary bytes as a FormCalc script and, when they parse, runs the script on
// the program's host with a loop budget of 1,000 and a 100 ms time limit: every run
// must end, within its limits, with a complete reply.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "zantorel/js/formcalc/run.hpp"
#include "zantorel/js/formcalc/syntax.hpp"

using namespace zantorel::js;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view script(reinterpret_cast<const char*>(data), size);
    if (!formcalc_parse(script)) return 0;
    const FormCalcEventTexts event{"click", "form1[0]", "", ""};
    const XfaReply reply = formcalc_run(script, nullptr, event, XfaDocumentInfo{}, ScriptLimits{1000, 256},
                                        ScriptTimeLimit{0, 100'000'000});
    if (reply.stopped || (reply.error && (reply.result || reply.result_flag)) || (!reply.error && !reply.result)) {
        std::fprintf(stderr, "incomplete reply\n");
        std::abort();
    }
    return 0;
}
