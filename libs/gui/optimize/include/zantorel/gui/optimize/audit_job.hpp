// The Space Audit read off the frame: the thread "zantorel-audit" opens the document's
// file bytes on its own and leaves the rows in a record the frame takes them from.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/base/shared_record.hpp"
#include "zantorel/gui/optimize/choices.hpp"
#include "zantorel/gui/optimize/run.hpp"

namespace zantorel::gui::optimize {

// The sixteen rows of the file's audit; none when the file can't be read.
std::vector<SpaceUsage> audit_file(const base::SharedBytes& bytes, const std::optional<std::string>& password);

// What an audit ended with: the rows, or none and the failure in words when the audit
// itself threw.
struct AuditAnswer {
    std::vector<SpaceUsage> rows;
    std::optional<std::string> failure;
};

struct AuditSharedState {
    std::optional<AuditAnswer> answer;  // none while the audit runs
};
using AuditShared = base::SharedRecord<AuditSharedState>;

using AuditWork = std::function<std::vector<SpaceUsage>(const base::SharedBytes&, const std::optional<std::string>&)>;

// Starts the audit; `done` runs on the thread once the answer is in (the window's
// repaint), also when the audit threw. The system's message when the thread can't start.
std::expected<std::shared_ptr<AuditShared>, std::string> start_space_audit(base::SharedBytes bytes,
                                                                          std::optional<std::string> password,
                                                                          const ThreadStart& threads,
                                                                          std::function<void()> done,
                                                                          AuditWork audit = audit_file);
// The answer once the audit has ended (a broken record gives no rows); none before.
std::optional<AuditAnswer> take_audit_rows(AuditShared& shared);

}  // namespace zantorel::gui::optimize
