#include "zantorel/gui/widgets/choice_box.hpp"

#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/widgets/button_rows.hpp"

namespace zantorel::gui {

std::span<const std::string_view> currency_symbols() {
    static constexpr std::string_view kSymbols[] = {"", "$", "\u20ac", "\u00a3", "\u00a5", "CHF "};
    return kSymbols;
}

std::string currency_shown(std::string_view currency) {
    return currency.empty() ? std::string(i18n::tr("None")) : std::string(currency);
}

void currency_choices(Context& ctx, std::string& currency) {
    const std::span<const std::string_view> symbols = currency_symbols();
    std::vector<std::string> entries;
    std::optional<std::size_t> current;
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        entries.push_back(currency_shown(symbols[i]));
        if (!current && symbols[i] == currency) current = i;
    }
    if (const std::optional<std::size_t> picked = text_combo(ctx, "fmt-cur", currency_shown(currency), entries, current, 70))
        currency = std::string(symbols[*picked]);
}

void ok_cancel_row(Context& ctx, bool& ok, bool& cancel) {
    static constexpr std::string_view kFurther[] = {"Cancel"};
    const std::optional<std::string_view> clicked = dialog_button_row(ctx, "OK", kFurther);
    if (clicked == "OK") ok = true;
    if (clicked == "Cancel") cancel = true;
}

}  // namespace zantorel::gui
