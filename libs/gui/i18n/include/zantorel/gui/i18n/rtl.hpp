// Right-to-left display order. The interface draws every text from left to right,
// so texts holding letters of right-to-left scripts are rearranged first: the
// Unicode Bidirectional Algorithm gives the runs of a line in visual order, each
// right-to-left run is written backwards (brackets mirrored, direction marks left
// out), and then every run of right-to-left letters is put back into typing order.
//
// The drawing has two limits nothing here lifts: no glyph above U+FFFF is drawn, and
// Arabic letters are not shaped, so they show in their isolated forms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zantorel::gui::i18n {

// U+0590-U+08FF, U+FB1D-U+FDFF, U+FE70-U+FEFC, U+10800-U+10FFF, U+1E800-U+1EFFF.
bool is_rtl_letter(char32_t c) noexcept;
// Whether the text holds at least one right-to-left letter.
bool contains_rtl(std::string_view text) noexcept;

// Appends the characters of a right-to-left run in reverse order, leaving out the
// invisible direction marks and mirroring ( ) < > [ ] { } « ».
void append_rtl_run_reversed(std::string_view run, std::string& out);

// The bidirectional analysis of a text: its paragraphs with their levels.
class BidiText {
public:
    struct Paragraph {
        std::size_t start = 0;  // byte range, the paragraph separator included
        std::size_t end = 0;
        std::uint8_t level = 0;  // 0 left to right, 1 right to left
    };

    // Analyses the text. Without a level each paragraph takes the direction of its
    // first strong character (left to right when it has none); with one, every
    // paragraph has that level. Text that is not valid UTF-8 is analysed with each
    // faulty sequence read as U+FFFD.
    static BidiText analyse(std::string_view text, std::optional<std::uint8_t> paragraph_level = std::nullopt);

    BidiText(BidiText&&) noexcept;
    BidiText& operator=(BidiText&&) noexcept;
    ~BidiText();

    // The analysed text (the input, or its repaired copy).
    std::string_view text() const noexcept;
    std::size_t paragraph_count() const noexcept;
    Paragraph paragraph(std::size_t index) const noexcept;

    // The analysis itself, for the reordering functions of this library.
    struct Impl;
    const Impl& impl() const noexcept { return *impl_; }

private:
    explicit BidiText(std::unique_ptr<Impl> impl) noexcept;
    std::unique_ptr<Impl> impl_;
};

// What happens to the direction marks U+061C, U+200E, U+200F, U+202A-U+202E and
// U+2066-U+2069 in left-to-right runs; right-to-left runs always drop them.
enum class LtrRunMarks : std::uint8_t { Keep, Drop };

// The display order of one line: the byte range [start, end) of the analysed text,
// inside the given paragraph.
std::string reorder_line(const BidiText& bidi, std::size_t paragraph, std::size_t start, std::size_t end,
                         LtrRunMarks marks = LtrRunMarks::Keep);

// Appends a whole paragraph in display order, with the direction marks left out of
// every run.
void reorder_paragraph(std::string& out, const BidiText& bidi, std::size_t paragraph);

// The display order of a text whose paragraph directions come from the text itself;
// line ends are trimmed of white space and every paragraph break becomes a line feed.
// A text without right-to-left letters is returned as it is, without any work;
// otherwise the result is written into `storage` and views it.
std::string_view display_rtl(std::string_view text, std::string& storage);

// The display order of one catalogue translation of a right-to-left language:
// line by line in a right-to-left paragraph, keeping white space at each end of a
// line at that end, the colon of a short label ("R1 R2:") at its right end, and
// placeholders ("{name}") and key-symbol clusters ("⌘⇧S") as unchanged units.
std::string display_rtl_entry(std::string_view text);

}  // namespace zantorel::gui::i18n
