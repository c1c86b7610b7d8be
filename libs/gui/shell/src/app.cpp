#include "zantorel/gui/shell/app.hpp"

#include <imgui.h>

#include "zantorel/base/log.hpp"
#include "zantorel/gui/dock/pass.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/queries.hpp"
#include "zantorel/gui/input/toolkit.hpp"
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
    take_picker_results();
}

void App::app_ui(Context& ctx) {
    if (!ready_to_draw) return;
    draw_central_area(ctx);
}

void App::draw_central_area(Context& ctx) {
    if (dock.settings.workspace_mode == Mode::Read) return;
    const Rect& screen = ctx.input().screen_rect;
    ImGui::SetNextWindowPos(ImVec2(screen.min.x, screen.min.y));
    ImGui::SetNextWindowSize(ImVec2(screen.width(), screen.height()));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, to_toolkit(dock_colours(ctx).canvas));
    // Floating panels stay above the central area when it is clicked.
    ImGui::Begin("central", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollWithMouse);
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(3);
    show_workspace_dock(ctx);
    ImGui::End();
}

void App::apply_settings_text(std::string text) {
    read_stored_workspace(text);
    settings_text_ = std::move(text);
}

void App::read_stored_workspace(const std::string& text) {
    tavrin::ui::Json settings = tavrin::ui::Json::parse(text, nullptr, false);
    if (!settings.is_object() || !settings.contains("docking")) return;
    auto workspace = tavrin::ui::deserialize<Workspace>(settings["docking"]);
    if (!workspace) {
        base::log_warn(log_target, "stored docking: " + workspace.error().message());
        return;
    }
    if (auto valid = validate_workspace_layout(*workspace); !valid) {
        base::log_warn(log_target, "stored docking: " + valid.error());
        return;
    }
    dock.workspace = std::move(*workspace);
}

void App::app_save(Storage& storage) {
    // The settings text with the workspace under "docking"; a text that is not a settings
    // object is kept as it was.
    tavrin::ui::Json settings =
        settings_text_ ? tavrin::ui::Json::parse(*settings_text_, nullptr, false) : tavrin::ui::Json::object();
    if (settings.is_object()) {
        settings["docking"] = tavrin::ui::serialize(dock.workspace);
        settings_text_ = settings.dump();
    }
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

namespace zantorel::gui::shell {

void App::set_theme(ThemePreference preference) {
    options.theme = preference;
    if (!context) {
        options.dark_applied = preference == ThemePreference::Dark;
        return;
    }
    context->styles().preference = preference;
    options.dark_applied = context->styles().dark_in_use();
}

void App::open_tool_page(std::string page) {
    options.tool_page = std::move(page);
    dock.settings.docking_left_open = true;
    dock.settings.reveal_queue.push_back(Panel::Tools);
}

void App::show_workspace_dock(Context& ctx) {
    DockPassInputs inputs;
    inputs.document_active = options.active_tab.has_value();
    inputs.tr = [](std::string_view text) { return i18n::tr_string(text); };
    inputs.toast = [this](std::string_view text, std::string_view error) {
        show_toast(i18n::fill_placeholders(i18n::tr(text), {{"error", error}}));
    };
    zantorel::gui::show_workspace_dock(ctx, dock, inputs);
}

}  // namespace zantorel::gui::shell
