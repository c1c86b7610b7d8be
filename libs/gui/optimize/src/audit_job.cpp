#include "zantorel/gui/optimize/audit_job.hpp"

#include <utility>

#include "zantorel/cos/document.hpp"
#include "zantorel/engine/error.hpp"
#include "zantorel/optimize/audit.hpp"

namespace zantorel::gui::optimize {

std::vector<SpaceUsage> audit_file(const base::SharedBytes& bytes, const std::optional<std::string>& password) {
    auto doc = cos::Document::open(bytes, password);
    if (!doc) return {};
    return zantorel::optimize::audit_space(*doc, bytes.size());
}

std::expected<std::shared_ptr<AuditShared>, std::string> start_space_audit(base::SharedBytes bytes,
                                                                          std::optional<std::string> password,
                                                                          const ThreadStart& threads,
                                                                          std::function<void()> done,
                                                                          AuditWork audit) {
    auto shared = std::make_shared<AuditShared>();
    auto started = threads("zantorel-audit", [shared, bytes = std::move(bytes), password = std::move(password),
                                              done = std::move(done), audit = std::move(audit)] {
        AuditAnswer answer;
        auto guarded = engine::run_guarded([&] { return audit(bytes, password); });
        if (guarded.crashed())
            answer.failure = guarded.crash_message();
        else
            answer.rows = std::move(guarded.result());
        shared->with([&](AuditSharedState& s) { s.answer = std::move(answer); });
        if (done) done();
    });
    if (!started) return std::unexpected(started.error());
    return shared;
}

std::optional<AuditAnswer> take_audit_rows(AuditShared& shared) {
    std::optional<AuditAnswer> answer = AuditAnswer{};
    shared.with([&](AuditSharedState& s) { answer = std::exchange(s.answer, std::nullopt); });
    return answer;
}

}  // namespace zantorel::gui::optimize
