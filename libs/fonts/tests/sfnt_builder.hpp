// Test helper: reads an sfnt font into its tables, lets a test replace, add or drop
// tables, and writes a font file again. Also builds name and cmap tables.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/base/util.hpp"

namespace zt_test {

using Bytes = std::vector<std::uint8_t>;

inline void put16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}
inline void put32(Bytes& b, std::uint32_t v) {
    put16(b, v >> 16);
    put16(b, v & 0xFFFF);
}
inline void set16(Bytes& b, std::size_t at, std::uint32_t v) {
    b.at(at) = static_cast<std::uint8_t>(v >> 8);
    b.at(at + 1) = static_cast<std::uint8_t>(v);
}

inline Bytes read_fixture(const std::string& name) {
    auto r = zantorel::base::read_file(std::string(ZT_TEST_DIR) + "/data/" + name);
    return r ? *r : Bytes{};
}

struct SfntFile {
    std::uint32_t version = 0x00010000;
    std::vector<std::pair<std::string, Bytes>> tables;

    static SfntFile parse(const Bytes& f) {
        SfntFile s;
        auto r16 = [&](std::size_t at) { return std::uint32_t(f.at(at) << 8 | f.at(at + 1)); };
        auto r32 = [&](std::size_t at) { return r16(at) << 16 | r16(at + 2); };
        s.version = r32(0);
        std::size_t n = r16(4);
        for (std::size_t i = 0; i < n; ++i) {
            std::size_t rec = 12 + 16 * i;
            std::string tag(f.begin() + rec, f.begin() + rec + 4);
            std::uint32_t off = r32(rec + 8), len = r32(rec + 12);
            s.tables.emplace_back(tag, Bytes(f.begin() + off, f.begin() + off + len));
        }
        return s;
    }
    Bytes* get(const std::string& tag) {
        for (auto& [t, b] : tables)
            if (t == tag) return &b;
        return nullptr;
    }
    void set(const std::string& tag, Bytes b) {
        if (auto* old = get(tag)) *old = std::move(b);
        else tables.emplace_back(tag, std::move(b));
    }
    void drop(const std::string& tag) {
        std::erase_if(tables, [&](auto& e) { return e.first == tag; });
    }
    Bytes build() const {
        Bytes out;
        put32(out, version);
        put16(out, static_cast<std::uint32_t>(tables.size()));
        put16(out, 0);
        put16(out, 0);
        put16(out, 0);
        std::size_t offset = 12 + 16 * tables.size();
        for (auto& [tag, b] : tables) {
            out.insert(out.end(), tag.begin(), tag.end());
            put32(out, 0);
            put32(out, static_cast<std::uint32_t>(offset));
            put32(out, static_cast<std::uint32_t>(b.size()));
            offset += (b.size() + 3) & ~std::size_t(3);
        }
        for (auto& [tag, b] : tables) {
            out.insert(out.end(), b.begin(), b.end());
            while (out.size() % 4) out.push_back(0);
        }
        return out;
    }
};

struct NameEntry {
    std::uint16_t id;
    std::string text;            // ASCII or UTF-8 of BMP characters
    std::uint16_t platform = 3;  // 3 Windows (UTF-16BE), 1 Macintosh (bytes)
    std::uint16_t language = 0x0409;
};

inline Bytes name_table(const std::vector<NameEntry>& entries) {
    Bytes storage;
    Bytes out;
    put16(out, 0);
    put16(out, static_cast<std::uint32_t>(entries.size()));
    put16(out, static_cast<std::uint32_t>(6 + 12 * entries.size()));
    for (auto& e : entries) {
        Bytes encoded;
        if (e.platform == 3) {
            for (std::size_t i = 0; i < e.text.size();) {
                unsigned char c = e.text[i];
                std::uint32_t cp = c;
                std::size_t len = 1;
                if (c >= 0xE0) cp = (c & 0x0F) << 12 | (e.text[i + 1] & 0x3F) << 6 | (e.text[i + 2] & 0x3F), len = 3;
                else if (c >= 0xC0) cp = (c & 0x1F) << 6 | (e.text[i + 1] & 0x3F), len = 2;
                put16(encoded, cp);
                i += len;
            }
        } else {
            encoded.assign(e.text.begin(), e.text.end());
        }
        put16(out, e.platform);
        put16(out, e.platform == 3 ? 1 : 0);
        put16(out, e.language);
        put16(out, e.id);
        put16(out, static_cast<std::uint32_t>(encoded.size()));
        put16(out, static_cast<std::uint32_t>(storage.size()));
        storage.insert(storage.end(), encoded.begin(), encoded.end());
    }
    out.insert(out.end(), storage.begin(), storage.end());
    return out;
}

// A cmap with one (3,10) format 12 subtable of the given groups (start, end, first glyph).
inline Bytes cmap12(const std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>>& groups) {
    Bytes out;
    put16(out, 0);
    put16(out, 1);
    put16(out, 3);
    put16(out, 10);
    put32(out, 12);
    put16(out, 12);
    put16(out, 0);
    put32(out, static_cast<std::uint32_t>(16 + 12 * groups.size()));
    put32(out, 0);
    put32(out, static_cast<std::uint32_t>(groups.size()));
    for (auto [s, e, g] : groups) {
        put32(out, s);
        put32(out, e);
        put32(out, g);
    }
    return out;
}

inline Bytes ascii(const std::string& s) { return Bytes(s.begin(), s.end()); }

}  // namespace zt_test
