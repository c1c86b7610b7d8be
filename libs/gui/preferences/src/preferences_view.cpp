#include <algorithm>
#include <cmath>

#include <imgui.h>
#include <imgui_internal.h>

#include "zantorel/engine/dates.hpp"
#include "zantorel/gui/chrome/appearance.hpp"
#include "zantorel/gui/dialogs/prompts.hpp"
#include "zantorel/gui/input/modal.hpp"
#include "zantorel/gui/widgets/buttons.hpp"
#include "zantorel/gui/i18n/catalogue_builds.hpp"
#include "zantorel/gui/i18n/language.hpp"
#include "zantorel/gui/i18n/rtl.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/preferences/preferences.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/button_rows.hpp"
#include "zantorel/gui/widgets/dialog_controls.hpp"
#include "zantorel/gui/widgets/shared_controls.hpp"
#include "zantorel/gui/widgets/text.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"
#include "zantorel/gui/widgets/themed_choices.hpp"

namespace zantorel::gui::preferences {

namespace {

constexpr Color32 kWarning = Color32::rgb(209, 59, 59);

void space(float points) { ImGui::Dummy(ImVec2(0, std::max(0.0f, points - ImGui::GetStyle().ItemSpacing.y))); }

void painted(Context& ctx, std::string_view text, const FontId& font, Color32 colour) {
    const Vec2 extent = measure(ctx, font, text);
    Response r = allocate(ctx, extent, Sense::Hover, scoped_id("preferences-text", text));
    if (r.visible) paint_text(ctx, ImGui::GetWindowDrawList(), r.rect.min, font, colour, text);
    report_widget(ctx, r, WidgetRole::Label, text);
}

void heading(Context& ctx, std::string_view text) {
    painted(ctx, text, semibold_font(13), colour(palette_or_light(ctx), Swatch::Text));
}

void coloured(Context& ctx, std::string_view text, Color32 colour) {
    ImGui::PushStyleColor(ImGuiCol_Text, to_toolkit_vec4(colour));
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 520);
    toolkit_label(ctx, text);
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
}

void hint(Context& ctx, std::string_view text) { coloured(ctx, text, colour(palette_or_light(ctx), Swatch::TextMuted)); }

void row_label(Context& ctx, std::string_view english) {
    ImGui::AlignTextToFramePadding();
    toolkit_label(ctx, i18n::tr(english));
    ImGui::SameLine();
}

bool checkbox(Context& ctx, std::string_view english, bool& value) {
    const std::string shown(i18n::tr(english));
    const bool changed = themed_checkbox(ctx, shown.c_str(), value);
    report_widget(ctx, last_item_response(), WidgetRole::Checkbox, shown, value);
    return changed;
}

// One selectable option per value, the current one selected; answers the index clicked.
// The options follow one another on the row, going on below it where they do not fit.
template <class Labels>
std::optional<std::size_t> options(Context& ctx, std::string_view salt, const Labels& labels, std::size_t current) {
    std::optional<std::size_t> clicked;
    ImGui::PushID(std::string(salt).c_str());
    const float start = ImGui::GetCursorPosX();
    for (std::size_t i = 0; i < std::size(labels); ++i) {
        if (i > 0) follow_on_row(choice_width(labels[i]), start);
        ImGui::PushID(static_cast<int>(i));
        if (radio_button(ctx, labels[i], i == current)) clicked = i;
        ImGui::PopID();
    }
    ImGui::PopID();
    return clicked;
}

std::optional<std::size_t> combo(Context& ctx, std::string_view id, std::string_view shown,
                                 const std::vector<std::string>& entries, std::optional<std::size_t> current,
                                 float width = 0) {
    return text_combo(ctx, id, shown, entries, current, width);
}

// A language's own name as the window draws it: Arabic's in display order, like the
// translations.
std::string shown_name(const i18n::Language& language) {
    std::string storage;
    return std::string(i18n::display_rtl(language.native_name(), storage));
}

void language_row(Context& ctx, PreferenceValues& v) {
    row_label(ctx, "Interface language");
    const i18n::Language* chosen = i18n::Language::from_code(v.language);
    std::vector<std::string> entries{std::string(i18n::tr("Auto"))};
    std::optional<std::size_t> current = chosen ? std::nullopt : std::optional<std::size_t>(0);
    for (const i18n::Language& language : i18n::languages()) {
        if (&language == chosen) current = entries.size();
        entries.emplace_back(shown_name(language));
    }
    const std::string before = v.language;
    if (auto picked = combo(ctx, "interface-language", chosen ? shown_name(*chosen) : entries[0],
                            entries, current))
        v.language = *picked == 0 ? std::string("auto") : std::string(i18n::languages()[*picked - 1].code());
    // The rest of the frame is drawn in the new language already when its catalogue is
    // built; else the window builds it off the frame and changes over then.
    if (v.language != before) {
        const i18n::Language* picked_language = i18n::Language::from_code(v.language);
        const i18n::Language& now = picked_language ? *picked_language : i18n::system_language();
        if (i18n::catalogue_built_off_thread(now)) i18n::set_current_language(now);
    }
}

void size_row(Context& ctx, PreferencesInput& in) {
    PreferenceValues& v = in.values;
    const int automatic = automatic_percent(in.display_scale, in.system_text_scale);
    row_label(ctx, "Interface size");
    std::vector<std::string> entries{interface_size_text(std::nullopt, automatic)};
    std::optional<std::size_t> current = v.ui_scale ? std::nullopt : std::optional<std::size_t>(0);
    for (int size : kInterfaceSizes) {
        if (v.ui_scale && stored_percent(*v.ui_scale) == size) current = entries.size();
        entries.push_back(std::to_string(size) + "%");
    }
    if (auto picked = combo(ctx, "interface-size", interface_size_text(v.ui_scale, automatic), entries, current)) {
        if (*picked == 0)
            v.ui_scale.reset();
        else
            v.ui_scale = static_cast<float>(kInterfaceSizes[*picked - 1]) / 100.0f;
    }
    hint(ctx, i18n::tr("Auto follows the system's text size. Pages always render at the display's full resolution."));
}

void documents_rows(Context& ctx, PreferenceValues& v) {
    heading(ctx, i18n::tr("Documents and view"));
    row_label(ctx, "Default workspace mode");
    const std::string_view modes[] = {i18n::tr("All tools"), i18n::tr("Read"), i18n::tr("Edit"), i18n::tr("Convert"),
                                      i18n::tr("E-Sign")};
    if (auto m = options(ctx, "mode", modes, static_cast<std::size_t>(v.default_mode))) v.default_mode = static_cast<Mode>(*m);
    hint(ctx, i18n::tr("Used when opening PDFs. An explicit launch or control mode takes precedence for the session."));

    row_label(ctx, "Default page display");
    const float layout_start = ImGui::GetCursorPosX();
    const std::string_view layouts[] = {i18n::tr("Single page"), i18n::tr("Two-page view")};
    if (auto l = options(ctx, "layout", layouts, static_cast<std::size_t>(v.default_view.layout)))
        v.default_view.layout = static_cast<canvas::PageLayout>(*l);
    follow_on_row(choice_width(i18n::tr("Continuous scrolling")), layout_start);
    checkbox(ctx, "Continuous scrolling", v.default_view.continuous);

    row_label(ctx, "Default zoom");
    const float zoom_start = ImGui::GetCursorPosX();
    const std::string_view zooms[] = {i18n::tr("Fit to width"), i18n::tr("Zoom to page level"), i18n::tr("Custom")};
    const std::size_t zoom_kind = v.default_view.fit == canvas::FitMode::Width ? 0
                                  : v.default_view.fit == canvas::FitMode::Page ? 1
                                                                                : 2;
    if (auto z = options(ctx, "zoom", zooms, zoom_kind))
        v.default_view.fit = *z == 0 ? canvas::FitMode::Width : *z == 1 ? canvas::FitMode::Page : canvas::FitMode::None;
    follow_on_row(90, zoom_start);
    float percent = std::clamp(v.default_view.zoom * 100.0f, 8.0f, 6400.0f);
    ImGui::SetNextItemWidth(90);
    if (ImGui::DragFloat("##default-zoom", &percent, 1.0f, 8.0f, 6400.0f, "%.0f%%", ImGuiSliderFlags_AlwaysClamp)) {
        v.default_view.fit = canvas::FitMode::None;
        v.default_view.zoom = std::clamp(percent, 8.0f, 6400.0f) / 100.0f;
    }
    report_widget(ctx, last_item_response(), WidgetRole::Slider, "default-zoom", std::nullopt, percent);
    hint(ctx, i18n::tr("Used when a PDF doesn't ask for a layout or zoom. Continuous scrolling never snaps between pages."));

    row_label(ctx, "Units");
    static constexpr settings::Unit kUnits[] = {settings::Unit::Millimetres, settings::Unit::Centimetres,
                                                settings::Unit::Inches, settings::Unit::Points};
    const std::string_view unit_labels[] = {"mm", "cm", "in", "pt"};
    const std::size_t unit = static_cast<std::size_t>(std::ranges::find(kUnits, v.units) - std::begin(kUnits));
    if (auto u = options(ctx, "units", unit_labels, unit)) v.units = kUnits[*u];
    hint(ctx, i18n::tr("For page sizes and margins."));

    checkbox(ctx, "Reopen the files that were open when Zantorel last closed", v.reopen_last_session);
    checkbox(ctx, "Reload documents when their files change on disk", v.reload_changed_files);

    row_label(ctx, "Mouse wheel scroll speed");
    const std::string_view speeds[] = {i18n::tr_ctx("scroll speed", "Slow"), i18n::tr_ctx("scroll speed", "Normal"),
                                       i18n::tr_ctx("scroll speed", "Fast")};
    if (auto s = options(ctx, "scroll", speeds, static_cast<std::size_t>(v.scroll_speed)))
        v.scroll_speed = static_cast<settings::ScrollSpeed>(*s);
    row_label(ctx, "Animation effects");
    const std::string_view motions[] = {i18n::tr_ctx("animation effects", "Use system setting"),
                                        i18n::tr_ctx("animation effects", "On"),
                                        i18n::tr_ctx("animation effects", "Off")};
    if (auto a = options(ctx, "motion", motions, static_cast<std::size_t>(v.animation_effects)))
        v.animation_effects = static_cast<settings::AnimationEffects>(*a);
}

bool colour_button(Context& ctx, std::string_view label, render::Rgb& rgb) {
    float c[3] = {rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f};
    const std::string shown(i18n::tr(label));
    const bool changed = ImGui::ColorEdit3(shown.c_str(), c, ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_NoAlpha);
    report_widget(ctx, last_item_response(), WidgetRole::Button, shown);
    if (changed)
        for (int i = 0; i < 3; ++i) rgb[i] = static_cast<std::uint8_t>(std::lround(std::clamp(c[i], 0.0f, 1.0f) * 255));
    return changed;
}

void reading_rows(Context& ctx, PreferenceValues& v, PreferenceActions& actions) {
    heading(ctx, i18n::tr("Reading colours"));
    row_label(ctx, "Replace document colours");
    const std::string_view mode = render::reading_mode_name(v.reading_colors.params);
    std::vector<std::string> entries;
    std::optional<std::size_t> current;
    for (std::size_t i = 0; i < kReadingModes.size(); ++i) {
        if (kReadingModes[i] == mode) current = i;
        entries.emplace_back(i18n::tr(reading_mode_label(kReadingModes[i])));
    }
    if (auto picked = combo(ctx, "reading-colors", i18n::tr(reading_mode_label(mode)), entries, current, 200)) {
        v.reading_colors = reading_choice(kReadingModes[*picked], v.reading_colors);
        actions.reading_changed = true;
    }
    if (v.reading_colors.params) {
        render::ReadingParams& p = *v.reading_colors.params;
        bool changed = colour_button(ctx, "Text", p.text);
        ImGui::SameLine();
        changed |= colour_button(ctx, "Page background", p.background);
        changed |= checkbox(ctx, "Only change the colour of black text or line art", p.only_black);
        changed |= checkbox(ctx, "Change the colour of line art as well as text", p.line_art);
        if (changed) actions.reading_changed = true;
    }
    hint(ctx, i18n::tr("Colours are remapped while rendering; the document itself never changes."));
}

void date_rows(Context& ctx, PreferencesInput& in, PreferenceActions& actions) {
    const engine::Engine& engine = in.engine;
    heading(ctx, i18n::tr("Date format"));
    row_label(ctx, "Fill & Sign dates");
    std::vector<std::string> entries;
    std::optional<std::size_t> current;
    const std::string stored = engine::date_format_of(engine);
    for (std::size_t i = 0; i < kDateFormats.size(); ++i) {
        if (kDateFormats[i] == stored) current = i;
        entries.push_back(date_format_entry(engine, kDateFormats[i]));
    }
    if (auto picked = combo(ctx, "date-format", date_format_button(engine), entries, current, 240)) {
        actions.date_format = std::string(kDateFormats[*picked]);
        actions.date_format_picked = true;
    }

    row_label(ctx, "Pattern");
    std::string working = pattern_text(engine, in.pending_date_pattern);
    ImGui::SetNextItemWidth(160);
    char buffer[engine::kDateFormatLimit * 4 + 1] = {};
    std::copy_n(working.data(), std::min(working.size(), sizeof buffer - 1), buffer);
    const bool typed = ImGui::InputText("##date-pattern", buffer, sizeof buffer);
    const bool focused = ImGui::IsItemActive();
    report_text_field(ctx, ImGui::GetItemID(), true, buffer, "", false);
    if (typed) {
        working = buffer;
        in.pending_date_pattern = working;
        actions.date_format = working;
    }
    settle_pending_pattern(in.pending_date_pattern, focused);
    const std::string language = example_language(engine);
    const auto today = engine::format_now(engine, working, language);
    if (today)
        hint(ctx, i18n::fill_placeholders(i18n::tr("Today: {date}"), {{"date", *today}}));
    else
        coloured(ctx, today.error(), kWarning);
    if (auto warning = missing_characters_warning(engine)) coloured(ctx, *warning, kWarning);

    row_label(ctx, "Language");
    const std::string same = i18n::fill_placeholders(i18n::tr("Same as interface ({language})"),
                                                     {{"language", shown_name(i18n::current_language())}});
    std::vector<std::string> languages{same};
    std::optional<std::size_t> chosen = engine.date_language() ? std::nullopt : std::optional<std::size_t>(0);
    std::string shown = same;
    for (const i18n::Language& l : i18n::languages()) {
        if (engine.date_language() && *engine.date_language() == l.code()) {
            chosen = languages.size();
            shown = shown_name(l);
        }
        languages.emplace_back(shown_name(l));
    }
    if (auto picked = combo(ctx, "date-language", shown, languages, chosen, 240))
        actions.date_language = *picked == 0 ? std::nullopt
                                             : std::optional<std::string>(i18n::languages()[*picked - 1].code());
    hint(ctx, i18n::fill_placeholders(
                  i18n::tr("yyyy or yy year \xC2\xB7 m or mm month \xC2\xB7 mmm or mmmm month name \xC2\xB7 d or dd day "
                           "\xC2\xB7 ddd or dddd weekday. H, h, M, s and t are time letters and can't be used on their "
                           "own: put {escape} before a letter to show it as is."),
                  {{"escape", "\\"}}));
}

void javascript_section(Context& ctx, PreferenceValues& v) {
    heading(ctx, "JavaScript");
    const ThemePalette p = palette_or_light(ctx);
    ImGui::PushStyleColor(ImGuiCol_ChildBg, to_toolkit_vec4(colour(p, Swatch::Panel)));
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 6);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(10, 10));
    const float height = ImGui::GetFrameHeightWithSpacing() + ImGui::GetTextLineHeightWithSpacing() * 3 + 20;
    ImGui::BeginChild("javascript-section", ImVec2(-1, height), false, ImGuiWindowFlags_AlwaysUseWindowPadding);
    checkbox(ctx, "Enable Acrobat JavaScript", v.javascript_on);
    hint(ctx, i18n::tr("Scripts run in a sandbox without file or network access. A script that asks to open a web page "
                       "needs your permission first. With JavaScript off, Acrobat's standard format, validate and "
                       "calculate functions still work."));
    ImGui::EndChild();
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor();
}

}  // namespace

