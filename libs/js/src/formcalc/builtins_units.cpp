// The measurement built-ins: unittype names the unit of a measurement text such as
// "12.5 cm", unitvalue converts one to another unit.
#include <array>

#include "formcalc/builtins.hpp"
#include "formcalc/numbers.hpp"
#include "formcalc/try.hpp"
#include "zantorel/base/text.hpp"
#include "zantorel/base/utf8.hpp"

namespace zantorel::js {

namespace {

struct UnitNames {
    std::string_view unit;
    std::array<std::string_view, 3> names;  // empty names match nothing
};

// The first row whose names hold the unit text wins; other texts are inches.
constexpr std::array<UnitNames, 5> kUnits = {{
    {"in", {"in", "inch", "inches"}},
    {"mm", {"mm", "millimeter", "millimeters"}},
    {"cm", {"cm", "centimeter", "centimeters"}},
    {"pt", {"pt", "point", "points"}},
    {"pc", {"pc", "pica", ""}},
}};

struct UnitsPerInch {
    std::string_view unit;
    double per_inch;
};
constexpr std::array<UnitsPerInch, 4> kPerInch = {{{"mm", 25.4}, {"cm", 2.54}, {"pt", 72}, {"pc", 6}}};

bool number_char(char c) { return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; }

}  // namespace

std::string_view formcalc_unit_text(std::string_view measurement) {
    measurement = base::trim_white_space(measurement);
    std::size_t i = 0;
    while (i < measurement.size() && number_char(measurement[i])) ++i;
    return measurement.substr(i);
}

double formcalc_units_per_inch(std::string_view unit) {
    const std::string key = base::ascii_lower(base::trim_white_space(unit));
    for (const UnitsPerInch& row : kPerInch)
        if (row.unit == key) return row.per_inch;
    return 1;
}

ScriptResult<FormCalcValue> builtin_unittype(FormCalcContext& ctx, std::string_view, FormCalcArgs args) {
    FC_TRY(s, formcalc_arg_text(ctx, args, 0));
    const std::string key = base::ascii_lower(base::trim_white_space(formcalc_unit_text(s)));
    for (const UnitNames& row : kUnits) {
        for (const std::string_view name : row.names)
            if (!name.empty() && name == key) return FormCalcValue::of_text(std::string(row.unit));
    }
    return FormCalcValue::of_text("in");
}

ScriptResult<FormCalcValue> builtin_unitvalue(FormCalcContext& ctx, std::string_view, FormCalcArgs args) {
    FC_TRY(s, formcalc_arg_text(ctx, args, 0));
    std::string target;
    if (args.size() >= 2) {
        FC_TRY(given, formcalc_arg_text(ctx, args, 1));
        target = std::move(given);
    }
    const double value = parse_leading_number(s).value_or(0);
    const std::string_view source = formcalc_unit_text(s);
    const std::string_view to = base::trim_white_space(target).empty() ? source : std::string_view(target);
    return FormCalcValue::of_number(value / formcalc_units_per_inch(source) * formcalc_units_per_inch(to));
}

}  // namespace zantorel::js
