#include "zantorel/js/formcalc/run.hpp"

#include "formcalc/context.hpp"
#include "formcalc/eval.hpp"
#include "zantorel/js/formcalc/syntax.hpp"

namespace zantorel::js {

XfaReply formcalc_run(std::string_view script, XfaFormTree form_tree, const FormCalcEventTexts& event,
                      const XfaDocumentInfo& info, const ScriptLimits& limits,
                      std::optional<ScriptTimeLimit> time_limit, const FormCalcRunOptions& options) {
    if (script.size() > kMaxFormCalcScriptBytes) {
        return XfaReply::failure("the script is too long (" + std::to_string(script.size() / 1024) +
                                 " KiB; the limit is " + std::to_string(kMaxFormCalcScriptBytes / 1024) + " KiB)");
    }
    auto program = formcalc_parse(script);
    if (!program) return XfaReply::failure(std::move(program.error().text));

    const XfaHostFactory& factory = options.host_factory;
    std::unique_ptr<XfaHost> host = factory ? factory(std::move(form_tree), event.node_path, info)
                                            : make_program_xfa_host(std::move(form_tree), event.node_path, info);
    MonotonicClock clock = options.clock ? options.clock : MonotonicClock(&std::chrono::steady_clock::now);
    std::optional<std::chrono::steady_clock::time_point> deadline;
    if (time_limit) deadline = deadline_after(options.started ? *options.started : clock(), *time_limit);
    FormCalcContext ctx(*host, event, limits, deadline, std::move(clock), options.memory_limit);
    if (options.wall_clock) ctx.wall_clock = options.wall_clock;

    XfaReply reply;
    auto outcome = formcalc_eval(ctx, program->block);
    if (outcome) {
        const FormCalcValue last = formcalc_deref(ctx, std::move(outcome->last));
        reply.result = formcalc_to_text(ctx, last);
        if (!last.is(FormCalcValueKind::Null)) reply.result_flag = formcalc_to_bool(ctx, last);
    } else {
        reply.error = std::move(outcome.error().text);
    }
    reply.collect(*host);
    reply.cut_result();
    return reply;
}

}  // namespace zantorel::js
