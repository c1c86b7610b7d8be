#include "zantorel/gui/app/jobs/export_job.hpp"

#include <algorithm>

#include "zantorel/base/detached_thread.hpp"
#include "zantorel/base/log.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui::app {

namespace {
constexpr std::size_t kThreadStack = std::size_t(8) << 20;
}

void run_export_thread(ExportStart start) {
    if (start.language) i18n::set_current_language(*start.language);
    std::string summary;
    try {
        summary = start.job->run(start.folder, start.progress);
    } catch (...) {
        summary = i18n::fill_placeholders(i18n::tr("Export stopped: {e}"), {{"e", base::current_exception_text()}});
    }
    const std::lock_guard lock(start.progress->mutex);
    ExportProgress& p = *start.progress;
    if (p.empty) {
        p.done = p.total = 0;
        p.empty = false;
    } else {
        p.done = std::max(p.done, p.total);
    }
    p.final_message = i18n::fill_placeholders(i18n::tr("{msg} to {dir}"), {{"msg", summary}, {"dir", start.folder_text}});
}

bool start_export(App& app, std::filesystem::path folder, std::unique_ptr<ExportJob> job, std::uint64_t total) {
    if (app.export_progress) app.earlier_exports.push_back(std::move(app.export_progress));
    auto progress = std::make_shared<ExportProgress>();
    progress->total = total;
    app.export_progress = progress;
    ExportStart start{folder, std::move(job), base::utf8_lossy(folder.string()), progress, &i18n::current_language()};
    auto body = [s = std::make_shared<ExportStart>(std::move(start))]() mutable { run_export_thread(std::move(*s)); };
    if (base::start_detached_thread("zantorel-export", kThreadStack, std::move(body))) return true;
    app.export_progress.reset();
    app.show_toast("Couldn't start the export. Please try again.");
    return false;
}

}  // namespace zantorel::gui::app
