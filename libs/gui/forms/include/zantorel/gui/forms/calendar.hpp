// The month calendar of date fields (its day numbers are the COS layer's
// `days_from_civil`, 64-bit and proleptic Gregorian): the grid of a month (Sunday first), stepping months within the year range, the month
// a field editor shows, and the texts of the calendar.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zantorel/engine/engine.hpp"
#include "zantorel/gui/edits/typed_input.hpp"

namespace zantorel::gui::forms_ui {

using YearMonth = edits::FieldEditor::Month;

// 0 for Sunday to 6 for Saturday.
unsigned weekday_of_first(YearMonth month);
unsigned days_in_month(YearMonth month);

struct MonthGrid {
    unsigned leading = 0;  // empty cells before the 1st
    unsigned days = 0;
    unsigned rows = 0;
    friend bool operator==(const MonthGrid&, const MonthGrid&) = default;
};
MonthGrid month_grid(YearMonth month);

// The month before and after; none past the ends of the 32-bit year range.
std::optional<YearMonth> previous_month(YearMonth month);
std::optional<YearMonth> next_month(YearMonth month);

// The month to show: the one the editor remembers, else the month of the editor's text
// read with the picture, else today's.
YearMonth month_to_show(const edits::FieldEditor& editor, std::string_view picture, const engine::Today& today);
// The editor's text read with the picture, when it names a date.
std::optional<engine::Today> typed_date(const edits::FieldEditor& editor, std::string_view picture);

// "January" .. "December".
std::string_view month_name(unsigned month);
// "{month} {y}", the month name translated.
std::string month_title(YearMonth month);
// "{month} {day}, {y}", the month name translated in the context "calendar date".
std::string day_tooltip(YearMonth month, unsigned day);
// The picked day written with the picture (at 00:00:00).
std::string picked_date_text(YearMonth month, unsigned day, std::string_view picture);

}  // namespace zantorel::gui::forms_ui
