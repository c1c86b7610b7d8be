#include "scene.hpp"

#include <imgui.h>

#include "zantorel/gui/canvas/camera_bar.hpp"
#include "zantorel/gui/canvas/tool_menus.hpp"
#include "zantorel/gui/dialogs/links.hpp"
#include "zantorel/gui/dialogs/password.hpp"
#include "zantorel/gui/dialogs/protect.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/ocr/dialog.hpp"
#include "zantorel/gui/ocr/runs.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/widgets/button_rows.hpp"
#include "zantorel/gui/widgets/buttons.hpp"
#include "zantorel/gui/widgets/dialog_controls.hpp"
#include "zantorel/gui/widgets/font_size_row.hpp"
#include "zantorel/gui/widgets/icons.hpp"
#include "zantorel/gui/widgets/reply_header.hpp"
#include "zantorel/gui/widgets/shared_controls.hpp"
#include "zantorel/gui/widgets/rtl_label.hpp"
#include "zantorel/gui/widgets/text.hpp"
#include "zantorel/gui/widgets/themed_choices.hpp"

namespace zantorel::gallery {

using namespace gui;

namespace {

constexpr ImGuiWindowFlags panel_flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                         ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                         ImGuiWindowFlags_NoBringToFrontOnFocus;

const std::string hebrew = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D";  // "shalom olam"
const std::string arabic = "\xD9\x83\xD8\xAA\xD8\xA7\xD8\xA8 \xD8\xAC\xD8\xAF\xD9\x8A\xD8\xAF";  // "a new book"

bool begin_panel(const char* name, Vec2 pos, Vec2 size) {
    ImGui::SetNextWindowPos(to_toolkit(pos));
    ImGui::SetNextWindowSize(to_toolkit(size));
    return ImGui::Begin(name, nullptr, panel_flags);
}

Rect last_item() { return rect_from_toolkit(ImGui::GetItemRectMin(), ImGui::GetItemRectMax()); }

}  // namespace

std::string_view page_name(Page page) {
    switch (page) {
        case Page::Widgets: return "widgets";
        case Page::Icons: return "icons";
        case Page::Notices: return "notices";
        case Page::Password: return "password";
        case Page::Link: return "link";
        case Page::Save: return "save";
        case Page::LocalFile: return "local-file";
        case Page::Stacked: return "stacked";
        case Page::Canvas: return "canvas";
        case Page::RecognizeText: return "recognize-text";
    }
    return "widgets";
}

std::vector<Page> all_pages() {
    return {Page::Widgets, Page::Icons, Page::Notices, Page::Password, Page::Link, Page::Save, Page::LocalFile, Page::Stacked, Page::Canvas,
            Page::RecognizeText};
}

void Gallery::show(Page page) {
    page_ = page;
    prompts_ = Prompts{};
    toast_ = ToastState{};
    notice_.reset();
    switch (page) {
        case Page::Notices:
            notice_ = ProgressNotice{"Optimizing annual-report-2024.pdf", 0.42f, true, nullptr};
            toast_.show("Saved a copy as annual-report-2024-small.pdf");
            break;
        case Page::Password:
            prompts_.password = PendingPassword{"annual-report-2024.pdf", SecretText("secret"),
                                                std::string(wrong_password_error), 0};
            break;
        case Page::Link:
            prompts_.link = PendingLink{"https://p\xD0\xB0ypal.example/account/verify?session=8c1f2a&next=%2Fwallet", LinkSource::Link};
            break;
        case Page::Save: prompts_.close = PendingClose{engine::DocId{1}}; break;
        case Page::LocalFile:
            prompts_.local_link = PendingLocalLink{"/home/user/Documents/contracts/2024/appendix-b-price-list.pdf",
                                                   {}, engine::DocId{1}};
            break;
        case Page::Stacked:
            prompts_.password = PendingPassword{"scan.pdf", SecretText(), std::nullopt, 0};
            prompts_.unlock = PendingUnlock{"contract.pdf", SecretText(), std::nullopt, engine::DocId{2}, std::nullopt};
            break;
        case Page::Canvas: {
            using gui::canvas::QuickTool;
            bars_ = {};
            bars_[1].tool = QuickTool::Comment;
            bars_[1].tool_kind = 2;  // Highlight
            bars_[1].group_tools = {14, 2, 11};
            bars_[2].tool = QuickTool::FillSign;
            bars_[2].tool_kind = 0;  // Add text, with its text size
            bars_[2].fill_text_size = 12;
            capture_ = gui::canvas::CameraCapture{};
            camera_result_ = gui::canvas::CameraResult{};
            camera_result_->chosen_mode = camera_result_->applied_mode = 2;
            camera_result_->chosen_strength = camera_result_->applied_strength = 40;
            break;
        }
        case Page::RecognizeText:
            ocr_range_ = gui::ocr::OcrSettings{};
            ocr_range_.page_choice = gui::ocr::OcrPageChoice::Range;
            ocr_range_.from = 3;
            ocr_range_.to = 12;  // beyond the document's 8 pages: shown as 8
            ocr_range_.dpi = 150;
            ocr_range_.also_pages_with_text = true;
            ocr_defaults_ = gui::ocr::OcrSettings{};
            notice_ = ProgressNotice{gui::ocr::page_progress_text(1, 8), 1.0f / 8, true, nullptr};
            break;
        case Page::Widgets:
        case Page::Icons: break;
    }
}

void Gallery::probe(std::string name, Rect rect, Color32 colour) {
    probes_.push_back({std::move(name), {rect.min.x + 6, (rect.min.y + rect.max.y) / 2}, colour});
}

void Gallery::draw(Context& ctx) {
    probes_.clear();
    const ThemePalette p = palette_or_light(ctx);
    const Rect screen = ctx.input().screen_rect;
    ImGui::GetBackgroundDrawList()->AddRectFilled(to_toolkit(screen.min), to_toolkit(screen.max),
                                                  to_toolkit(colour(p, Swatch::Canvas)));
    switch (page_) {
        case Page::Widgets: widgets_page(ctx); break;
        case Page::Icons: icons_page(ctx); break;
        case Page::Notices: notices_page(ctx); break;
        case Page::Canvas: canvas_page(ctx); break;
        case Page::RecognizeText: recognize_text_page(ctx); break;
        default: prompt_page(ctx); break;
    }
}

void Gallery::widgets_page(Context& ctx) {
    const ThemePalette p = palette_or_light(ctx);
    if (begin_panel("Buttons", {24, 24}, {660, 872})) {
        section_heading(ctx, "Buttons");
        action_button(ctx, "Cancel", false);
        ImGui::SameLine();
        action_button(ctx, "Save changes", true);
        probe("primary-button", last_item(), colour(p, Swatch::Accent));
        ImGui::SameLine();
        action_button(ctx, "Export", true, false);
        icon_action_button(ctx, "file-plus", "Add files", false);
        ImGui::SameLine();
        icon_action_button(ctx, "files", "Combine", true);
        icon_label_button(ctx, "ellipsis", "Menu", 36);
        ImGui::SameLine();
        icon_label_button(ctx, "house", "Home", 36);
        ImGui::SameLine();
        icon_label_button(ctx, "sliders-horizontal", "Tools", 36);
        split_button(ctx, "file-plus", "Add files\xE2\x80\xA6", "More ways to add files");
        palette_search_field(ctx, "Find tools and commands", 260);

        section_heading(ctx, "Tabs");
        for (const char* tab : {"Description", "Initial View", "Security", "Fonts"}) {
            if (selectable_tab(ctx, tab, std::string_view(tab) == "Security" && selected_tab_).clicked) selected_tab_ = !selected_tab_;
            ImGui::SameLine(0, 0);
        }
        ImGui::NewLine();

        section_heading(ctx, "Icon buttons");
        for (const char* icon : {"zoom-in", "zoom-out", "rotate-cw", "printer", "bookmark", "search"}) {
            icon_button(ctx, icon, 28, std::string_view(icon) == "bookmark", icon);
            ImGui::SameLine();
        }
        ImGui::NewLine();

        section_heading(ctx, "Rows and sizes");
        const FontId row_font{13, "proportional"};
        const Vec2 at = from_toolkit(ImGui::GetCursorScreenPos());
        for (int i = 0; i < 3; ++i) {
            const float y = at.y + 14 + 28.0f * static_cast<float>(i);
            const std::string size = format_byte_size(std::uint64_t{1} << (10 * i + 3));
            paint_text_in_row(ctx, at.x, y, "Quarterly figures with a name too long for its row " + std::to_string(i + 1),
                              row_font, colour(p, Swatch::Text), 260);
            paint_text_in_row(ctx, at.x + 280, y, size, row_font, colour(p, Swatch::TextMuted), 120);
        }
        ImGui::Dummy(ImVec2(420, 84));

        section_heading(ctx, "Dialog controls");
        {
            const DialogStyle style = apply_dialog_style(ctx);
            ImGui::SetNextItemWidth(260);
            ImGui::InputText("Title", field_, sizeof field_);
            themed_checkbox(ctx, "Enable copying of text, images, and other content", check_);
            if (themed_radio(ctx, "Viewing", viewing_)) viewing_ = true;
            ImGui::SameLine();
            if (themed_radio(ctx, "Editing", !viewing_)) viewing_ = false;
            for (std::size_t i = 0; i < font_sizes_.size(); ++i) {
                ImGui::PushID(static_cast<int>(i));
                font_size_row(ctx, size_auto_[i], font_sizes_[i]);
                ImGui::PopID();
            }
        }
        ImGui::Dummy(ImVec2(0, 6));
        dialog_buttons(ctx, "Apply");
    }
    ImGui::End();

    if (begin_panel("Texts", {708, 24}, {708, 872})) {
        section_heading(ctx, "Right-to-left labels");
        const FontId body{13, "proportional"};
        ImGui::PushItemWidth(300);
        rtl_wrapped_label(ctx, hebrew + " (PDF 2.0) " + hebrew + " " + hebrew + " " + hebrew, body, colour(p, Swatch::Text), false);
        rtl_wrapped_label(ctx, arabic + " 2024 " + arabic, body, colour(p, Swatch::Text), false);
        rtl_wrapped_label(ctx, "Comment: " + hebrew + " and more", body, colour(p, Swatch::TextSecondary), true);
        ImGui::PopItemWidth();

        section_heading(ctx, "Comment replies");
        engine::CommentEntry named, anonymous;
        named.author = hebrew;
        named.date = "2026-12-29 14:05";
        anonymous.date = "2026-12-30 09:41";
        reply_header(ctx, named, p);
        reply_header(ctx, anonymous, p);
        ImGui::BeginChild("narrow-reply", ImVec2(110, 24));
        reply_header(ctx, named, p);
        ImGui::EndChild();

        section_heading(ctx, "Menu entries");
        ImGui::BeginChild("menu", ImVec2(320, 96), true);
        menu_item_with_shortcut(ctx, "Zoom In", "Ctrl+=");
        menu_item_with_shortcut(ctx, "Zoom Out", "Ctrl+-");
        menu_item_with_shortcut(ctx, "Rotate Clockwise", "Ctrl+Shift+R");
        ImGui::EndChild();

        section_heading(ctx, "About");
        brand_logo(ctx, 72);
        brand_mark(ctx);

        section_heading(ctx, "Handles");
        const Vec2 at = from_toolkit(ImGui::GetCursorScreenPos()) + Vec2{8, 8};
        const Rect box{at, at + Vec2{160, 80}};
        ImDrawList* list = ImGui::GetWindowDrawList();
        list->AddRect(to_toolkit(box.min), to_toolkit(box.max), to_toolkit(colour(p, Swatch::Accent)), 0, 0, 1);
        const Vec2 mid{(box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2};
        const std::array<Vec2, 8> centres{{box.min, {mid.x, box.min.y}, {box.max.x, box.min.y}, {box.max.x, mid.y}, box.max,
                                           {mid.x, box.max.y}, {box.min.x, box.max.y}, {box.min.x, mid.y}}};
        for (const Rect& r : resize_handle_rects(centres)) {
            list->AddRectFilled(to_toolkit(r.min), to_toolkit(r.max), to_toolkit(colour(p, Swatch::Surface)));
            list->AddRect(to_toolkit(r.min), to_toolkit(r.max), to_toolkit(colour(p, Swatch::Accent)));
        }
        ImGui::Dummy(ImVec2(180, 100));
    }
    ImGui::End();
}

void Gallery::icons_page(Context& ctx) {
    const ThemePalette p = palette_or_light(ctx);
    if (begin_panel("Icons", {24, 24}, {1392, 872})) {
        section_heading(ctx, "The 186 icons");
        const FontId caption{11, "proportional"};
        int column = 0;
        for (std::string_view name : icon_names()) {
            ImGui::BeginGroup();
            icon_image(ctx, name, 24, colour(p, Swatch::Icon));
            const std::string shown = elide_to_width(ctx, caption, name, 96).value_or("");
            Response r = allocate(ctx, {96, 14}, Sense::Hover, scoped_id("caption", name));
            paint_text(ctx, ImGui::GetWindowDrawList(), r.rect.min, caption, colour(p, Swatch::TextMuted), shown);
            ImGui::EndGroup();
            if (++column < 13)
                ImGui::SameLine(0, 6);
            else
                column = 0;
        }
    }
    ImGui::End();
}

void Gallery::notices_page(Context& ctx) {
    widgets_page(ctx);
    progress_notice_bar(ctx, notice_);
    toast_overlay(ctx, toast_, notice_.has_value());
}

void Gallery::canvas_page(Context& ctx) {
    namespace cv = gui::canvas;
    const ThemePalette p = palette_or_light(ctx);
    if (begin_panel("Page view bars", {24, 24}, {900, 872})) {
        section_heading(ctx, "Quick tool bar");
        for (std::size_t i = 0; i < bars_.size(); ++i) {
            ImGui::PushID(static_cast<int>(i));
            (void)cv::quick_tool_bar(ctx, bars_[i], p);
            ImGui::PopID();
        }
        section_heading(ctx, "Camera bar");
        ImGui::PushID("before");
        std::optional<cv::CameraResult> before_result;
        cv::camera_bar_body(ctx, capture_, before_result, camera_command_, true, p);
        ImGui::PopID();
        cv::camera_bar_body(ctx, capture_, camera_result_, camera_command_, true, p);
        section_heading(ctx, "Field colours");
        ImGui::PushID("absent");
        gui::no_color_check(ctx, absent_colour_);
        ImGui::PopID();
        ImGui::PushID("border");
        gui::no_color_check(ctx, border_colour_);
        ImGui::PopID();
    }
    ImGui::End();
    if (begin_panel("Tool menus", {948, 24}, {468, 872})) {
        const Color32 text = colour(p, Swatch::Text);
        const Color32 accent = colour(p, Swatch::Accent);
        section_heading(ctx, "Drawing tools, Polygon in use");
        ImGui::BeginGroup();
        (void)cv::comment_tool_menu(ctx, 2, std::uint8_t{11}, text, accent);
        ImGui::EndGroup();
        ImGui::SameLine(0, 24);
        ImGui::BeginGroup();
        section_heading(ctx, "Text markup, none in use");
        (void)cv::comment_tool_menu(ctx, 1, std::nullopt, text, accent);
        section_heading(ctx, "Fill & Sign, Dot in use");
        (void)cv::fill_sign_menu(ctx, std::uint8_t{3}, p, {});
        ImGui::EndGroup();
    }
    ImGui::End();
}

void Gallery::recognize_text_page(Context& ctx) {
    // In the style of the tool dialog card the App draws it in.
    const Vec2 size{460, 500};
    if (begin_panel("Recognize text, a range", {24, 24}, size)) {
        const DialogStyle style = apply_dialog_style(ctx);
        (void)gui::ocr::recognize_text_dialog(ctx, ocr_range_, 8, true);
    }
    ImGui::End();
    if (begin_panel("Recognize text, no models", {508, 24}, size)) {
        const DialogStyle style = apply_dialog_style(ctx);
        (void)gui::ocr::recognize_text_dialog(ctx, ocr_defaults_, 1, false);
    }
    ImGui::End();
    progress_notice_bar(ctx, notice_);
}

void Gallery::prompt_page(Context& ctx) {
    IdleOperations ops;
    draw_prompts(ctx, prompts_, ops);
    const ThemePalette p = palette_or_light(ctx);
    for (std::string_view id : {"password", "link_prompt", "save_prompt", "remote_link_prompt", "unlockdialog"}) {
        std::optional<Rect> card = card_rect(ctx, id);
        if (card && is_topmost_modal(id)) {  // a card below another is dimmed by its backdrop
            const Rect corner{card->min + Vec2{2, 8}, card->min + Vec2{16, 14}};
            probe(std::string(id) + "-card", corner, colour(p, Swatch::Surface));
        }
    }
}

std::optional<std::string> IdleOperations::answer_open_password(PendingPassword, std::optional<SecretText>) { return std::nullopt; }
std::optional<std::string> IdleOperations::answer_unlock(PendingUnlock, std::optional<SecretText>) { return std::nullopt; }
std::optional<std::string> IdleOperations::save_prompt_document(const PendingClose&) {
    return std::string("annual-report-2024 (final, reviewed by legal and finance, version with the corrected tables).pdf");
}
std::optional<std::string> IdleOperations::resume_pending_action(PendingClose, SaveAnswer) { return std::nullopt; }
std::optional<std::string> IdleOperations::open_url(const std::string&) { return std::nullopt; }
std::optional<std::string> IdleOperations::answer_local_link(PendingLocalLink, LinkAnswer) { return std::nullopt; }
std::optional<std::string> IdleOperations::answer_full_save(PendingFullSave, FullSaveAnswer) { return std::nullopt; }

}  // namespace zantorel::gallery
