#include "zantorel/fonts/type3_glyphs.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace zantorel::fonts {

namespace {

// How high a face's letters and figures stand over the baseline, in ems: the small
// letters without ascenders reach the x-height, the capitals and figures about the
// capital height, the small letters with ascenders a little above it. Faces differ by
// a few hundredths; other characters give no measure.
std::optional<double> usual_top_in_ems(char32_t c) {
    if (std::u32string_view(U"acemnorsuvwxz").find(c) != std::u32string_view::npos) return 0.45;
    if (std::u32string_view(U"bdhkl").find(c) != std::u32string_view::npos) return 0.7;
    if (c >= U'A' && c <= U'Z') return 0.69;
    if (c >= U'0' && c <= U'9') return 0.66;
    return std::nullopt;
}

}  // namespace

std::optional<std::array<double, 4>> declared_glyph_box(base::ByteView procedure) {
    std::vector<double> numbers;
    std::size_t p = 0;
    const auto white = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == 0; };
    while (p < procedure.size()) {
        const unsigned char c = procedure[p];
        if (white(c)) {
            ++p;
            continue;
        }
        if (c == '%') {
            while (p < procedure.size() && procedure[p] != '\n' && procedure[p] != '\r') ++p;
            continue;
        }
        std::size_t end = p;
        while (end < procedure.size() && !white(procedure[end]) && procedure[end] != '%') ++end;
        const std::string token(reinterpret_cast<const char*>(procedure.data() + p), end - p);
        p = end;
        char* stop = nullptr;
        const double value = std::strtod(token.c_str(), &stop);
        if (stop == token.c_str() + token.size() && std::isfinite(value)) {
            numbers.push_back(value);
            continue;
        }
        if (token != "d1" || numbers.size() < 6) return std::nullopt;
        const auto box = numbers.end() - 4;
        return std::array<double, 4>{box[0], box[1], box[2], box[3]};
    }
    return std::nullopt;
}

std::optional<double> measured_type3_em(std::span<const DeclaredGlyph> glyphs, double matrix_d) {
    std::vector<double> ems;
    for (const DeclaredGlyph& g : glyphs) {
        if (!(g.box[3] > g.box[1])) continue;
        const double top = std::max(std::fabs(g.box[1]), std::fabs(g.box[3])) * std::fabs(matrix_d);
        if (auto ems_high = usual_top_in_ems(g.character); ems_high && top > 0) ems.push_back(top / *ems_high);
    }
    if (ems.empty()) return std::nullopt;
    std::ranges::nth_element(ems, ems.begin() + std::ptrdiff_t(ems.size() / 2));
    const double em = ems[ems.size() / 2];
    constexpr double kNearOne = 2;
    if (!(em > kNearOne || em < 1 / kNearOne) || !std::isfinite(em)) return std::nullopt;
    return em;
}

}  // namespace zantorel::fonts
