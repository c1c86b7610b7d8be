// links: zt_filters
// Decodes every FlateDecode stream of a PDF file (inflate plus predictor) and
// prints how long that took.
//
// The streams are found by a rough scan of the raw bytes, good enough for a
// benchmark only: each "stream" keyword ending a dictionary that names
// /FlateDecode (and no other filter), its data running to the next
// "endstream"; /Predictor, /Colors, /BitsPerComponent and /Columns are read
// from the dictionary text when they are direct numbers.
//
// usage: bench_inflate FILE.pdf [ROUNDS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/base/util.hpp"
#include "zantorel/filters/filters.hpp"

using namespace zantorel;

namespace {

struct Found {
    std::size_t start, end;
    filters::FilterSpec filter_step;
};

std::int64_t number_after(std::string_view dict, std::string_view key, std::int64_t fallback) {
    std::size_t at = dict.find(key);
    while (at != std::string_view::npos) {
        std::size_t p = at + key.size();
        // Skip keys that merely start with this one (e.g. /ColorsX).
        if (p < dict.size() && (std::isalnum(static_cast<unsigned char>(dict[p])))) {
            at = dict.find(key, p);
            continue;
        }
        while (p < dict.size() && std::isspace(static_cast<unsigned char>(dict[p]))) ++p;
        if (p < dict.size() && (std::isdigit(static_cast<unsigned char>(dict[p])) || dict[p] == '-'))
            return std::strtoll(std::string(dict.substr(p, 24)).c_str(), nullptr, 10);
        return fallback;
    }
    return fallback;
}

std::vector<Found> find_flate_streams(std::string_view file) {
    std::vector<Found> out;
    std::size_t pos = 0;
    for (;;) {
        std::size_t kw = file.find("stream", pos);
        if (kw == std::string_view::npos) break;
        pos = kw + 6;
        if (kw >= 3 && file.substr(kw - 3, 3) == "end") continue;
        std::size_t data = kw + 6;
        if (data < file.size() && file[data] == '\r') ++data;
        if (data >= file.size() || file[data] != '\n') continue;
        ++data;
        // The dictionary: back to the "obj" keyword that opened this object.
        std::size_t obj = file.rfind(" obj", kw);
        if (obj == std::string_view::npos || kw - obj > 4096) continue;
        std::string_view dict = file.substr(obj, kw - obj);
        std::size_t end = file.find("endstream", data);
        if (end == std::string_view::npos) break;
        pos = end + 9;
        if (dict.find("/FlateDecode") == std::string_view::npos) continue;
        if (dict.find("DCTDecode") != std::string_view::npos || dict.find("JPXDecode") != std::string_view::npos ||
            dict.find("ASCII") != std::string_view::npos || dict.find("LZWDecode") != std::string_view::npos ||
            dict.find("RunLength") != std::string_view::npos || dict.find("CCITT") != std::string_view::npos ||
            dict.find("JBIG2") != std::string_view::npos)
            continue;
        filters::FilterSpec filter_step{.kind = filters::FilterKind::Flate};
        filter_step.predictor = number_after(dict, "/Predictor", 1);
        filter_step.colors = number_after(dict, "/Colors", 1);
        filter_step.bits_per_component = number_after(dict, "/BitsPerComponent", 8);
        filter_step.columns = number_after(dict, "/Columns", 1);
        if (filter_step.predictor != 1 && filter_step.predictor != 2 && (filter_step.predictor < 10 || filter_step.predictor > 15))
            filter_step.predictor = 1;
        out.push_back({data, end, filter_step});
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE.pdf [ROUNDS]\n", argv[0]);
        return 2;
    }
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    auto t0 = std::chrono::steady_clock::now();
    auto bytes = base::read_file(argv[1]);
    if (!bytes) {
        std::fprintf(stderr, "%s\n", bytes.error().c_str());
        return 1;
    }
    const std::string_view file = base::as_chars(*bytes);
    const std::vector<Found> streams = find_flate_streams(file);
    auto t1 = std::chrono::steady_clock::now();

    std::uint64_t raw = 0, decoded = 0, failed = 0;
    for (int r = 0; r < rounds; ++r) {
        for (const Found& s : streams) {
            const base::ByteView data = base::ByteView(*bytes).subspan(s.start, s.end - s.start);
            const filters::FilterSpec chain[] = {s.filter_step};
            auto out = filters::decode_filters(chain, data, 1u << 30);
            if (r == 0) {
                raw += data.size();
                if (out)
                    decoded += out->size();
                else
                    ++failed;
            }
        }
    }
    auto t2 = std::chrono::steady_clock::now();
    auto ms = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
    std::printf("streams %zu, failed %llu, raw %llu bytes, decoded %llu bytes\n", streams.size(),
                static_cast<unsigned long long>(failed), static_cast<unsigned long long>(raw),
                static_cast<unsigned long long>(decoded));
    std::printf("read+scan %.1f ms, decode %.1f ms per round (%d rounds)\n", ms(t0, t1), ms(t1, t2) / rounds, rounds);
    return failed == streams.size() && !streams.empty() ? 1 : 0;
}
