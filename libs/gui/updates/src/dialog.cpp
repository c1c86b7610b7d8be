#include "zantorel/gui/updates/dialog.hpp"

#include <imgui.h>

#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/buttons.hpp"
#include "zantorel/gui/widgets/icons.hpp"
#include "zantorel/gui/widgets/text.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"

namespace zantorel::gui::updates {

namespace {

using i18n::fill_placeholders;
using i18n::tr;

constexpr float kWidth = 420;

// A wrapped line, in the accessibility tree under its text, so that a screen reader and
// the control channel read what the check found or why a download failed.
void text_line(Context& ctx, std::string_view text, Color32 colour) {
    ctx.note_text(text);
    ImGui::PushStyleColor(ImGuiCol_Text, to_toolkit_vec4(colour));
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + kWidth);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    // A line of text has no id of its own: it is described under one made from its text.
    Response line = last_item_response();
    line.id = ImGui::GetID(text.data(), text.data() + text.size());
    report_widget(ctx, line, WidgetRole::Label, text);
}

void spinner_line(Context& ctx, std::string_view text, Color32 colour, double time) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float r = 6;
    ImDrawList* list = ImGui::GetWindowDrawList();
    const float start = static_cast<float>(time * 6.0);
    list->PathArcTo(ImVec2(at.x + r + 1, at.y + ImGui::GetTextLineHeight() / 2), r, start, start + 4.2f, 16);
    list->PathStroke(to_toolkit(colour), 0, 2);
    ImGui::Dummy(ImVec2(2 * r + 2, ImGui::GetTextLineHeight()));
    ImGui::SameLine(0, 8);
    text_line(ctx, text, colour);
}

}  // namespace

UpdateDialogTexts update_dialog_texts(const UpdateState& state, std::string_view current, std::string_view service_page) {
    UpdateDialogTexts out;
    if (std::holds_alternative<CheckNotRun>(state.check)) {
        out.status = tr("No check has run yet.");
    } else if (std::holds_alternative<Checking>(state.check)) {
        out.status_kind = UpdateDialogTexts::Status::Spinner;
        out.status = tr("Checking for a newer version\u2026");
    } else if (const CheckFailed* failed = std::get_if<CheckFailed>(&state.check)) {
        out.status = fill_placeholders(tr("Couldn't check for updates: {e}"), {{"e", failed->message}});
        // Without a page of releases the detail names only the version.
        out.detail = service_page.empty()
                         ? fill_placeholders(tr("You have version {c}."), {{"c", current}})
                         : fill_placeholders(tr("You have version {c}. All releases are listed at {page}."),
                                             {{"c", current}, {"page", service_page}});
    } else if (const CheckFound* found = std::get_if<CheckFound>(&state.check)) {
        if (is_newer(found->release.version, current)) {
            out.status_kind = UpdateDialogTexts::Status::Strong;
            out.status = fill_placeholders(tr("PDF Ostrel {v} is available."),
                                           {{"v", display_version(found->release.version)}});
            out.detail = fill_placeholders(
                tr("You have version {c}. Download and verify the new version before installing."), {{"c", current}});
            out.offered = found->release.url;
        } else {
            out.status = fill_placeholders(tr("PDF Ostrel {c} is up to date."), {{"c", current}});
        }
    }
    if (std::holds_alternative<Downloading>(state.install)) {
        out.progress_spinner = true;
        out.progress = tr("Downloading and verifying update...");
        out.offered.reset();
    } else if (std::holds_alternative<InstallReady>(state.install)) {
        out.progress = tr("Update verified and ready. The previous version will be kept for recovery.");
        out.offered.reset();
        out.ready = true;
    } else if (std::holds_alternative<Installing>(state.install)) {
        out.progress_spinner = true;
        out.progress = tr("Checking the update again and preparing the installation\u2026");
        out.offered.reset();
    } else if (std::holds_alternative<InstallScheduled>(state.install)) {
        out.progress = tr("The update will be installed when PDF Ostrel closes.");
        out.offered.reset();
    } else if (const InstallFailed* failed = std::get_if<InstallFailed>(&state.install)) {
        out.progress = tr(failed->message);
    }
    return out;
}

void update_dialog_buttons(Context& ctx, bool ready, bool built_in_updater, std::optional<std::string>& offered,
                           UpdateDialogReport& report) {
    // Right to left: each button is placed left of the one before.
    float right = ImGui::GetCursorPosX() + kWidth;
    const float top = ImGui::GetCursorPosY();
    auto button = [&](std::string_view label, bool primary) {
        const float width = measure(ctx, {12.5f, "medium"}, label).x + 26;
        right -= width;
        ImGui::SetCursorPos(ImVec2(right, top));
        right -= 8;
        return action_button(ctx, label, primary).clicked;
    };
    if (ready) {
        if (button(tr("Install and restart"), true)) report.install = true;
        if (button(tr("Later"), false)) report.close = true;
        return;
    }
    if (offered) {
        const bool download = button(tr("Download"), true);
        if (button(tr("Later"), false)) report.close = true;
        if (download && !built_in_updater) report.close = true;
        if (!download) offered.reset();
        return;
    }
    if (button(tr("Close"), true)) report.close = true;
}

UpdateDialogReport update_dialog(Context& ctx, const UpdateState& state, bool can_download, std::string_view current,
                                 std::string_view service_page) {
    UpdateDialogReport report;
    const DialogStyle style = apply_dialog_style(ctx);
    const ThemePalette p = palette_or_light(ctx);
    const Color32 text = colour(p, Swatch::Text), muted = colour(p, Swatch::TextMuted);
    const UpdateDialogTexts texts = update_dialog_texts(state, current, service_page);
    ImGui::Dummy(ImVec2(kWidth, 0));
    icon_image(ctx, "cloud", 22, colour(p, Swatch::Accent));
    ImGui::SameLine(0, 8);
    const FontId title_font{16, "semibold"};
    const std::string_view title = tr("Check for updates");
    const Vec2 size = measure(ctx, title_font, title);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    paint_text(ctx, ImGui::GetWindowDrawList(), {at.x, at.y + (22 - size.y) / 2}, title_font, text, title);
    ImGui::Dummy(ImVec2(size.x, 22));
    Response heading = last_item_response();
    heading.id = ImGui::GetID(title.data(), title.data() + title.size());
    report_widget(ctx, heading, WidgetRole::Label, title);
    ImGui::Dummy(ImVec2(0, 8));
    if (texts.status_kind == UpdateDialogTexts::Status::Spinner)
        spinner_line(ctx, texts.status, text, ctx.time());
    else
        text_line(ctx, texts.status, texts.status_kind == UpdateDialogTexts::Status::Strong ? colour(p, Swatch::Accent) : text);
    if (!texts.detail.empty()) text_line(ctx, texts.detail, muted);
    ImGui::Dummy(ImVec2(0, 10));
    text_line(ctx, tr("Checks Varnell over HTTPS. Installation requires your confirmation; unsaved documents must be saved "
                 "or discarded first."),
              muted);
    ImGui::Dummy(ImVec2(0, 12));
    if (!texts.progress.empty()) {
        if (texts.progress_spinner)
            spinner_line(ctx, texts.progress, text, ctx.time());
        else
            text_line(ctx, texts.progress, text);
    }
    if (texts.progress_spinner || std::holds_alternative<Checking>(state.check)) ctx.request_repaint_after(std::chrono::milliseconds(50));
    std::optional<std::string> offered = texts.offered;
    update_dialog_buttons(ctx, texts.ready, can_download, offered, report);
    report.download_address = std::move(offered);
    return report;
}

}  // namespace zantorel::gui::updates
