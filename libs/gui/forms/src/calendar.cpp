#include "zantorel/gui/forms/calendar.hpp"

#include <array>
#include <limits>

#include "zantorel/cos/save.hpp"
#include "zantorel/forms/dates.hpp"
#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui::forms_ui {

namespace {

constexpr std::array<std::string_view, 12> kMonths{"January", "February", "March",     "April",   "May",      "June",
                                                   "July",    "August",   "September", "October", "November", "December"};

std::string year_text(std::int32_t year) { return std::to_string(year); }

}  // namespace

unsigned weekday_of_first(YearMonth month) {
    const std::int64_t w = (cos::days_from_civil(month.year, month.month, 1) + 4) % 7;
    return static_cast<unsigned>(w < 0 ? w + 7 : w);
}

unsigned days_in_month(YearMonth month) {
    const std::int64_t year = month.year;
    const std::int64_t next =
        month.month == 12 ? cos::days_from_civil(year + 1, 1, 1) : cos::days_from_civil(year, month.month + 1, 1);
    return static_cast<unsigned>(next - cos::days_from_civil(year, month.month, 1));
}

MonthGrid month_grid(YearMonth month) {
    MonthGrid grid{weekday_of_first(month), days_in_month(month), 0};
    grid.rows = (grid.leading + grid.days + 6) / 7;
    return grid;
}

std::optional<YearMonth> previous_month(YearMonth month) {
    if (month.month > 1) return YearMonth{month.year, month.month - 1};
    if (month.year == std::numeric_limits<std::int32_t>::min()) return std::nullopt;
    return YearMonth{month.year - 1, 12};
}

std::optional<YearMonth> next_month(YearMonth month) {
    if (month.month < 12) return YearMonth{month.year, month.month + 1};
    if (month.year == std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return YearMonth{month.year + 1, 1};
}

std::optional<engine::Today> typed_date(const edits::FieldEditor& editor, std::string_view picture) {
    const std::optional<::zantorel::forms::DateTimeValue> read = ::zantorel::forms::parse_date_text(editor.text, picture);
    if (!read) return std::nullopt;
    return engine::Today{read->year, read->month, read->day};
}

YearMonth month_to_show(const edits::FieldEditor& editor, std::string_view picture, const engine::Today& today) {
    if (editor.month_shown) return *editor.month_shown;
    if (const std::optional<engine::Today> typed = typed_date(editor, picture)) return {typed->year, typed->month};
    return {today.year, today.month};
}

std::string_view month_name(unsigned month) { return kMonths[(month >= 1 && month <= 12 ? month : 1) - 1]; }

std::string month_title(YearMonth month) {
    const std::string year = year_text(month.year);
    return i18n::fill_placeholders(i18n::tr("{month} {y}"), {{"month", i18n::tr(month_name(month.month))}, {"y", year}});
}

std::string day_tooltip(YearMonth month, unsigned day) {
    const std::string year = year_text(month.year);
    const std::string number = std::to_string(day);
    return i18n::fill_placeholders(
        i18n::tr("{month} {day}, {y}"),
        {{"month", i18n::tr_ctx("calendar date", month_name(month.month))}, {"day", number}, {"y", year}});
}

std::string picked_date_text(YearMonth month, unsigned day, std::string_view picture) {
    return ::zantorel::forms::format_date_value({month.year, month.month, day, 0, 0, 0}, picture);
}

}  // namespace zantorel::gui::forms_ui
