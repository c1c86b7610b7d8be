#include "zantorel/fonts/bidi.hpp"

#include <unicode/ubidi.h>

#include <algorithm>
#include <string>

#include "zantorel/base/utf8.hpp"

namespace zantorel::fonts {

namespace {

struct UBiDiCloser {
    void operator()(UBiDi* bidi) const noexcept { ubidi_close(bidi); }
};
using UBiDiHandle = std::unique_ptr<UBiDi, UBiDiCloser>;

}  // namespace

bool is_rtl_letter(char32_t c) noexcept {
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFC) ||
           (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF);
}

char32_t mirrored_char(char32_t c) noexcept {
    switch (c) {
        case '(': return ')';
        case ')': return '(';
        case '<': return '>';
        case '>': return '<';
        case '[': return ']';
        case ']': return '[';
        case '{': return '}';
        case '}': return '{';
        case 0xAB: return 0xBB;
        case 0xBB: return 0xAB;
        default: return c;
    }
}

// ICU works on UTF-16, so the text is kept beside its UTF-16 form and the byte
// offset of every UTF-16 unit.
struct BidiText::Impl {
    std::string text;
    std::u16string utf16;
    std::vector<std::size_t> byte_at;  // per UTF-16 unit, plus the end
    UBiDiHandle paragraphs;
    std::vector<Paragraph> paragraph_list;

    std::int32_t unit_at(std::size_t byte) const {
        auto it = std::lower_bound(byte_at.begin(), byte_at.end(), byte);
        return static_cast<std::int32_t>(it - byte_at.begin());
    }
};

BidiText::BidiText(std::unique_ptr<Impl> impl) noexcept : impl_(std::move(impl)) {}
BidiText::BidiText(BidiText&&) noexcept = default;
BidiText& BidiText::operator=(BidiText&&) noexcept = default;
BidiText::~BidiText() = default;

std::string_view BidiText::text() const noexcept { return impl_->text; }
std::size_t BidiText::paragraph_count() const noexcept { return impl_->paragraph_list.size(); }
BidiText::Paragraph BidiText::paragraph(std::size_t index) const noexcept { return impl_->paragraph_list[index]; }

BidiText BidiText::analyse(std::string_view text, std::optional<std::uint8_t> paragraph_level) {
    auto impl = std::make_unique<Impl>();
    impl->text = base::is_valid_utf8(text) ? std::string(text) : base::utf8_lossy(text);
    const std::string_view analysed = impl->text;
    for (std::size_t i = 0; i < analysed.size();) {
        const base::Utf8Char ch = base::decode_utf8(analysed, i);
        const base::Utf16Units units = base::utf16_units(ch.c);
        for (std::uint8_t k = 0; k < units.count; ++k) {
            impl->utf16.push_back(units.unit[k]);
            impl->byte_at.push_back(i);
        }
        i += ch.length;
    }
    impl->byte_at.push_back(analysed.size());
    if (impl->utf16.empty()) return BidiText(std::move(impl));

    const auto length = static_cast<std::int32_t>(impl->utf16.size());
    UErrorCode status = U_ZERO_ERROR;
    impl->paragraphs.reset(ubidi_openSized(length, 0, &status));
    if (U_SUCCESS(status))
        ubidi_setPara(impl->paragraphs.get(), impl->utf16.data(), length,
                      paragraph_level ? UBiDiLevel(*paragraph_level & 1) : UBiDiLevel(UBIDI_DEFAULT_LTR), nullptr,
                      &status);
    if (U_FAILURE(status)) {
        // Without an analysis the text stays in its own order.
        impl->paragraphs.reset();
        impl->paragraph_list.push_back({0, analysed.size(), 0});
        return BidiText(std::move(impl));
    }
    const std::int32_t count = ubidi_countParagraphs(impl->paragraphs.get());
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t start = 0, limit = 0;
        UBiDiLevel level = 0;
        ubidi_getParagraphByIndex(impl->paragraphs.get(), i, &start, &limit, &level, &status);
        if (U_FAILURE(status)) break;
        impl->paragraph_list.push_back({impl->byte_at[std::size_t(start)], impl->byte_at[std::size_t(limit)],
                                        std::uint8_t(level & 1)});
    }
    return BidiText(std::move(impl));
}

std::vector<BidiText::Run> BidiText::visual_runs(std::size_t paragraph, std::size_t start, std::size_t end) const {
    if (paragraph >= paragraph_count()) return {};
    const Paragraph p = this->paragraph(paragraph);
    start = std::clamp(start, p.start, p.end);
    end = std::clamp(end, start, p.end);
    if (start == end) return {};
    const Impl& impl = *impl_;
    if (!impl.paragraphs) return {Run{start, end, false}};

    const std::int32_t first = impl.unit_at(start), limit = impl.unit_at(end);
    UErrorCode status = U_ZERO_ERROR;
    UBiDiHandle line(ubidi_openSized(limit - first, 0, &status));
    if (U_SUCCESS(status)) ubidi_setLine(impl.paragraphs.get(), first, limit, line.get(), &status);
    const std::int32_t count = U_SUCCESS(status) ? ubidi_countRuns(line.get(), &status) : 0;
    if (U_FAILURE(status)) return {Run{start, end, false}};

    std::vector<Run> runs;
    runs.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t run_start = 0, run_length = 0;
        const UBiDiDirection direction = ubidi_getVisualRun(line.get(), i, &run_start, &run_length);
        runs.push_back({impl.byte_at[std::size_t(first + run_start)],
                        impl.byte_at[std::size_t(first + run_start + run_length)], direction == UBIDI_RTL});
    }
    return runs;
}

}  // namespace zantorel::fonts
