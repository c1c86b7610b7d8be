// links: zt_optimize zt_annot zt_cos
// Opens arbitrary bytes as a PDF and measures the images its pages draw, with a small
// step budget. Whatever the Forms do, the measurement ends within its budget or says
// it passed it, and every resolution it gives is a positive number.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "zantorel/annot/pages.hpp"
#include "zantorel/optimize/images.hpp"

using namespace zantorel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto doc = cos::Document::open(base::SharedBytes::copy_of(base::ByteView(data, size)), std::nullopt);
    if (!doc) return 0;
    auto pages = annot::annot_page_ids(*doc);
    if (!pages) return 0;
    optimize::MeasureLimits limits;
    limits.steps = 200'000;
    std::uint64_t asked = 0;
    limits.still_wanted = [&asked] { return ++asked < 1'000; };
    auto measured = optimize::measure_image_resolutions(*doc, *pages, limits);
    if (!measured) {
        if (measured.error().kind != optimize::OptimizeError::Kind::MeasureTooLong) {
            std::fprintf(stderr, "the measurement stopped for another reason: %s\n", measured.error().message().c_str());
            std::abort();
        }
        return 0;
    }
    const std::uint64_t allowed = limits.steps + pages->size() * optimize::kMeasureStepsPerPage;
    if (asked > allowed / optimize::kMeasureCheckInterval + 1) {
        std::fprintf(stderr, "asked %llu times within a budget of %llu steps\n", static_cast<unsigned long long>(asked),
                     static_cast<unsigned long long>(allowed));
        std::abort();
    }
    for (const auto& [id, ppi] : *measured)
        if (!(ppi > 0) || std::isnan(ppi)) {
            std::fprintf(stderr, "image %u measured %g ppi\n", id.number, ppi);
            std::abort();
        }
    return 0;
}
