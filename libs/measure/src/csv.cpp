// The CSV export of measurements.
#include "zantorel/measure/csv.hpp"

#include "zantorel/base/text.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/base/util.hpp"

namespace zantorel::measure {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

std::string one_based(std::size_t index) { return std::to_string(base::saturating_add(index, 1)); }

}  // namespace

std::string csv_field(std::string_view text) {
    std::string field = "\"";
    if (base::reads_as_spreadsheet_formula(text)) field += '\'';
    for (const char c : text) {
        if (c == '"') field += '"';
        field += c;
    }
    field += '"';
    return field;
}

std::string measurements_csv(std::span<const MeasurementRecord> records) {
    std::string csv(kCsvHeader);
    csv += kLineEnd;
    for (const MeasurementRecord& r : records) {
        csv += one_based(r.page) + ',' + one_based(r.index) + ',' + std::string(kind_name(r.measurement.kind)) + ',' +
               base::shortest_decimal(r.measurement.value) + ',' + csv_field(r.measurement.unit) + ',' +
               csv_field(r.label) + ',' + csv_field(r.author) + ',' + csv_field(r.scale.ratio);
        csv += kLineEnd;
    }
    return csv;
}

}  // namespace zantorel::measure
