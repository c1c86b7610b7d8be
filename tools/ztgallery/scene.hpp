// The widget gallery's pages: every shared widget, the notices, the prompt cards and
// right-to-left labels, drawn as the interface draws them. The windowed program and
// the frame benchmark draw the same pages.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/gui/canvas/camera_corners.hpp"
#include "zantorel/gui/canvas/quick_bar.hpp"
#include "zantorel/gui/canvas/tab.hpp"
#include "zantorel/gui/dialogs/prompts.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/ocr/state.hpp"
#include "zantorel/gui/widgets/notices.hpp"

namespace zantorel::gallery {

enum class Page : std::uint8_t { Widgets, Icons, Notices, Password, Link, Save, LocalFile, Stacked, Canvas, RecognizeText };
std::string_view page_name(Page page);
std::vector<Page> all_pages();

// A point where the picture is one flat colour, and that colour (straight RGB).
struct Probe {
    std::string name;
    gui::Vec2 at;
    gui::Color32 colour;
};

class Gallery {
public:
    // Sets the page's records (prompts, notices) afresh.
    void show(Page page);
    // Draws the current page; fills `probes` with points worth checking in a screenshot.
    void draw(gui::Context& ctx);
    const std::vector<Probe>& probes() const { return probes_; }

private:
    void widgets_page(gui::Context& ctx);
    void icons_page(gui::Context& ctx);
    void notices_page(gui::Context& ctx);
    void prompt_page(gui::Context& ctx);
    void canvas_page(gui::Context& ctx);
    void recognize_text_page(gui::Context& ctx);
    void probe(std::string name, gui::Rect rect, gui::Color32 colour);

    Page page_ = Page::Widgets;
    gui::Prompts prompts_;
    gui::ToastState toast_;
    std::optional<gui::ProgressNotice> notice_;
    std::vector<Probe> probes_;
    bool selected_tab_ = true;
    char field_[64] = "Quarterly report";
    bool check_ = true;
    bool viewing_ = true;
    // The page view's bars and the property controls, in a few states each.
    std::array<gui::canvas::QuickBarState, 3> bars_{};
    std::optional<gui::canvas::CameraCapture> capture_;
    std::optional<gui::canvas::CameraResult> camera_result_;
    gui::canvas::PageCommand camera_command_;
    std::optional<std::array<float, 3>> absent_colour_;
    std::optional<std::array<float, 3>> border_colour_ = std::array<float, 3>{0.8f, 0.1f, 0.1f};
    // The text recognition dialog with a range chosen, and as it is without its models.
    gui::ocr::OcrSettings ocr_range_;
    gui::ocr::OcrSettings ocr_defaults_;
    // The font-size rows: one sized by hand, one with "Auto" on.
    std::array<bool, 2> size_auto_{false, true};
    std::array<double, 2> font_sizes_{10.5, 0};
};

// Prompt answers of the gallery: recorded, never carried out.
class IdleOperations final : public gui::PromptOperations {
public:
    std::optional<std::string> answer_open_password(gui::PendingPassword, std::optional<gui::SecretText>) override;
    std::optional<std::string> answer_unlock(gui::PendingUnlock, std::optional<gui::SecretText>) override;
    std::optional<std::string> save_prompt_document(const gui::PendingClose&) override;
    std::optional<std::string> resume_pending_action(gui::PendingClose, gui::SaveAnswer) override;
    std::optional<std::string> open_url(const std::string&) override;
    std::optional<std::string> answer_local_link(gui::PendingLocalLink, gui::LinkAnswer) override;
    std::optional<std::string> answer_full_save(gui::PendingFullSave, gui::FullSaveAnswer) override;
};

}  // namespace zantorel::gallery
