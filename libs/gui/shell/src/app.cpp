#include "zantorel/gui/shell/app.hpp"

#include "zantorel/base/log.hpp"
#include "zantorel/gui/input/queries.hpp"
#include "zantorel/gui/shell/storage.hpp"

namespace zantorel::gui::shell {

namespace {
constexpr std::string_view log_target = "zantorel";
}

App::App() = default;
App::~App() = default;

void App::raw_input_hook(Context&, std::vector<Event>&) {}

void App::app_logic(Context& ctx) {
    context = &ctx;
    ++frames;
    if (!fonts_installed) {
        // The first frame only sets up fonts and appearance and asks for a second one.
        fonts_installed = true;
        ctx.request_repaint();
        return;
    }
    ready_to_draw = true;
    take_launched_documents();
    handle_close_request(ctx);
}

void App::app_ui(Context& ctx) {
    if (!ready_to_draw) return;
    (void)ctx;
}

void App::app_save(Storage& storage) {
    if (settings_text_) storage.set_string("zantorel", *settings_text_);
}

void App::take_launched_documents() {
    if (!instance_messages) return;
    for (const auto& batch : instance_messages())
        for (const std::string& path : batch) open_path(path);
}

void App::handle_close_request(Context& ctx) {
    // Without unsaved documents the window closes as asked.
    (void)ctx;
}

void App::open_path(const std::string& path) {
    base::log_info(log_target, "open " + path + ": opening documents is not available yet");
    requested_paths_.push_back(path);
}

void App::show_toast(std::string text) {
    toast_ = std::move(text);
    toast_age_ = 0;
}

std::expected<std::shared_ptr<ControlSender>, std::string> App::control_inbox(Context&) {
    return std::unexpected(std::string("the control channel is not available yet"));
}

}  // namespace zantorel::gui::shell
