#include "zantorel/preflight/icc.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

namespace zantorel::preflight {

namespace {

using Bytes = std::vector<std::uint8_t>;

struct ProfileTag {
    std::string_view signature;
    Bytes data;
};

void put_u32(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}
void put_u16(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}
void put_text(Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }
void put_zeros(Bytes& out, std::size_t n) { out.insert(out.end(), n, 0); }

// s15Fixed16Number: nearest integer to v * 65536, halves away from zero, saturated.
std::int32_t fixed(double v) {
    if (std::isnan(v)) return 0;
    const double scaled = std::round(v * 65536.0);
    if (scaled >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (scaled <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(scaled);
}

Bytes description_data() {
    constexpr std::string_view kText = "sRGB (Zantorel)";
    Bytes out;
    put_text(out, "desc");
    put_zeros(out, 4);
    put_u32(out, static_cast<std::uint32_t>(kText.size() + 1));
    put_text(out, kText);
    put_zeros(out, 1);
    put_zeros(out, 4 + 4 + 2 + 1 + 67);  // Unicode and ScriptCode descriptions left empty
    return out;
}

Bytes copyright_data() {
    Bytes out;
    put_text(out, "text");
    put_zeros(out, 4);
    put_text(out, "No copyright, use freely");
    put_zeros(out, 1);
    return out;
}

// The sRGB decoding function sampled at 1024 points.
Bytes tone_curve_data() {
    Bytes out;
    put_text(out, "curv");
    put_zeros(out, 4);
    put_u32(out, 1024);
    for (int i = 0; i < 1024; ++i) {
        const double v = i / 1023.0;
        const double linear = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        const double entry = std::clamp(std::round(linear * 65535.0), 0.0, 65535.0);
        put_u16(out, static_cast<std::uint16_t>(entry));
    }
    return out;
}

}  // namespace

Bytes xyz_tag_data(double x, double y, double z) {
    Bytes out;
    out.reserve(20);  // the type, four reserved bytes and three numbers
    put_text(out, "XYZ ");
    put_zeros(out, 4);
    for (double v : {x, y, z}) put_u32(out, static_cast<std::uint32_t>(fixed(v)));
    return out;
}

Bytes build_srgb_profile() {
    const ProfileTag tags[] = {
        {"desc", description_data()},
        {"cprt", copyright_data()},
        {"wtpt", xyz_tag_data(0.9642, 1.0, 0.8249)},
        {"rXYZ", xyz_tag_data(0.4361, 0.2225, 0.0139)},
        {"gXYZ", xyz_tag_data(0.3851, 0.7169, 0.0971)},
        {"bXYZ", xyz_tag_data(0.1431, 0.0606, 0.7141)},
        {"rTRC", tone_curve_data()},
    };
    Bytes table;
    Bytes data;
    put_u32(table, 9);
    std::uint32_t offset = 128 + 4 + 9 * 12;
    std::uint32_t curve_offset = 0, curve_size = 0;
    for (const ProfileTag& tag : tags) {
        const auto size = static_cast<std::uint32_t>(tag.data.size());
        put_text(table, tag.signature);
        put_u32(table, offset);
        put_u32(table, size);
        if (tag.signature == "rTRC") {
            curve_offset = offset;
            curve_size = size;
        }
        data.insert(data.end(), tag.data.begin(), tag.data.end());
        const std::size_t padding = (4 - size % 4) % 4;
        put_zeros(data, padding);
        offset += size + static_cast<std::uint32_t>(padding);
    }
    for (std::string_view signature : {"gTRC", "bTRC"}) {
        put_text(table, signature);
        put_u32(table, curve_offset);
        put_u32(table, curve_size);
    }

    Bytes out;
    put_u32(out, static_cast<std::uint32_t>(128 + table.size() + data.size()));
    put_zeros(out, 4);
    for (std::uint8_t b : {0x02, 0x10, 0x00, 0x00}) out.push_back(b);
    put_text(out, "mntr");
    put_text(out, "RGB ");
    put_text(out, "XYZ ");
    put_zeros(out, 12);
    put_text(out, "acsp");
    put_zeros(out, 4 + 4 + 4 + 4 + 8 + 4);  // platform, flags, maker, model, attributes, intent
    for (double v : {0.9642, 1.0, 0.8249}) put_u32(out, static_cast<std::uint32_t>(fixed(v)));
    put_zeros(out, 4);
    put_zeros(out, 128 - out.size());
    out.insert(out.end(), table.begin(), table.end());
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

}  // namespace zantorel::preflight
