// The extracted text of one page: glyphs in reading order with their positions
// in page display space (the rotated visible box, origin top-left, y downward, points).
//
// A PageText is immutable once built; every query is read-only and allocates its
// own result, so one shared instance may be queried from many threads.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zantorel::render {

// x0, y0, x1, y1 in page display space.
using TextRect = std::array<float, 4>;

// The text of one glyph, UTF-8. Up to 15 bytes are held in the record itself
// (nearly every glyph is one character); a longer text is held out of line.
class GlyphText {
public:
    GlyphText() noexcept { bytes_[kTag] = 0; }
    GlyphText(std::string_view text) { assign(text); }
    GlyphText(const char* text) : GlyphText(std::string_view(text)) {}
    GlyphText(const std::string& text) : GlyphText(std::string_view(text)) {}
    GlyphText(const GlyphText& other) : GlyphText(other.view()) {}
    GlyphText(GlyphText&& other) noexcept : GlyphText() { swap(other); }
    ~GlyphText() { release(); }

    GlyphText& operator=(const GlyphText& other) {
        if (this != &other) *this = other.view();
        return *this;
    }
    GlyphText& operator=(GlyphText&& other) noexcept {
        GlyphText moved(std::move(other));
        swap(moved);
        return *this;
    }
    GlyphText& operator=(std::string_view text) {
        GlyphText copy(text);  // the text may lie in this one's own bytes
        swap(copy);
        return *this;
    }
    GlyphText& operator=(const char* text) { return *this = std::string_view(text); }
    GlyphText& operator=(const std::string& text) { return *this = std::string_view(text); }

    std::string_view view() const noexcept {
        if (on_heap()) {
            const char* block = heap_block();
            std::size_t size;
            std::memcpy(&size, block, sizeof size);
            return {block + sizeof size, size};
        }
        return {bytes_, static_cast<std::size_t>(bytes_[kTag])};
    }
    operator std::string_view() const noexcept { return view(); }
    std::string str() const { return std::string(view()); }

    const char* data() const noexcept { return view().data(); }
    std::size_t size() const noexcept { return view().size(); }
    bool empty() const noexcept { return view().empty(); }
    const char* begin() const noexcept { return data(); }
    const char* end() const noexcept { return data() + size(); }
    char operator[](std::size_t i) const noexcept { return view()[i]; }

    void swap(GlyphText& other) noexcept {
        char tmp[sizeof bytes_];
        std::memcpy(tmp, bytes_, sizeof bytes_);
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        std::memcpy(other.bytes_, tmp, sizeof bytes_);
    }

    friend bool operator==(const GlyphText& a, const GlyphText& b) noexcept { return a.view() == b.view(); }
    friend bool operator==(const GlyphText& a, std::string_view b) noexcept { return a.view() == b; }
    friend bool operator==(const GlyphText& a, const std::string& b) noexcept { return a.view() == b; }
    friend bool operator==(const GlyphText& a, const char* b) noexcept { return a.view() == b; }

private:
    static constexpr std::size_t kTag = 15;
    static constexpr std::size_t kInline = 15;
    static constexpr char kHeap = 16;

    bool on_heap() const noexcept { return bytes_[kTag] == kHeap; }
    const char* heap_block() const noexcept {
        const char* block;
        std::memcpy(&block, bytes_, sizeof block);
        return block;
    }
    void assign(std::string_view text) {
        if (text.size() <= kInline) {
            if (!text.empty()) std::memcpy(bytes_, text.data(), text.size());
            bytes_[kTag] = static_cast<char>(text.size());
            return;
        }
        // The block holds the size, then the bytes.
        const std::size_t size = text.size();
        char* block = new char[sizeof size + size];
        std::memcpy(block, &size, sizeof size);
        std::memcpy(block + sizeof size, text.data(), size);
        std::memcpy(bytes_, &block, sizeof block);
        bytes_[kTag] = kHeap;
    }
    void release() noexcept {
        if (on_heap()) delete[] heap_block();
    }

    alignas(8) char bytes_[16];
};

// The rectangle around a quad: its corners' least and greatest coordinates.
inline TextRect bounds_of_quad(const std::array<float, 8>& q) noexcept {
    TextRect r{q[0], q[1], q[0], q[1]};
    for (int i = 1; i < 4; ++i) {
        r[0] = std::min(r[0], q[2 * i]);
        r[1] = std::min(r[1], q[2 * i + 1]);
        r[2] = std::max(r[2], q[2 * i]);
        r[3] = std::max(r[3], q[2 * i + 1]);
    }
    return r;
}

// The upright quad of a rectangle (x0, y0, x1, y1; y downward), in TextGlyph's corner order.
inline std::array<float, 8> quad_of_box(const TextRect& b) noexcept {
    return {b[0], b[3], b[2], b[3], b[2], b[1], b[0], b[1]};
}

struct TextGlyph {
    GlyphText text;                   // may hold several characters or none
    std::array<float, 8> quad{};      // start-bottom, end-bottom, end-top, start-top
    float cos = 1.0f;
    float sin = 0.0f;

    // x0, y0, x1, y1: the bounds of the quad.
    TextRect box() const noexcept { return bounds_of_quad(quad); }
};

static_assert(sizeof(TextGlyph) == 56);

// Inclusive glyph range (first, last).
using GlyphSpan = std::pair<std::size_t, std::size_t>;
// Half-open glyph range [start, end).
using GlyphMatch = std::pair<std::size_t, std::size_t>;

struct PageText {
    std::vector<TextGlyph> glyphs;
    std::vector<std::uint32_t> lines;        // line number per glyph, never decreasing
    std::vector<std::uint8_t> space_before;  // a word break precedes the glyph

    // One rectangle per run of consecutive glyphs on one line within [start, end).
    std::vector<TextRect> range_rects(std::size_t start, std::size_t end) const;
    // The same over a list of indices; stops at the first index out of range.
    std::vector<TextRect> rects_for_glyphs(std::span<const std::size_t> indices) const;
    // The glyph nearest to a point (vertical distance weighs three times).
    std::optional<std::size_t> glyph_near(float x, float y) const;
    // The line and the word around a glyph, inclusive.
    std::optional<GlyphSpan> line_at(std::size_t index) const;
    std::optional<GlyphSpan> word_at(std::size_t index) const;
    // Text of [start, end) with spaces at word breaks and line feeds between lines.
    std::string text_between(std::size_t start, std::size_t end) const;
    std::string full_text() const;
    // Non-overlapping matches in reading order, at most `max_count`.
    std::vector<GlyphMatch> find(std::string_view query, bool case_sensitive, bool whole_words,
                                 std::size_t max_count) const;
    std::vector<GlyphMatch> find_all(std::string_view query, bool case_sensitive, bool whole_words) const;
    // Ascending indices of the glyphs whose box centre lies in the rectangle (corners in any order).
    std::vector<std::size_t> glyphs_in_rect(TextRect rect) const;
    // The selected glyphs as rows of tab-separated columns.
    std::string selection_text(std::span<const std::size_t> indices) const;
};

}  // namespace zantorel::render
