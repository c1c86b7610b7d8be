// ztmeasure csv IN.pdf
//   The document's measurements as the CSV export writes them, on standard output.
// ztmeasure add IN.pdf PAGE KIND X Y X Y ... --factor F --unit U [--precision P]
//          [--label TEXT] [--author TEXT] OUT.pdf
//   A measurement comment (KIND distance, perimeter or area) through the vertices, in
//   the page's user space, under the scale of F units of U per point; saved in full.
// ztmeasure viewport IN.pdf PAGE X0 Y0 X1 Y1 NAME --factor F --unit U [--precision P] OUT.pdf
//   A measuring viewport added to the page's VP; saved in full.
// ztmeasure snap IN.pdf PAGE [X Y TOLERANCE]
//   The page's snapping geometry in counts, or the snap of one point.
// Pages count from 1.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "args.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/save.hpp"
#include "zantorel/measure/annotations.hpp"
#include "zantorel/measure/csv.hpp"
#include "zantorel/measure/snap.hpp"
#include "zantorel/measure/viewports.hpp"

namespace {

namespace cos = zantorel::cos;
namespace measure = zantorel::measure;
using zantorel::geom::Point;

constexpr int kUsage = 2;
constexpr int kFailed = 3;

int usage() {
    std::fputs(
        "usage: ztmeasure csv IN.pdf\n"
        "       ztmeasure add IN.pdf PAGE distance|perimeter|area X Y X Y ... --factor F --unit U\n"
        "                 [--precision P] [--label TEXT] [--author TEXT] OUT.pdf\n"
        "       ztmeasure viewport IN.pdf PAGE X0 Y0 X1 Y1 NAME --factor F --unit U [--precision P] OUT.pdf\n"
        "       ztmeasure snap IN.pdf PAGE [X Y TOLERANCE]\n"
        "  pages count from 1; coordinates are in the page's user space\n",
        stderr);
    return kUsage;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "ztmeasure: %s\n", message.c_str());
    return kFailed;
}

using zantorel::tools::parse_position;

std::optional<double> parse_real(std::string_view text) { return zantorel::tools::parse_value<double>(text); }

std::expected<cos::Document, std::string> open_document(const std::string& path) {
    auto bytes = zantorel::base::read_file(path);
    if (!bytes) return std::unexpected(bytes.error());
    auto doc = cos::Document::open(zantorel::base::SharedBytes(std::move(*bytes)), std::nullopt);
    if (!doc) return std::unexpected(path + ": " + doc.error().message());
    return std::move(*doc);
}

int save(const cos::Document& doc, const std::string& out) {
    auto bytes = cos::write_full(doc, cos::SaveOptions{});
    if (!bytes) return fail(bytes.error().message());
    if (auto written = zantorel::base::write_file_atomic(out, *bytes); !written) return fail(written.error());
    return 0;
}

// The positional words and the --name value options of a command line.
struct Arguments {
    std::vector<std::string> words;
    std::optional<std::string> factor, unit, precision, label, author;
};

std::optional<Arguments> split_arguments(int argc, char** argv, int first) {
    Arguments a;
    for (int i = first; i < argc; ++i) {
        const std::string_view word = argv[i];
        std::optional<std::string>* option = word == "--factor"      ? &a.factor
                                             : word == "--unit"      ? &a.unit
                                             : word == "--precision" ? &a.precision
                                             : word == "--label"     ? &a.label
                                             : word == "--author"    ? &a.author
                                                                     : nullptr;
        if (!option) {
            a.words.emplace_back(word);
            continue;
        }
        if (i + 1 >= argc) return std::nullopt;
        *option = argv[++i];
    }
    return a;
}

std::optional<measure::MeasureResult<measure::MeasureScale>> scale_of(const Arguments& a) {
    if (!a.factor || !a.unit) return std::nullopt;
    const auto factor = parse_real(*a.factor);
    const auto precision =
        a.precision ? zantorel::tools::parse_value<std::uint8_t>(*a.precision) : std::optional<std::uint8_t>(2);
    if (!factor || !precision) return std::nullopt;
    return measure::scale_from_factor(*factor, *a.unit, *precision);
}

int run_csv(const std::string& path) {
    auto doc = open_document(path);
    if (!doc) return fail(doc.error());
    const measure::MeasurementList list = measure::list_measurements(*doc);
    const std::string csv = measure::measurements_csv(list.measurements);
    std::fwrite(csv.data(), 1, csv.size(), stdout);
    for (const measure::MeasurementFailure& f : list.failures)
        std::fprintf(stderr, "page %zu, annotation %zu: %s\n", f.page + 1, f.index, f.message.c_str());
    if (list.truncated) std::fputs("ztmeasure: the listing stopped at its limit\n", stderr);
    return 0;
}

