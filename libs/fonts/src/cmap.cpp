#include "zantorel/fonts/cmap.hpp"

#include <limits>

namespace zantorel::fonts {

using base::ByteView;

bool is_cmap_whitespace(std::uint8_t b) noexcept {
    return b == 0 || b == '\t' || b == '\n' || b == '\f' || b == '\r' || b == ' ';
}

bool is_cmap_delimiter(std::uint8_t b) noexcept {
    switch (b) {
        case '%': case '(': case ')': case '/': case '<': case '>': case '[': case ']': case '{': case '}':
            return true;
        default:
            return false;
    }
}

namespace {

bool is_regular(std::uint8_t b) { return !is_cmap_whitespace(b) && !is_cmap_delimiter(b); }

int hex_digit(std::uint8_t b) {
    if (b >= '0' && b <= '9') return b - '0';
    if (b >= 'A' && b <= 'F') return b - 'A' + 10;
    if (b >= 'a' && b <= 'f') return b - 'a' + 10;
    return -1;
}

CmapToken simple(CmapToken::Kind kind) {
    CmapToken t;
    t.kind = kind;
    return t;
}

CmapToken word(ByteView data, std::size_t start, std::size_t end) {
    CmapToken t;
    t.kind = CmapToken::Kind::Word;
    t.word = data.subspan(start, end - start);
    return t;
}

}  // namespace

CmapToken CmapLexer::next_token() {
    const std::size_t n = data_.size();
    while (pos_ < n) {
        std::uint8_t b = data_[pos_];
        if (is_cmap_whitespace(b)) {
            ++pos_;
        } else if (b == '%') {
            while (pos_ < n && data_[pos_] != '\n' && data_[pos_] != '\r') ++pos_;
        } else {
            break;
        }
    }
    if (pos_ >= n) return simple(CmapToken::Kind::End);

    const std::size_t start = pos_;
    const std::uint8_t b = data_[pos_];
    switch (b) {
        case '(': {
            std::size_t depth = 0;
            while (pos_ < n) {
                std::uint8_t c = data_[pos_++];
                if (c == '\\') {
                    if (pos_ < n) ++pos_;
                } else if (c == '(') {
                    ++depth;
                } else if (c == ')') {
                    if (--depth == 0) break;
                }
            }
            return word(data_, start, pos_);
        }
        case '/': {
            ++pos_;
            while (pos_ < n && is_regular(data_[pos_])) ++pos_;
            return word(data_, start, pos_);
        }
        case '<': {
            if (pos_ + 1 < n && data_[pos_ + 1] == '<') {
                pos_ += 2;
                return word(data_, start, pos_);
            }
            ++pos_;
            bool bad = false;
            base::ByteVec digits;
            while (pos_ < n && data_[pos_] != '>') {
                std::uint8_t c = data_[pos_++];
                if (is_cmap_whitespace(c)) continue;
                int v = hex_digit(c);
                if (v < 0)
                    bad = true;
                else if (!bad)
                    digits.push_back(std::uint8_t(v));
            }
            if (pos_ >= n) return simple(CmapToken::Kind::Invalid);
            ++pos_;  // '>'
            if (bad || digits.empty() || digits.size() % 2 != 0) return simple(CmapToken::Kind::Invalid);
            CmapToken t;
            t.kind = CmapToken::Kind::HexString;
            t.bytes.reserve(digits.size() / 2);
            for (std::size_t i = 0; i < digits.size(); i += 2) t.bytes.push_back(std::uint8_t(digits[i] << 4 | digits[i + 1]));
            return t;
        }
        case '>':
            pos_ += (pos_ + 1 < n && data_[pos_ + 1] == '>') ? 2 : 1;
            return word(data_, start, pos_);
        case '[':
            ++pos_;
            return simple(CmapToken::Kind::ArrayStart);
        case ']':
            ++pos_;
            return simple(CmapToken::Kind::ArrayEnd);
        default:
            break;
    }
    if (is_cmap_delimiter(b)) {
        ++pos_;
        return word(data_, start, pos_);
    }
    while (pos_ < n && is_regular(data_[pos_])) ++pos_;
    return word(data_, start, pos_);
}

namespace {

template <std::size_t N>
std::optional<std::array<CmapToken, N>> read_entry(CmapLexer& lexer, std::string_view end_keyword) {
    std::array<CmapToken, N> tokens;
    for (auto& t : tokens) {
        t = lexer.next_token();
        if (t.is(CmapToken::Kind::End) || t.is_word(end_keyword)) return std::nullopt;
    }
    return tokens;
}

}  // namespace

std::optional<std::array<CmapToken, 2>> read_cmap_pairs(CmapLexer& lexer, std::string_view end_keyword) {
    return read_entry<2>(lexer, end_keyword);
}

std::optional<std::array<CmapToken, 3>> read_cmap_triples(CmapLexer& lexer, std::string_view end_keyword) {
    return read_entry<3>(lexer, end_keyword);
}

std::uint32_t cmap_code_value(ByteView bytes) noexcept {
    std::uint32_t value = 0;
    for (auto b : bytes) value = (value << 8) | b;
    return value;
}

std::optional<std::uint32_t> token_to_u32(const CmapToken& token) {
    if (!token.is(CmapToken::Kind::Word)) return std::nullopt;
    ByteView w = token.word;
    if (!w.empty() && w[0] == '+') w = w.subspan(1);
    if (w.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (auto b : w) {
        if (b < '0' || b > '9') return std::nullopt;
        value = value * 10 + (b - '0');
        if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    }
    return std::uint32_t(value);
}

bool CodespaceRange::contains(ByteView bytes) const noexcept {
    if (bytes.size() != byte_count || low.size() != byte_count || high.size() != byte_count) return false;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] < low[i] || bytes[i] > high[i]) return false;
    return true;
}

