// What start options change besides the workspace dock: settings values and interface state
// of the application object.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "zantorel/gui/dock/commands.hpp"
#include "zantorel/gui/input/style.hpp"
#include "zantorel/gui/shell/canvas_tools.hpp"

namespace zantorel::gui::shell {

enum class ScrollSpeed : std::uint8_t { Slow, Normal, Fast };
enum class AnimationEffects : std::uint8_t { System, On, Off };
enum class CombineView : std::uint8_t { Grid, List };

// The dialogs of the interface; at most one is open.
enum class Dialog : std::uint8_t {
    CreateImages, Properties, About, Shortcuts, Split, NumberPages, Protect, PageBoxes, Marks, Export,
    Signature, CommentProps, ReplacePages, FieldProps, BulkFieldProps, RedactPages, RedactSearch, RedactProps,
    RedactApply, Print, Revert, LinkProps, Extract, RotatePages, RemoveHidden, Sanitize, Recovery,
    SummarizeComments, Sign, Optimize, DuplicateField, AccessibilityOptions, RecognizeText, JsConsole,
    DocumentJs, Preferences, CompareFiles, ActionWizard, PdfA, CreateStamp, AltText, AuditSpace, CertificateViewer,
};

// Two pages side by side, continuous scrolling.
struct PageLayout {
    bool two_up = false;
    bool continuous = true;
    friend bool operator==(const PageLayout&, const PageLayout&) = default;
};

struct DefaultZoom {
    enum class Kind : std::uint8_t { FitWidth, FitPage, Percent };
    Kind kind = Kind::FitWidth;
    float percent = 100;
    friend bool operator==(const DefaultZoom&, const DefaultZoom&) = default;
};

// The interface scale asked for by the start option: none is automatic.
struct UiScale {
    std::optional<float> factor;
    friend bool operator==(const UiScale&, const UiScale&) = default;
};

struct OptionState {
    // Settings values.
    std::string language = "auto";
    ThemePreference theme = ThemePreference::Light;
    bool dark_applied = false;
    ScrollSpeed scroll_speed = ScrollSpeed::Normal;
    AnimationEffects animation_effects = AnimationEffects::System;
    Mode default_mode = Mode::All;
    PageLayout default_layout;
    DefaultZoom default_zoom;
    std::optional<float> ui_scale;  // the persisted interface scale
    bool system_title_bar = false;
    bool flatten_fill_sign = false;
    std::string author;
    CombineView combine_view = CombineView::Grid;
    float combine_zoom = 1.0f;
    std::size_t custom_stamp_count = 0;

    // Interface state, not saved.
    std::optional<std::size_t> active_tab;  // none: the Home view
    std::optional<Mode> forced_mode;
    std::optional<std::string> tool_page;
    std::optional<Dialog> dialog;
    std::uint8_t dialog_state = 0;
    bool tools_expanded = false;
    bool palette_open = false;
    std::string palette_query;
    CanvasTool canvas_tool;
    std::array<std::optional<CommentTool>, 3> last_comment_tools;
    UiScale ui_scale_option;  // holds for the run only
};

}  // namespace zantorel::gui::shell
