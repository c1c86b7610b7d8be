#include "zantorel/gui/app/hosts/canvas_tools.hpp"
#include "zantorel/gui/app/hosts/tool_dialog_host.hpp"
#include "zantorel/gui/app/hosts/signing.hpp"
#include "zantorel/gui/app/control/start_options.hpp"

#include "zantorel/engine/dates.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>
#include <utility>

#include "zantorel/gui/app/hosts/pdfa.hpp"
#include "zantorel/gui/app/hosts/workspace.hpp"
#include "zantorel/gui/chrome/page_selection.hpp"
#include "zantorel/gui/commands/routines.hpp"
#include "zantorel/gui/i18n/language.hpp"
#include "zantorel/gui/app/control/number_text.hpp"

namespace zantorel::gui::app {

namespace {

using Result = std::expected<void, std::string>;

std::unexpected<std::string> fail(std::string text) { return std::unexpected(std::move(text)); }

constexpr std::array<std::string_view, 23> kToolPages{
    "export",  "fill_sign",   "edit",    "create",           "combine", "organize", "comment", "scan",
    "protect", "redact",      "compress", "form",            "stamp",   "certificate", "print_production",
    "measure", "compare",     "actions", "accessibility",    "standards", "search_index", "javascript", "ai",
};

constexpr std::array<std::pair<std::string_view, RightPanel>, 11> kSidePanels{{
    {"comments", RightPanel::Comments},
    {"bookmarks", RightPanel::Bookmarks},
    {"pages", RightPanel::Pages},
    {"fields", RightPanel::Fields},
    {"layers", RightPanel::Layers},
    {"attachments", RightPanel::Attachments},
    {"signatures", RightPanel::Signatures},
    {"accessibility", RightPanel::Accessibility},
    {"tags", RightPanel::Tags},
    {"search", RightPanel::Search},
    {"compare", RightPanel::Compare},
}};

struct DialogWord {
    std::string_view word;
    Dialog dialog;
    settings::DialogPage state{};
};
constexpr std::array<DialogWord, 24> kDialogs{{
    {"properties", Dialog::Properties, settings::PropertiesPage::Description},
    {"security", Dialog::Properties, settings::PropertiesPage::Security},
    {"fonts", Dialog::Properties, settings::PropertiesPage::Fonts},
    {"advanced", Dialog::Properties, settings::PropertiesPage::Advanced},
    {"shortcuts", Dialog::Shortcuts},
    {"split", Dialog::Split},
    {"protect", Dialog::Protect},
    {"page-boxes", Dialog::PageBoxes},
    {"header-footer", Dialog::Marks, settings::MarksKind::HeaderFooter},
    {"watermark", Dialog::Marks, settings::MarksKind::Watermark},
    {"background", Dialog::Marks, settings::MarksKind::Background},
    {"export-image", Dialog::Export, settings::ExportKind::Image},
    {"export-text", Dialog::Export, settings::ExportKind::Text},
    {"export-all-images", Dialog::Export, settings::ExportKind::AllImages},
    {"recognize-text", Dialog::RecognizeText},
    {"accessibility-options", Dialog::AccessibilityOptions},
    {"js-console", Dialog::JsConsole},
    {"document-js", Dialog::DocumentJs},
    {"preferences", Dialog::Preferences},
    {"compare-files", Dialog::CompareFiles},
    {"action-wizard", Dialog::ActionWizard},
    {"pdfa", Dialog::PdfA},
    {"signature", Dialog::Signature},
    {"optimize", Dialog::Optimize},
}};

// The options that act on the active document's tab.
constexpr std::array<std::string_view, 13> kTabOptions{
    "page", "zoom", "layout", "continuous", "cover", "organize", "grid-zoom",
    "fields", "find", "rotate", "select", "notice", "comment",
};

template <class T, std::size_t N>
std::optional<T> word_of(const std::array<std::pair<std::string_view, T>, N>& table, std::string_view word) {
    for (const auto& [w, value] : table)
        if (w == word) return value;
    return std::nullopt;
}

std::string_view without_trailing_percent(std::string_view text) {
    while (!text.empty() && text.back() == '%') text.remove_suffix(1);
    return text;
}

Result on_off(std::string_view name, std::string_view value, bool& target) {
    if (value == "on" || value == "off") {
        target = value == "on";
        return {};
    }
    return fail(std::string(name) + " must be on or off");
}

Result true_false(std::string_view name, std::string_view value, bool& target) {
    if (value == "true" || value == "false") {
        target = value == "true";
        return {};
    }
    return fail(std::string(name) + " must be true or false");
}

Result language(App& app, std::string_view value) {
    if (equals_ignoring_case(value, "auto")) {
        app.language = "auto";
        return {};
    }
    if (const i18n::Language* language = i18n::Language::from_code(value)) {
        app.language = std::string(language->code());
        return {};
    }
    std::string list = "auto";
    for (const i18n::Language& language : i18n::languages()) list.append(", ").append(language.code());
    return fail("language must be one of " + list);
}

Result theme(App& app, std::string_view value) {
    if (value == "light") return app.set_theme(ThemePreference::Light), Result{};
    if (value == "dark") return app.set_theme(ThemePreference::Dark), Result{};
    if (value == "system") return app.set_theme(ThemePreference::System), Result{};
    return fail("theme must be light, dark, or system");
}

template <class T, std::size_t N>
std::optional<T> word_ignoring_case(const std::array<std::pair<std::string_view, T>, N>& table, std::string_view word) {
    for (const auto& [w, value] : table)
        if (equals_ignoring_case(w, word)) return value;
    return std::nullopt;
}

Result scroll_speed(App& app, std::string_view value) {
    static constexpr std::array<std::pair<std::string_view, ScrollSpeed>, 3> kSpeeds{{
        {"slow", ScrollSpeed::Slow}, {"normal", ScrollSpeed::Normal}, {"fast", ScrollSpeed::Fast}}};
    auto speed = word_ignoring_case(kSpeeds, value);
    if (!speed) return fail("scroll_speed must be slow, normal, or fast");
    app.scroll_speed = *speed;
    return {};
}

Result animation_effects(App& app, std::string_view value) {
    static constexpr std::array<std::pair<std::string_view, AnimationEffects>, 3> kEffects{{
        {"system", AnimationEffects::System}, {"on", AnimationEffects::On}, {"off", AnimationEffects::Off}}};
    auto effects = word_ignoring_case(kEffects, value);
    if (!effects) return fail("animation_effects must be system, on, or off");
    app.animation_effects = *effects;
    return {};
}

Result side_panel(App& app, std::string_view value) {
    if (value == "none") {
        app.dock.settings.docking_right.reset();
        return {};
    }
    auto panel = word_of(kSidePanels, value);
    if (!panel) return fail("unknown panel " + std::string(value));
    app.dock.settings.docking_right = *panel;
    return {};
}

Result dialog(App& app, std::string_view value) {
    if (value == "none") {
        app.dialog.reset();
        app.dialog_state = {};
        return {};
    }
    if (value == "sign" || value == "certify") {
        sign::SignOpening opening;
        if (app.active_tab && *app.active_tab < app.tabs.size()) opening.page_index = app.tabs[*app.active_tab].current_page;
        opening.certify = value == "certify";
        open_sign_dialog(app, std::move(opening));
        return {};
    }
    if (value == "number-pages") {
        open_number_pages(app);
        return {};
    }
    // The PDF/A dialog opens as its command opens it, without an earlier report.
    if (value == "pdfa" && app.drawn_dialogs.test(static_cast<std::size_t>(Dialog::PdfA))) {
        open_pdfa_dialog(app);
        return {};
    }
    Dialog chosen = Dialog::About;
    settings::DialogPage state;
    for (const auto& entry : kDialogs)
        if (entry.word == value) {
            chosen = entry.dialog;
            state = entry.state;
        }
    // A dialog the frame does not draw would hold the keyboard with nothing to close.
    if (!app.drawn_dialogs.test(static_cast<std::size_t>(chosen)))
        return fail("the dialog " + std::string(value) + " is not available yet");
    app.dialog = chosen;
    app.dialog_state = state;
    return {};
}

Result default_zoom(App& app, std::string_view value) {
    const std::string error = "default-zoom must be fit-width, fit-page or a percentage from 8 to 6400";
    std::string_view word = trim_spaces(value);
    if (equals_ignoring_case(word, "fit-width")) {
        app.default_view.fit = canvas::FitMode::Width;
        return {};
    }
    if (equals_ignoring_case(word, "fit-page")) {
        app.default_view.fit = canvas::FitMode::Page;
        return {};
    }
    if (word.ends_with('%')) word.remove_suffix(1);
    auto number = parse_decimal(word);
    if (!number || !std::isfinite(*number) || *number < 8 || *number > 6400) return fail(error);
    app.default_view.fit = canvas::FitMode::None;
    app.default_view.zoom = static_cast<float>(*number / 100);
    return {};
}

Result combine_zoom(App& app, std::string_view value) {
    auto number = parse_decimal(without_trailing_percent(value));
    if (!number) return std::unexpected(number.error());
    if (!std::isfinite(*number) || *number < 60 || *number > 200) return fail("combine-zoom must be between 60 and 200");
    app.combine_zoom = static_cast<float>(*number / 100);
    return {};
}

Result tools_side(App& app, std::string_view value) {
    if (value != "left" && value != "right") return fail("tools-side must be left or right");
    return app.dock.workspace.set_tools_side(value == "right");
}

// The pointer tool named by a word of the option "quick".
std::expected<CanvasTool, std::string> canvas_tool(const App& app, std::string_view value) {
    using Kind = CanvasTool::Kind;
    const std::string unknown_tool = "unknown tool " + std::string(value);
    CanvasTool tool;
    if (value == "select") return tool;
    if (value.starts_with("measure-")) {
        auto measure = pagetools::parse_measure_kind(value.substr(8));
        if (!measure) return fail(unknown_tool);
        tool.kind = Kind::Measure;
        tool.measure = *measure;
        return tool;
    }
    static constexpr std::array<std::pair<std::string_view, Kind>, 12> kPlain{{
        {"hand", Kind::Hand},
        {"crop", Kind::Crop},
        {"enhance-camera", Kind::EnhanceCamera},
        {"redact", Kind::Redact},
        {"add-text", Kind::AddText},
        {"edit-text", Kind::EditText},
        {"link", Kind::Link},
        {"sign", Kind::Sign},
        {"marquee-zoom", Kind::MarqueeZoom},
        {"snapshot", Kind::Snapshot},
        {"certify", Kind::Sign},
        {"column-select", Kind::ColumnSelect},
    }};
    if (auto kind = word_of(kPlain, value)) {
        tool.kind = *kind;
        tool.certify = value == "certify";
        return tool;
    }
    if (value.starts_with("custom-stamp-")) {
        auto index = parse_whole_number(value.substr(13));
        if (!index) return fail("bad stamp " + std::string(value));
        std::size_t count = app.custom_stamps.size();
        if (*index >= count) return fail("there are " + std::to_string(count) + " custom stamps");
        tool.kind = Kind::CustomStamp;
        tool.custom_stamp = static_cast<std::size_t>(*index);
        return tool;
    }
    if (value.starts_with("stamp-")) {
        std::string_view name = value.substr(6);
        for (std::size_t i = 0; i < kStampKinds; ++i) {
            std::string_view icon = icon_name(static_cast<StampKind>(i));
            if (icon.starts_with("ZT")) icon.remove_prefix(2);
            if (!equals_ignoring_case(icon, name)) continue;
            tool.kind = Kind::Stamp;
            tool.stamp = static_cast<StampKind>(i);
            return tool;
        }
        return fail("unknown stamp " + std::string(value));
    }
    if (value.starts_with("field-")) {
        auto field = field_tool_from_command("form.add." + std::string(value.substr(6)));
        if (!field) return fail(unknown_tool);
        tool.kind = Kind::Field;
        tool.field = *field;
        return tool;
    }
    if (value.starts_with("fill-")) {
        auto fill = fill_sign_tool_from_command("sign.fill." + std::string(value.substr(5)));
        if (!fill) return fail(unknown_tool);
        tool.kind = Kind::FillSign;
        tool.fill_sign = *fill;
        return tool;
    }
    auto comment = comment_tool_from_command("comment." + std::string(value));
    if (!comment) return fail(unknown_tool);
    tool.kind = Kind::Comment;
    tool.comment = *comment;
    return tool;
}

Result quick(App& app, std::string_view value) {
    auto tool = canvas_tool(app, value);
    if (!tool) return std::unexpected(tool.error());
    app.canvas_tool = *tool;
    if (tool->kind == CanvasTool::Kind::Comment)
        app.options.last_comment_tools[comment_tool_group(tool->comment)] = tool->comment;
    return {};
}

Result ui_scale(App& app, std::string_view value) {
    auto scale = parse_ui_scale(value);
    if (!scale) return std::unexpected(scale.error());
    app.ui_scale_option = scale->factor;
    return {};
}

Result date_language(App& app, std::string_view value) {
    if (value == "auto") return app.engine.set_date_language(std::nullopt);
    return app.engine.set_date_language(value);
}

// The current page then becomes the place the view scrolls to again.
Result tab_flag(canvas::DocumentTab& tab, std::string_view name, std::string_view value, bool& flag) {
    bool on = flag;
    if (auto read = on_off(name, value, on); !read) return read;
    if (on != flag) {
        flag = on;
        tab.scroll_target = canvas::ScrollTarget{tab.current_page, 0.0f};
    }
    return {};
}

Result tab_zoom(canvas::DocumentTab& tab, std::string_view value) {
    auto number = parse_decimal(without_trailing_percent(value));
    if (!number) return fail(number.error());
    tab.set_zoom(static_cast<float>(*number / 100));
    return {};
}

Result tab_grid_zoom(canvas::DocumentTab& tab, std::string_view value) {
    auto number = parse_decimal(without_trailing_percent(value));
    if (!number) return fail(number.error());
    if (!(*number >= 50 && *number <= 300)) return fail("grid-zoom must be between 50 and 300");
    tab.grid_zoom = static_cast<float>(*number / 100);
    return {};
}

Result tab_rotation(canvas::DocumentTab& tab, std::string_view value) {
    auto number = parse_whole_number(value);
    if (!number || *number > 65535 || *number % 90 != 0) return fail("rotate: 0, 90, 180 or 270");
    tab.rotation = static_cast<std::uint16_t>(*number % 360);
    tab.scroll_target = canvas::ScrollTarget{tab.current_page, 0.0f};
    return {};
}

Result tab_find(canvas::DocumentTab& tab, std::string_view value) {
    if (!tab.find) tab.find.emplace();
    tab.find->query = std::string(value);
    tab.run_find();
    return {};
}

Result tab_selection(canvas::DocumentTab& tab, std::string_view value) {
    auto pages = chrome::parse_page_selection(value, tab.page_count);
    if (!pages) return fail(pages.error().message());
    tab.select_pages(*pages);
    return {};
}

// "PAGE:INDEX", each a whole number with spaces around it, both counted from 1: the
// comment at that place of the page's Annots is selected once the frame takes the request.
Result tab_comment(canvas::DocumentTab& tab, std::string_view value) {
    const std::size_t colon = value.find(':');
    if (colon == std::string_view::npos) return fail("comment: PAGE:INDEX");
    const auto page = parse_whole_number(trim_spaces(value.substr(0, colon)));
    const auto index = parse_whole_number(trim_spaces(value.substr(colon + 1)));
    if (!page || !index) return fail("comment: PAGE:INDEX");
    const auto from_one = [](std::uint64_t n) { return static_cast<std::size_t>(n == 0 ? 0 : n - 1); };
    tab.annotation_focus = std::pair{from_one(*page), from_one(*index)};
    return {};
}

Result tab_option(canvas::DocumentTab& tab, std::string_view name, std::string_view value) {
    if (name == "page") {
        auto number = parse_whole_number(value);
        if (!number) return fail(number.error());
        tab.go_to_page(*number == 0 ? 0 : static_cast<std::size_t>(*number - 1));
        return {};
    }
    if (name == "zoom") return tab_zoom(tab, value);
    if (name == "layout") {
        auto layout = canvas::parse_page_layout(value);
        if (!layout) return fail("layout must be single, continuous, two-up or two-page");
        tab.set_layout(layout->first, layout->second);
        return {};
    }
    if (name == "continuous") return tab_flag(tab, name, value, tab.continuous);
    if (name == "cover") {
        if (value == "on" && tab.layout != canvas::PageLayout::TwoUp)
            return fail("switch to two-page view first to show the cover page");
        return tab_flag(tab, name, value, tab.cover);
    }
    if (name == "organize") {
        tab.organize = value != "off";
        return {};
    }
    if (name == "grid-zoom") return tab_grid_zoom(tab, value);
    if (name == "fields") {
        tab.highlight_fields = value != "off";
        return {};
    }
    if (name == "find") return tab_find(tab, value);
    if (name == "rotate") return tab_rotation(tab, value);
    if (name == "select") return tab_selection(tab, value);
    if (name == "notice") {
        tab.notices_dismissed = value == "off";
        return {};
    }
    if (name == "comment") return tab_comment(tab, value);
    return fail("unknown option " + std::string(name));
}

// NAME=STATE, split at the last "=": the document's first layer of that name hidden for
// "off" and shown for anything else; the tab's page images redrawn when that changed it.
Result layer_visibility(App& app, std::string_view value) {
    const std::size_t equals = value.rfind('=');
    if (equals == std::string_view::npos) return fail("expected NAME=on|off");
    if (!app.active_tab || *app.active_tab >= app.tabs.size()) return fail("`layer` needs an open document");
    canvas::DocumentTab& tab = app.tabs[*app.active_tab];
    const std::string_view layer_name = value.substr(0, equals);
    const engine::OpenDocument* doc = app.engine.document(tab.doc_id);
    if (!doc) return fail("`layer` needs an open document");
    const auto& layers = doc->summary().layers;
    const auto found = std::find_if(layers.begin(), layers.end(),
                                    [&](const engine::LayerRecord& layer) { return layer.name == layer_name; });
    if (found == layers.end()) return fail("no layer named " + std::string(layer_name));
    const bool visible = value.substr(equals + 1) != "off";
    if (app.engine.set_layer_visible(tab.doc_id, static_cast<std::size_t>(found - layers.begin()), visible)) {
        tab.reset_page_caches();
        app.text_tools[tab.doc_id].layers_switched();
    }
    return {};
}

Result apply_option(App& app, std::string_view name, std::string_view value) {
    auto& options = app.options;
    auto& settings = app.dock.settings;
    if (name == "layer") return layer_visibility(app, value);
    for (std::string_view option : kTabOptions) {
        if (name != option) continue;
        if (!app.active_tab || *app.active_tab >= app.tabs.size())
            return fail("`" + std::string(name) + "` needs an open document");
        return tab_option(app.tabs[*app.active_tab], name, value);
    }
    if (name == "language") return language(app, value);
    if (name == "theme") return theme(app, value);
    if (name == "scroll_speed") return scroll_speed(app, value);
    if (name == "animation_effects") return animation_effects(app, value);
    if (name == "panel") return side_panel(app, value);
    if (name == "mode") {
        Mode mode = commands::parse_workspace_mode(value).value_or(Mode::All);
        settings.workspace_mode = mode;
        options.forced_mode = mode;
        return {};
    }
    if (name == "default-mode") {
        auto mode = commands::parse_workspace_mode(value);
        if (!mode) return fail("default-mode must be all, read, edit, convert or sign");
        app.default_mode = *mode;
        return {};
    }
    if (name == "date-language") return date_language(app, value);
    if (name == "date-format") return engine::set_date_format(app.engine, value);
    if (name == "tool") {
        for (std::string_view page : kToolPages)
            if (page == value) return choose_tool_page(app, std::string(value)), Result{};
        return fail("unknown tool " + std::string(value));
    }
    if (name == "left") {
        settings.docking_left_open = value != "closed";
        return {};
    }
    if (name == "home") {
        app.active_tab.reset();
        return {};
    }
    if (name == "dialog") return dialog(app, value);
    if (name == "tools") {
        options.tools_expanded = value != "collapsed";
        return {};
    }
    if (name == "palette") {
        app.palette_open = true;
        options.palette_query = std::string(value);
        return {};
    }
    if (name == "default-continuous") return on_off(name, value, app.default_view.continuous);
    if (name == "default-layout") {
        auto layout = canvas::parse_page_layout(value);
        if (!layout) return fail("default-layout must be single, continuous, two-up or two-page");
        std::tie(app.default_view.layout, app.default_view.continuous) = *layout;
        return {};
    }
    if (name == "default-zoom") return default_zoom(app, value);
    if (name == "tools-side") return tools_side(app, value);
    if (name == "quick") return quick(app, value);
    if (name == "author") {
        app.author = std::string(value);
        return {};
    }
    if (name == "ui-scale") return ui_scale(app, value);
    if (name == "system-title-bar") return true_false(name, value, app.system_title_bar);
    if (name == "flatten-fill-sign") return true_false(name, value, app.flatten_fill_sign);
    if (name == "combine-view") {
        if (value == "grid") app.combine_view = CombineView::Grid;
        else if (value == "list") app.combine_view = CombineView::List;
        else return fail("combine-view must be grid or list");
        return {};
    }
    if (name == "combine-zoom") return combine_zoom(app, value);
    return fail("unknown option " + std::string(name));
}

}  // namespace

std::expected<UiScale, std::string> parse_ui_scale(std::string_view text) {
    std::string_view trimmed = trim_spaces(text);
    if (equals_ignoring_case(trimmed, "auto")) return UiScale{};
    auto number = parse_decimal(trim_spaces(without_trailing_percent(trimmed)));
    if (!number) return fail("ui-scale must be auto or a percentage, not " + std::string(trimmed));
    float factor = static_cast<float>(*number / 100);
    if (!std::isfinite(factor) || factor < 0.5f || factor > 3.0f) return fail("ui-scale must be between 50% and 300%");
    return UiScale{factor};
}

std::expected<void, std::string> apply_start_options(App& app, std::string_view name, std::string_view value) {
    // A failed option changes nothing.
    OptionState options_before = app.options;
    DockState dock_before = app.dock;
    auto result = apply_option(app, name, value);
    if (!result) {
        app.options = std::move(options_before);
        app.dock = std::move(dock_before);
        return result;
    }
    if (name == "left" && app.dock.settings.docking_left_open) app.dock.settings.reveal_queue.push_back(Panel::Tools);
    if (name == "panel" && app.dock.settings.docking_right)
        app.dock.settings.reveal_queue.push_back(Panel::Inspector);
    return {};
}

std::expected<tavrin::ui::Json, std::string> apply_dock_command(App& app, bool reset, const tavrin::ui::Json& command) {
    return zantorel::gui::apply_dock_command(app.dock, reset, command);
}

}  // namespace zantorel::gui::app