std::uint32_t CidRange::cid_of(std::uint32_t code) const noexcept {
    std::uint64_t cid = std::uint64_t(first_cid) + (code - first_code);
    return cid > 4294967295u ? 4294967295u : std::uint32_t(cid);
}

EncodingCmap read_encoding_cmap(ByteView data) {
    EncodingCmap out;
    CmapLexer lexer(data);
    using K = CmapToken::Kind;
    while (true) {
        CmapToken t = lexer.next_token();
        if (t.is(K::End)) break;
        if (t.is_word("begincodespacerange")) {
            while (auto e = read_cmap_pairs(lexer, "endcodespacerange")) {
                auto& [low, high] = *e;
                if (low.is(K::HexString) && high.is(K::HexString) && low.bytes.size() == high.bytes.size() &&
                    out.codespace_ranges.size() < kMaxCmapRanges) {
                    std::uint64_t count = low.bytes.size();
                    out.codespace_ranges.push_back(CodespaceRange{std::move(low.bytes), count, std::move(high.bytes)});
                }
            }
        } else if (t.is_word("begincidchar")) {
            while (auto e = read_cmap_pairs(lexer, "endcidchar")) {
                auto& [code, cid] = *e;
                auto value = token_to_u32(cid);
                if (code.is(K::HexString) && value && out.cid_ranges.size() < kMaxCmapRanges) {
                    std::uint32_t c = cmap_code_value(code.bytes);
                    out.cid_ranges.push_back(CidRange{c, c, *value});
                }
            }
        } else if (t.is_word("begincidrange")) {
            while (auto e = read_cmap_triples(lexer, "endcidrange")) {
                auto& [low, high, cid] = *e;
                auto value = token_to_u32(cid);
                if (low.is(K::HexString) && high.is(K::HexString) && value &&
                    out.cid_ranges.size() < kMaxCmapRanges) {
                    out.cid_ranges.push_back(
                        CidRange{cmap_code_value(low.bytes), cmap_code_value(high.bytes), *value});
                }
            }
        }
    }
    return out;
}

void read_to_unicode_cmap(ByteView data, UnicodeMap& map) {
    CmapLexer lexer(data);
    using K = CmapToken::Kind;
    while (true) {
        CmapToken t = lexer.next_token();
        if (t.is(K::End)) return;
        if (t.is_word("beginbfchar")) {
            while (auto e = read_cmap_pairs(lexer, "endbfchar")) {
                auto& [src, dst] = *e;
                if (src.is(K::HexString) && dst.is(K::HexString) &&
                    !map.insert_single(cmap_code_value(src.bytes), utf16be_to_text(dst.bytes)))
                    return;
            }
        } else if (t.is_word("beginbfrange")) {
            while (auto e = read_cmap_triples(lexer, "endbfrange")) {
                auto& [low, high, dst] = *e;
                if (!low.is(K::HexString) || !high.is(K::HexString)) break;
                const std::uint32_t first = cmap_code_value(low.bytes);
                const std::uint32_t last = cmap_code_value(high.bytes);
                if (dst.is(K::HexString)) {
                    if (first > last || last - first >= 65536) continue;
                    bool ok = first == last ? map.insert_single(first, utf16be_to_text(dst.bytes))
                                            : map.push_run(bytes_to_utf16_units(dst.bytes), first, last);
                    if (!ok) return;
                } else if (dst.is(K::ArrayStart)) {
                    std::uint32_t code = first;
                    bool open = first <= last;
                    while (true) {
                        CmapToken item = lexer.next_token();
                        if (item.is(K::ArrayEnd) || item.is(K::End)) break;
                        if (!open) continue;
                        if (item.is(K::HexString) && !map.insert_single(code, utf16be_to_text(item.bytes))) return;
                        open = code < last;
                        ++code;
                    }
                }
            }
        }
    }
}

}  // namespace zantorel::fonts
