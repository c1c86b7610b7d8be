// The CSV export, byte for byte and as Python's csv module reads it.
#include <gtest/gtest.h>

#include "measure_fixture.hpp"
#include "zantorel/measure/csv.hpp"

namespace zantorel::measure {
namespace {

using namespace testing;

MeasurementRecord record(std::size_t page, std::size_t index, MeasureKind kind, double value, std::string unit,
                         std::string label, std::string author, std::string ratio) {
    MeasurementRecord r;
    r.page = page;
    r.index = index;
    r.measurement.kind = kind;
    r.measurement.value = value;
    r.measurement.unit = std::move(unit);
    r.label = std::move(label);
    r.author = std::move(author);
    r.scale.ratio = std::move(ratio);
    return r;
}

TEST(MeasurementCsv, HeaderRowsAndLineEnds) {
    EXPECT_EQ(measurements_csv({}), "Page,Index,Type,Value,Unit,Label,Author,Scale\r\n");
    const std::vector<MeasurementRecord> rows{
        record(0, 0, MeasureKind::Distance, 50, "mm", "Wall", "Ann", "1 pt = 0.5 mm"),
        record(2, 6, MeasureKind::Area, 12.345678, "mm^2", "", "", ""),
        record(SIZE_MAX, SIZE_MAX, MeasureKind::Perimeter, 0.1 + 0.2, "ft", "a\"b", "line\nfeed", "x"),
    };
    EXPECT_EQ(measurements_csv(rows),
              "Page,Index,Type,Value,Unit,Label,Author,Scale\r\n"
              "1,1,distance,50,\"mm\",\"Wall\",\"Ann\",\"1 pt = 0.5 mm\"\r\n"
              "3,7,area,12.345678,\"mm^2\",\"\",\"\",\"\"\r\n"
              "18446744073709551615,18446744073709551615,perimeter,0.30000000000000004,\"ft\",\"a\"\"b\","
              "\"line\nfeed\",\"x\"\r\n");
}

TEST(MeasurementCsv, FieldsThatLookLikeFormulasGetAnApostrophe) {
    struct Case {
        const char* text;
        const char* field;
    };
    const Case cases[] = {
        {"=SUM(A1)", "\"'=SUM(A1)\""}, {"  -5", "\"'  -5\""},   {"\tx", "\"'\tx\""},  {"\rx", "\"'\rx\""},
        {"+1", "\"'+1\""},             {"@home", "\"'@home\""},   {"\u3000=1", "\"'\u3000=1\""},
        {"a=b", "\"a=b\""},            {" ", "\" \""},            {"", "\"\""},         {"5-", "\"5-\""},
        {"\n=1", "\"'\n=1\""},  // white space first, then the sign
    };
    for (const Case& c : cases) EXPECT_EQ(csv_field(c.text), c.field) << c.text;
}

TEST(MeasurementCsv, PythonReadsItBack) {
    if (!have_tool("python3")) GTEST_SKIP() << "python3 missing";
    const std::vector<MeasurementRecord> rows{
        record(0, 0, MeasureKind::Distance, 50, "mm", "=SUM(A1)", "Ann, \"the\" reviewer", "1 pt = 0.5 mm"),
        record(1, 3, MeasureKind::Area, 645.16, "mm^2", "  -5", "\u00c5sa", ""),
        record(1, 4, MeasureKind::Perimeter, 0.1, "in", "\ttabbed", "two\nlines", "r"),
    };
    TempDir dir;
    const auto csv = dir.write("m.csv", measurements_csv(rows));
    const auto script = dir.write("read.py", R"(import csv, json, sys
raw = open(sys.argv[1], 'rb').read()
assert raw.count(b'\r\n') == 4 and not raw.replace(b'\r\n', b'').count(b'\r'), raw
print(json.dumps(list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8')))))
)");
    const auto r = run_command("python3 '" + script.string() + "' '" + csv.string() + "'");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output,
              "[[\"Page\", \"Index\", \"Type\", \"Value\", \"Unit\", \"Label\", \"Author\", \"Scale\"], "
              "[\"1\", \"1\", \"distance\", \"50\", \"mm\", \"'=SUM(A1)\", \"Ann, \\\"the\\\" reviewer\", "
              "\"1 pt = 0.5 mm\"], "
              "[\"2\", \"4\", \"area\", \"645.16\", \"mm^2\", \"'  -5\", \"\\u00c5sa\", \"\"], "
              "[\"2\", \"5\", \"perimeter\", \"0.1\", \"in\", \"'\\ttabbed\", \"two\\nlines\", \"r\"]]\n");
}

}  // namespace
}  // namespace zantorel::measure
