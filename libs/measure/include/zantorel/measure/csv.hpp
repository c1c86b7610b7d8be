// The measurement export: UTF-8 CSV without byte order mark, every line ending in
// CR LF, the header "Page,Index,Type,Value,Unit,Label,Author,Scale" and one line per
// measurement. Text fields are always quoted, and one that a spreadsheet would take
// for a formula gets an apostrophe in front.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "zantorel/measure/annotations.hpp"

namespace zantorel::measure {

inline constexpr std::string_view kCsvHeader = "Page,Index,Type,Value,Unit,Label,Author,Scale";

std::string measurements_csv(std::span<const MeasurementRecord> records);
std::string csv_field(std::string_view text);

}  // namespace zantorel::measure
