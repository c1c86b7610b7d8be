#include <algorithm>
#include <cmath>

#include "zantorel/engine/dates.hpp"
#include "zantorel/gui/i18n/language.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/preferences/preferences.hpp"

namespace zantorel::gui::preferences {

int automatic_percent(float display_scale, float system_text_scale) {
    const double display = std::isfinite(display_scale) && display_scale > 0 ? display_scale : 1.0;
    const bool text_ok = std::isfinite(system_text_scale) && system_text_scale >= 0.5 - 1e-7 &&
                         system_text_scale <= 3.0 + 1e-7;
    const double text = text_ok ? system_text_scale : 1.0;
    return static_cast<int>(std::clamp(std::round(display * text * 100.0), 0.0, 1000.0));
}

int stored_percent(float factor) {
    const double percent = std::isfinite(factor) ? std::round(static_cast<double>(factor) * 100.0) : 0.0;
    return static_cast<int>(std::clamp(percent, 0.0, 1000.0));
}

std::string interface_size_text(std::optional<float> ui_scale, int automatic) {
    if (ui_scale) return std::to_string(stored_percent(*ui_scale)) + "%";
    return i18n::fill_placeholders(i18n::tr("Auto ({percent}%)"), {{"percent", std::to_string(automatic)}});
}

std::string example_language(const engine::Engine& engine) {
    if (engine.date_language()) return *engine.date_language();
    return std::string(i18n::current_language().code());
}

std::string date_format_entry(const engine::Engine& engine, std::string_view format) {
    const auto today = engine::format_now(engine, format, example_language(engine));
    return std::string(format) + "   " + (today ? *today : std::string());
}

std::string date_format_button(const engine::Engine& engine) {
    const std::string current = engine::date_format_of(engine);
    if (std::ranges::find(kDateFormats, current) != kDateFormats.end()) return date_format_entry(engine, current);
    return std::string(i18n::tr("Custom"));
}

std::optional<std::string> missing_characters_warning(const engine::Engine& engine) {
    const auto today = engine::format_now(engine, std::nullopt, example_language(engine));
    if (!today) return std::nullopt;
    const std::string missing = engine::win_ansi_missing_chars(*today);
    if (missing.empty()) return std::nullopt;
    return i18n::fill_placeholders(i18n::tr("{chars} can't be written into the PDF yet: Fill & Sign text is Western "
                                            "European only. Pick a numeric format such as dd.mm.yyyy."),
                                   {{"chars", missing}});
}

std::string pattern_text(const engine::Engine& engine, const std::optional<std::string>& pending) {
    return pending ? *pending : engine::date_format_of(engine);
}

void settle_pending_pattern(std::optional<std::string>& pending, bool focused) {
    if (pending && !focused && engine::validate_date_format(*pending)) pending.reset();
}

std::string_view reading_mode_label(std::string_view mode) {
    if (mode == "black-on-white") return "Black on white";
    if (mode == "white-on-black") return "White on black";
    if (mode == "yellow-on-black") return "Yellow on black";
    if (mode == "green-on-black") return "Green on black";
    if (mode == "custom") return "Custom";
    return "Off";
}

render::ReadingColors reading_choice(std::string_view mode, const render::ReadingColors& current) {
    if (mode == "custom") {
        if (current.params) return current;
        return render::ReadingColors{render::ReadingParams{{0, 0, 0}, {255, 255, 255}, false, true}};
    }
    auto params = render::reading_params_from_mode(mode, std::nullopt, std::nullopt);
    return render::ReadingColors{params ? *params : std::nullopt};
}

}  // namespace zantorel::gui::preferences
