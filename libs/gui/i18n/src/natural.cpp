#include "zantorel/gui/i18n/natural.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace zantorel::gui::i18n {

namespace {

// A reader of Unicode scalar values with one character of lookahead.
class ScalarReader {
public:
    explicit ScalarReader(std::string_view text) : text_(text) {}

    bool done() const noexcept { return offset_ >= text_.size(); }

    UChar32 peek() const noexcept {
        std::int32_t at = static_cast<std::int32_t>(offset_);
        UChar32 c = 0;
        U8_NEXT_OR_FFFD(reinterpret_cast<const std::uint8_t*>(text_.data()), at,
                        static_cast<std::int32_t>(text_.size()), c);
        return c;
    }

    void advance() noexcept {
        std::int32_t at = static_cast<std::int32_t>(offset_);
        UChar32 c = 0;
        U8_NEXT_OR_FFFD(reinterpret_cast<const std::uint8_t*>(text_.data()), at,
                        static_cast<std::int32_t>(text_.size()), c);
        offset_ = static_cast<std::size_t>(at);
    }

    bool at_digit() const noexcept { return !done() && text_[offset_] >= '0' && text_[offset_] <= '9'; }

    // The run of ASCII digits starting here without its leading zeros; the reader moves past it.
    std::string_view take_number() noexcept {
        std::size_t end = offset_;
        while (end < text_.size() && text_[end] >= '0' && text_[end] <= '9') ++end;
        std::size_t first = offset_;
        while (first < end && text_[first] == '0') ++first;
        offset_ = end;
        return text_.substr(first, end - first);
    }

private:
    std::string_view text_;
    std::size_t offset_ = 0;
};

// The full lower-case form of one character (root locale): one to three code points.
struct LowerForm {
    std::array<UChar32, 4> points{};
    std::size_t size = 0;
};

LowerForm lower_form(UChar32 c) {
    std::array<UChar, 2> source{};
    std::int32_t source_length = 0;
    UBool error = false;
    U16_APPEND(source.data(), source_length, 2, c, error);
    std::array<UChar, 16> folded{};
    UErrorCode status = U_ZERO_ERROR;
    const std::int32_t length = u_strToLower(folded.data(), static_cast<std::int32_t>(folded.size()), source.data(),
                                             source_length, "", &status);
    LowerForm form;
    if (U_FAILURE(status) || error) {
        form.points[0] = c;
        form.size = 1;
        return form;
    }
    for (std::int32_t i = 0; i < length && form.size < form.points.size();) {
        UChar32 point = 0;
        U16_NEXT(folded.data(), i, length, point);
        form.points[form.size++] = point;
    }
    return form;
}

std::strong_ordering compare_numbers(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return a.size() <=> b.size();
    return a.compare(b) <=> 0;
}

std::strong_ordering compare_forms(const LowerForm& a, const LowerForm& b) {
    for (std::size_t i = 0; i < a.size && i < b.size; ++i)
        if (a.points[i] != b.points[i]) return a.points[i] <=> b.points[i];
    return a.size <=> b.size;
}

}  // namespace

std::strong_ordering compare_natural(std::string_view a, std::string_view b) {
    ScalarReader left(a);
    ScalarReader right(b);
    while (true) {
        if (left.done()) return right.done() ? std::strong_ordering::equal : std::strong_ordering::less;
        if (right.done()) return std::strong_ordering::greater;
        if (left.at_digit() && right.at_digit()) {
            const std::strong_ordering order = compare_numbers(left.take_number(), right.take_number());
            if (order != std::strong_ordering::equal) return order;
            continue;
        }
        const std::strong_ordering order = compare_forms(lower_form(left.peek()), lower_form(right.peek()));
        if (order != std::strong_ordering::equal) return order;
        left.advance();
        right.advance();
    }
}

}  // namespace zantorel::gui::i18n