std::optional<measure::MeasureKind> parse_kind(std::string_view text) {
    if (text == "distance") return measure::MeasureKind::Distance;
    if (text == "perimeter") return measure::MeasureKind::Perimeter;
    if (text == "area") return measure::MeasureKind::Area;
    return std::nullopt;
}

int run_add(const Arguments& a) {
    // IN PAGE KIND coordinates... OUT
    if (a.words.size() < 6 || a.words.size() % 2 != 0) return usage();
    const auto page = parse_position(a.words[1]);
    const auto kind = parse_kind(a.words[2]);
    const auto scale = scale_of(a);
    if (!page || !kind || !scale) return usage();
    if (!*scale) return fail(scale->error().message());
    measure::NewMeasurement request;
    request.page = *page;
    request.kind = *kind;
    request.scale = **scale;
    request.label = a.label.value_or("");
    request.author = a.author.value_or("");
    request.style.colour = {0, 0.47, 0.84};
    for (std::size_t i = 3; i + 1 < a.words.size() - 1; i += 2) {
        const auto x = parse_real(a.words[i]), y = parse_real(a.words[i + 1]);
        if (!x || !y) return usage();
        request.vertices.push_back({*x, *y});
    }
    auto doc = open_document(a.words[0]);
    if (!doc) return fail(doc.error());
    auto position = measure::create_measurement(*doc, request, zantorel::annot::CommentMeta{});
    if (!position) return fail(position.error().message());
    auto record = measure::measurement_annotation(*doc, *page, *position);
    if (record) std::printf("%s\n", measure::text_entry(record->second, "ZTMeasureValue").c_str());
    return save(*doc, a.words.back());
}

int run_viewport(const Arguments& a) {
    // IN PAGE X0 Y0 X1 Y1 NAME OUT
    if (a.words.size() != 8) return usage();
    const auto page = parse_position(a.words[1]);
    const auto x0 = parse_real(a.words[2]), y0 = parse_real(a.words[3]);
    const auto x1 = parse_real(a.words[4]), y1 = parse_real(a.words[5]);
    const auto scale = scale_of(a);
    if (!page || !x0 || !y0 || !x1 || !y1 || !scale) return usage();
    if (!*scale) return fail(scale->error().message());
    auto doc = open_document(a.words[0]);
    if (!doc) return fail(doc.error());
    const measure::NewViewport request{*page, {*x0, *y0, *x1, *y1}, a.words[6], **scale};
    if (auto added = measure::add_viewport(*doc, request); !added) return fail(added.error().message());
    return save(*doc, a.words.back());
}

int run_snap(const Arguments& a) {
    if (a.words.size() != 2 && a.words.size() != 5) return usage();
    const auto page = parse_position(a.words[1]);
    if (!page) return usage();
    std::optional<double> x, y, tolerance;
    if (a.words.size() == 5) {
        x = parse_real(a.words[2]), y = parse_real(a.words[3]), tolerance = parse_real(a.words[4]);
        if (!x || !y || !tolerance || *tolerance < 0) return usage();
    }
    auto doc = open_document(a.words[0]);
    if (!doc) return fail(doc.error());
    auto geometry = measure::page_snap_geometry(*doc, *page);
    if (!geometry) return fail(geometry.error().message());
    if (a.words.size() == 2) {
        std::printf("segments %zu\nvertices %zu\nmidpoints %zu\nunreadable streams %llu\ntruncated %s\n",
                    geometry->segments.size(), geometry->vertices.size(), geometry->midpoints.size(),
                    static_cast<unsigned long long>(geometry->unreadable_streams),
                    geometry->truncated ? "yes" : "no");
        return 0;
    }
    auto hit = geometry->snap({*x, *y}, *tolerance, measure::SnapOptions{});
    if (!hit) return fail(hit.error().message());
    if (!*hit) {
        std::puts("none");
        return 1;
    }
    std::printf("%s %.17g %.17g %.17g\n", std::string(measure::snap_kind_name((*hit)->kind)).c_str(), (*hit)->point.x,
                (*hit)->point.y, (*hit)->distance);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view command = argc > 1 ? argv[1] : "";
    if (argc == 3 && command == "csv") return run_csv(argv[2]);
    const auto arguments = split_arguments(argc, argv, 2);
    if (!arguments) return usage();
    if (command == "add") return run_add(*arguments);
    if (command == "viewport") return run_viewport(*arguments);
    if (command == "snap") return run_snap(*arguments);
    return usage();
}
