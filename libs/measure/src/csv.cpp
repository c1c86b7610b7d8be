// The CSV export of measurements.
#include "zantorel/measure/csv.hpp"

#include "zantorel/base/text.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/base/util.hpp"

namespace zantorel::measure {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// Whether a spreadsheet would read the field as a formula (or strip its start).
bool needs_formula_guard(std::string_view text) {
    if (!text.empty() && (text.front() == '\t' || text.front() == '\r')) return true;
    for (std::size_t i = 0; i < text.size();) {
        const base::Utf8Char ch = base::decode_utf8(text, i);
        if (!base::is_white_space(ch.c)) return ch.c == '=' || ch.c == '+' || ch.c == '-' || ch.c == '@';
        i += ch.length;
    }
    return false;
}

std::string one_based(std::size_t index) { return std::to_string(base::saturating_add(index, 1)); }

}  // namespace

std::string csv_field(std::string_view text) {
    std::string field = "\"";
    if (needs_formula_guard(text)) field += '\'';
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
