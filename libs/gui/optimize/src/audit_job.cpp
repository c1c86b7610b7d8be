#include "zantorel/gui/optimize/audit_job.hpp"

#include <utility>

#include "zantorel/cos/document.hpp"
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
                                                                          std::function<void()> done) {
    auto shared = std::make_shared<AuditShared>();
    auto started = threads("zantorel-audit", [shared, bytes = std::move(bytes), password = std::move(password),
                                              done = std::move(done)] {
        std::vector<SpaceUsage> rows = audit_file(bytes, password);
        shared->with([&](AuditSharedState& s) { s.rows = std::move(rows); });
        if (done) done();
    });
    if (!started) return std::unexpected(started.error());
    return shared;
}

std::optional<std::vector<SpaceUsage>> take_audit_rows(AuditShared& shared) {
    std::optional<std::vector<SpaceUsage>> rows = std::vector<SpaceUsage>{};
    shared.with([&](AuditSharedState& s) { rows = std::exchange(s.rows, std::nullopt); });
    return rows;
}

}  // namespace zantorel::gui::optimize
