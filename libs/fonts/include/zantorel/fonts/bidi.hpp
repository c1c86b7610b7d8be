// The bidirectional core that text shaping, the interface's display order and the
// edit library share: which letters read right to left, the mirror image of a
// paired bracket, and the Unicode Bidirectional Algorithm's paragraphs and visual
// runs of a text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace zantorel::fonts {

// U+0590-U+08FF, U+FB1D-U+FDFF, U+FE70-U+FEFC, U+10800-U+10FFF, U+1E800-U+1EFFF.
bool is_rtl_letter(char32_t c) noexcept;

// The other half of a bracket pair for ( ) < > [ ] { } « »; every other character
// is its own mirror image.
char32_t mirrored_char(char32_t c) noexcept;

// The bidirectional analysis of a text: its paragraphs with their levels, and the
// visual runs of any line inside a paragraph.
class BidiText {
public:
    struct Paragraph {
        std::size_t start = 0;  // byte range, the paragraph separator included
        std::size_t end = 0;
        std::uint8_t level = 0;  // 0 left to right, 1 right to left
    };

    // A stretch of one direction; byte range of the analysed text.
    struct Run {
        std::size_t start = 0;
        std::size_t end = 0;
        bool right_to_left = false;  // an odd embedding level
        friend bool operator==(const Run&, const Run&) = default;
    };

    // Analyses the text. Without a level each paragraph takes the direction of its
    // first strong character outside isolates (left to right when it has none);
    // with one, every paragraph has that level. Text that is not valid UTF-8 is
    // analysed with each faulty sequence read as U+FFFD.
    static BidiText analyse(std::string_view text, std::optional<std::uint8_t> paragraph_level = std::nullopt);

    BidiText(BidiText&&) noexcept;
    BidiText& operator=(BidiText&&) noexcept;
    ~BidiText();

    // The analysed text (the input, or its repaired copy).
    std::string_view text() const noexcept;
    std::size_t paragraph_count() const noexcept;
    Paragraph paragraph(std::size_t index) const noexcept;

    // The runs of the byte range [start, end) of a paragraph, in visual order from
    // left to right. Without an analysis (ICU failed) the range stays in its own
    // order as one left-to-right run; an empty or out-of-range request gives no runs.
    std::vector<Run> visual_runs(std::size_t paragraph, std::size_t start, std::size_t end) const;

private:
    struct Impl;
    explicit BidiText(std::unique_ptr<Impl> impl) noexcept;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zantorel::fonts
