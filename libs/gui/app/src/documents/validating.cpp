#include "zantorel/gui/app/documents/validating.hpp"

#include "zantorel/gui/app/jobs/running_jobs.hpp"

namespace zantorel::gui::app {

void revalidate_open_documents(App& app) {
    for (const engine::OpenDocument& doc : app.engine.documents()) {
        auto order = app.engine.validation_job(doc.id());
        if (!order) continue;  // a document without signatures to judge
        auto started = start_job(app, std::move(*order), [](App& a, engine::JobResult result) {
            if (auto taken = a.engine.finish_validation(std::move(result)); !taken)
                a.show_toast_fmt("Couldn't check the signatures: {e}", {{"e", taken.error().message()}});
        });
        if (!started) app.show_toast_fmt("Couldn't check the signatures: {e}", {{"e", started.error().message()}});
    }
}

}  // namespace zantorel::gui::app