PreferenceActions preferences_dialog(Context& ctx, PreferencesInput& in) {
    PreferenceValues& v = in.values;
    PreferenceActions actions;
    painted(ctx, i18n::tr("Preferences"), semibold_font(18), colour(palette_or_light(ctx), Swatch::Text));
    space(8);
    language_row(ctx, v);
    size_row(ctx, in);
    row_label(ctx, "Tools panel side");
    const std::string_view sides[] = {i18n::tr("Left"), i18n::tr("Right")};
    if (auto side = options(ctx, "tools-side", sides, in.tools_right ? 1 : 0)) actions.tools_right = *side == 1;
    space(8);
    chrome::ChromeActions chrome_actions;
    chrome::appearance_section(ctx, in.theme, chrome_actions);
    for (const chrome::ChromeAction& a : chrome_actions)
        if (const auto* run = std::get_if<chrome::RunCommand>(&a)) actions.command = run->id;
    space(8);
    documents_rows(ctx, v);
    space(8);
    reading_rows(ctx, v, actions);
    space(8);
    heading(ctx, i18n::tr("Identity"));
    row_label(ctx, "Name on new comments");
    ImGui::SetNextItemWidth(220);
    char author[801] = {};
    std::copy_n(v.author.data(), std::min(v.author.size(), sizeof author - 1), author);
    if (ImGui::InputText("##author", author, sizeof author)) v.author = std::string(first_chars(author, 200));
    report_text_field(ctx, ImGui::GetItemID(), true, v.author, "", false);
    space(8);
    heading(ctx, i18n::tr("Fill & Sign"));
    checkbox(ctx, "Flatten Fill & Sign when saving", v.flatten_fill_sign);
    hint(ctx, i18n::tr("Text, marks and signatures become part of the page. Other comments stay editable."));
    space(8);
    date_rows(ctx, in, actions);
    space(8);
    javascript_section(ctx, v);
    space(10);
    actions.ok = dialog_button_row(ctx, "OK").has_value();
    return actions;
}

PreferencesFrame show_preferences_card(Context& ctx, PreferencesInput& in) {
    PreferencesFrame frame;
    const ModalResponse response = show_themed_modal(ctx, "dialog", [&](WidgetId) {
        const DialogStyle style = apply_dialog_style(ctx);
        const float height = std::max(200.0f, ImGui::GetMainViewport()->WorkSize.y - 160);
        ImGui::BeginChild("preferences-body", ImVec2(600, height));
        frame.actions = preferences_dialog(ctx, in);
        ImGui::EndChild();
    });
    store_card_rect(ctx, response);
    frame.dismissed = prompt_dismissed(ctx, response, "dialog");
    frame.values = in.values;
    return frame;
}

}  // namespace zantorel::gui::preferences
