#include "update_callbacks.hpp"

#include "update/download.hpp"
#include "update/install.hpp"
#include "zantorel/gui/input/context.hpp"

namespace zantorel::app {

void install_update_callbacks(gui::app::App& app, const std::optional<update::UpdateService>& service,
                              std::string_view running_version) {
    if (!service) return;
    app.update_check = [service = *service]() -> gui::updates::CheckResult {
        auto info = update::check_for_update(service);
        if (!info) return std::unexpected(std::move(info.error()));
        return gui::updates::AvailableRelease{std::move(info->version), std::move(info->url)};
    };
    app.update_download = [service = *service, running = std::string(running_version)](
                              const gui::updates::AvailableRelease& release) -> gui::updates::DownloadResult {
        auto stage = update::download_update(service, {release.version, release.url}, running);
        if (!stage) return std::unexpected(std::move(stage.error()));
        return gui::updates::StagedUpdate{stage->string()};
    };
    app.update_install = [service = *service](const std::string& stage) -> gui::updates::InstallResult {
        auto scheduled = update::schedule_install(service, stage);
        if (!scheduled) return std::move(scheduled.error());
        return std::nullopt;
    };
    // The quiet check of a run: a newer release is announced by a notice.
    app.quiet_update_fetch = [a = &app] {
        std::shared_ptr<gui::Repainter> repainter = a->context ? a->context->repainter() : nullptr;
        gui::updates::start_check(a->update, a->update_check, std::move(repainter), true);
    };
}

}  // namespace zantorel::app
