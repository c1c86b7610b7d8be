#include "zantorel/gui/app/jobs/file_writes.hpp"

#include "zantorel/base/atomic_write.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"
#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui::app {

void write_file_off_frame(App& app, std::filesystem::path path, base::SharedBytes bytes, FileWritten done) {
    const std::string operation =
        i18n::fill_placeholders(i18n::tr("Saving \u201c{name}\u201d\u2026"), {{"name", path.filename().string()}});
    engine::JobOrder order{engine::DocId{}, 0, engine::JobKind::Extract, operation, false, {}};
    order.work = [path, bytes = std::move(bytes)](engine::JobControl&)
        -> std::expected<engine::JobOutput, engine::EngineError> {
        if (auto written = base::write_file_atomically(path, bytes.view()); !written)
            return std::unexpected(engine::EngineError::write_failed(written.error().message()));
        return engine::WrittenFiles{{path.string()}};
    };
    auto started = start_job(app, std::move(order), [done](App& a, engine::JobResult result) {
        if (result.outcome) return done(a, {});
        const engine::EngineError& error = result.outcome.error();
        done(a, std::unexpected(error.kind() == engine::EngineError::Kind::WriteFailed ? error.text() : error.message()));
    });
    if (!started) done(app, std::unexpected(started.error().message()));
}

}  // namespace zantorel::gui::app
