#include "zantorel/gui/settings/measurement.hpp"

#include "zantorel/base/text.hpp"
#include "zantorel/base/utf8.hpp"

namespace zantorel::gui::settings {

namespace {

bool two_ascii_letters(std::string_view piece) {
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    return piece.size() == 2 && letter(piece[0]) && letter(piece[1]);
}

// The territory of a locale name such as "de_DE.UTF-8" or "sr_RS@latin", upper-cased.
std::optional<std::string> territory_of(std::string_view locale) {
    locale = locale.substr(0, locale.find_first_of(".@"));
    const std::vector<std::string_view> pieces = base::split_at_any(locale, "-_");
    std::optional<std::string> territory;
    for (std::size_t i = 1; i < pieces.size(); ++i)
        if (two_ascii_letters(pieces[i])) territory = std::string(pieces[i]);
    if (territory)
        for (char& c : *territory)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return territory;
}

}  // namespace

std::optional<Unit> system_measurement_unit(const i18n::EnvironmentLookup& environment) {
    for (std::string_view name : {"LC_ALL", "LC_MEASUREMENT", "LANG"}) {
        const std::optional<std::string> value = environment(name);
        if (!value || value->empty() || !base::is_valid_utf8(std::string_view(*value))) continue;
        const std::optional<std::string> territory = territory_of(*value);
        if (!territory) continue;
        return *territory == "US" || *territory == "LR" || *territory == "MM" ? Unit::Inches : Unit::Millimetres;
    }
    return std::nullopt;
}

Unit default_unit() {
    static const Unit unit = system_measurement_unit(i18n::process_environment).value_or(Unit::Inches);
    return unit;
}

}  // namespace zantorel::gui::settings
