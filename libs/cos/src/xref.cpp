// Cross-reference sections: classic tables (lenient about layout, strict about
// content) and cross-reference streams.
#include "zantorel/cos/xref.hpp"

#include <algorithm>
#include <charconv>

#include "zantorel/cos/parser.hpp"

namespace zantorel::cos {

namespace {

constexpr std::uint64_t kNumberSpace = 4294967296ULL;
constexpr std::uint64_t kMaxXrefStreamRows = 8388607ULL;

// Puts an entry into the section map: the first entry for a number stays, and a
// later one that differs makes the number an anomaly.
void put_entry(XrefIndex& section, std::vector<std::uint32_t>& anomalies, std::uint32_t number,
               const XrefEntry& entry) {
    // Sections mostly list numbers in ascending order: those go at the end unsearched.
    if (section.empty() || section.rbegin()->first < number) {
        section.emplace_hint(section.end(), number, entry);
        return;
    }
    auto [it, inserted] = section.try_emplace(number, entry);
    if (!inserted && !(it->second == entry)) anomalies.push_back(number);
}

// An unsigned decimal with an optional leading '+'.
template <class T>
std::optional<T> read_unsigned(std::string_view token) {
    if (!token.empty() && token.front() == '+') token.remove_prefix(1);
    if (token.empty()) return std::nullopt;
    T value{};
    auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (ec != std::errc() || ptr != token.data() + token.size()) return std::nullopt;
    return value;
}

CosResult<XrefSectionResult> read_table(Lexer& lex, XrefIndex& section, std::vector<std::uint32_t>& anomalies) {
    for (;;) {
        if (lex.eat_keyword("trailer")) {
            auto obj = parse_object(lex, 0);
            if (!obj) return std::unexpected(obj.error());
            if (const Dictionary* d = obj->as_dictionary()) return XrefSectionResult{*d, false};
            return std::unexpected(CosError::syntax("trailer is not a dictionary", lex.pos()));
        }
        auto first = parse_object(lex, 0);
        auto count = parse_object(lex, 0);
        if (!first || !count || first->kind() != ObjectKind::Integer || count->kind() != ObjectKind::Integer)
            return std::unexpected(CosError::syntax("bad xref subsection header", lex.pos()));
        const std::int64_t f = *first->as_integer();
        const std::int64_t c = *count->as_integer();
        if (c < 0 || c > kMaxXrefSubsectionEntries || f < 0 || std::uint64_t(f) > kMaxObjectNumber ||
            std::uint64_t(f) + std::uint64_t(c) > kNumberSpace)
            return std::unexpected(CosError::syntax("invalid xref object range", lex.pos()));
        for (std::int64_t i = 0; i < c; ++i) {
            lex.skip_whitespace_and_comments();
            const std::string_view t1 = lex.read_token();
            lex.skip_whitespace_and_comments();
            const std::string_view t2 = lex.read_token();
            lex.skip_whitespace_and_comments();
            const std::string_view t3 = lex.read_token();
            if (t3.size() != 1 || (t3[0] != 'n' && t3[0] != 'f'))
                return std::unexpected(CosError::syntax("bad xref entry", lex.pos()));
            const auto number = static_cast<std::uint32_t>(f + i);
            std::uint16_t generation = 0;
            if (auto g = read_unsigned<std::uint32_t>(t2)) generation = std::uint16_t(std::min<std::uint32_t>(*g, 65535));
            if (t3[0] == 'n') {
                auto offset = read_unsigned<std::uint64_t>(t1);
                if (!offset) return std::unexpected(CosError::syntax("bad xref entry", lex.pos()));
                if (*offset == 0) {
                    if (number != 0) anomalies.push_back(number);
                    continue;
                }
                put_entry(section, anomalies, number, XrefEntry::in_file(generation, *offset));
            } else {
                put_entry(section, anomalies, number, XrefEntry::free(generation));
            }
        }
    }
}

std::uint64_t read_field(const std::uint8_t* p, std::uint64_t width) {
    std::uint64_t v = 0;
    for (std::uint64_t i = 0; i < width; ++i) v = (v << 8) | p[i];
    return v;
}

CosResult<XrefSectionResult> read_stream(const Stream& stream, std::uint64_t decode_limit, std::uint64_t offset,
                                         XrefIndex& section, std::vector<std::uint32_t>& anomalies) {
    const Dictionary& dict = stream.dict;
    const Object* type = dict.get("Type");
    if (!type || type->as_name() != std::optional<std::string_view>("XRef"))
        return std::unexpected(CosError::syntax("stream at startxref is not /Type /XRef", offset));
    const Object* w_obj = dict.get("W");
    const Array* w_arr = w_obj ? w_obj->as_array() : nullptr;
    if (!w_arr || w_arr->size() < 3) return std::unexpected(CosError::syntax("xref stream /W invalid", offset));
    std::uint64_t w[3];
    for (int i = 0; i < 3; ++i) w[i] = std::uint64_t(std::clamp<std::int64_t>((*w_arr)[i].as_integer().value_or(0), 0, 8));
    const std::uint64_t row = w[0] + w[1] + w[2];
    if (row == 0) return std::unexpected(CosError::syntax("xref stream row width 0", offset));

    std::vector<std::int64_t> pairs;
    const Object* index_obj = dict.get("Index");
    if (const Array* idx = index_obj ? index_obj->as_array() : nullptr) {
        pairs = array_integers(*idx);
        if (pairs.size() % 2) pairs.pop_back();
    } else {
        const std::int64_t size = dict.get_integer("Size").value_or(0);
        pairs = {0, size > 0 ? size : 0};
    }

    auto data = stream.decoded_data_limited(std::min(decode_limit, row * kMaxXrefStreamRows));
    if (!data) return std::unexpected(data.error());
    const std::uint64_t rows = data->size() / row;
    std::uint64_t next_row = 0;
    for (std::size_t k = 0; k + 1 < pairs.size(); k += 2) {
        const std::int64_t first = pairs[k];
        const std::int64_t count = pairs[k + 1];
        if (first < 0 || std::uint64_t(first) > kMaxObjectNumber || count < 0 ||
            std::uint64_t(first) + std::uint64_t(count) > kNumberSpace)
            return std::unexpected(CosError::syntax("invalid xref object range", offset));
        for (std::int64_t i = 0; i < count && next_row < rows; ++i, ++next_row) {
            const std::uint8_t* p = data->data() + next_row * row;
            const std::uint64_t f1 = w[0] ? read_field(p, w[0]) : 1;
            const std::uint64_t f2 = w[1] ? read_field(p + w[0], w[1]) : 0;
            const std::uint64_t f3 = w[2] ? read_field(p + w[0] + w[1], w[2]) : 0;
            const auto number = static_cast<std::uint32_t>(first + i);
            switch (f1) {
                case 0:
                    put_entry(section, anomalies, number, XrefEntry::free(std::uint16_t(std::min<std::uint64_t>(f3, 65535))));
                    break;
                case 1:
                    if (f2 == 0) {
                        if (number != 0) anomalies.push_back(number);
                        break;
                    }
                    put_entry(section, anomalies, number,
                              XrefEntry::in_file(std::uint16_t(std::min<std::uint64_t>(f3, 65535)), f2));
                    break;
                case 2:
                    put_entry(section, anomalies, number,
                              XrefEntry::in_stream(std::uint32_t(std::min<std::uint64_t>(f2, kMaxObjectNumber)),
                                                   std::uint32_t(std::min<std::uint64_t>(f3, kMaxObjectNumber))));
                    break;
                default: anomalies.push_back(number); break;
            }
        }
    }
    return XrefSectionResult{dict, true};
}

}  // namespace

CosResult<XrefSectionResult> parse_xref_section(base::ByteView file, std::uint64_t decode_limit,
                                                std::uint64_t offset, XrefIndex& section,
                                                std::vector<std::uint32_t>& anomalies) {
    const std::size_t start = std::size_t(std::min<std::uint64_t>(offset, file.size()));
    Lexer lex(file, start);
    if (lex.eat_keyword("xref")) return read_table(lex, section, anomalies);
    auto parsed = parse_indirect_object(file, start, nullptr, LengthResolver{});
    if (!parsed) return std::unexpected(parsed.error());
    const Stream* stream = parsed->object.as_stream();
    if (!stream) return std::unexpected(CosError::syntax("expected xref table or stream", offset));
    return read_stream(*stream, decode_limit, offset, section, anomalies);
}

CosResult<XrefSectionResult> parse_xref_section(const Document& document, std::uint64_t offset,
                                                XrefIndex& section, std::vector<std::uint32_t>& anomalies) {
    return parse_xref_section(document.file_bytes().view(), document.decode_limit(), offset, section, anomalies);
}

}  // namespace zantorel::cos
