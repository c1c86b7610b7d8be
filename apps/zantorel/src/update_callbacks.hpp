// The update operations the App is given: with an update service in the build, the
// check, the download and the install, and the quiet check once a run; without one the
// App gets none and its update commands say that they are not available yet.
#pragma once

#include <optional>
#include <string_view>

#include "update/service.hpp"
#include "zantorel/gui/app/app.hpp"

namespace zantorel::app {

void install_update_callbacks(gui::app::App& app, const std::optional<update::UpdateService>& service,
                              std::string_view running_version);

}  // namespace zantorel::app
