// Cross-reference sections: classic tables (lenient about layout, strict about
// content) and cross-reference streams.
#include "zantorel/cos/xref.hpp"

#include <algorithm>
#include <charconv>

#include "zantorel/base/util.hpp"
#include "zantorel/cos/parser.hpp"

namespace zantorel::cos {

namespace {

constexpr std::uint64_t kNumberSpace = 4294967296ULL;
constexpr std::uint64_t kMaxXrefStreamRows = 8388607ULL;

// Collects a section's entries as they are read. The first entry for a number
// stays, and a later one that differs makes the number an anomaly, reported where
// it was read among the other anomalies. Sections mostly list numbers in ascending
// order: those are appended as they come; otherwise the entries are sorted and
// their duplicates found once, when the section ends.
class SectionEntries {
public:
    SectionEntries(XrefEntries& section, std::vector<std::uint32_t>& anomalies)
        : section_(section), anomalies_(anomalies) {}
    SectionEntries(const SectionEntries&) = delete;
    SectionEntries& operator=(const SectionEntries&) = delete;

    void put(std::uint32_t number, const XrefEntry& entry) {
        if (ascending_ && !section_.empty() && section_.back().first >= number) ascending_ = false;
        section_.emplace_back(number, entry);
    }

    // Room for `count` more entries.
    void reserve(std::size_t count) { section_.reserve(section_.size() + count); }

    void anomaly(std::uint32_t number) {
        if (ascending_) {
            anomalies_.push_back(number);
        } else {
            late_anomalies_.push_back({section_.size(), number});
        }
    }

    // Leaves the section ascending with one entry for each number.
    void finish() {
        if (ascending_) return;
        sort_and_drop_repeats();
    }

private:
    // An anomaly found after the entries left ascending order: `entries_before`
    // entries had been read when it was found.
    struct LateAnomaly {
        std::size_t entries_before = 0;
        std::uint32_t number = 0;
    };

    void sort_and_drop_repeats() {
        std::vector<std::size_t> order(section_.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::ranges::stable_sort(order, {}, [&](std::size_t i) { return section_[i].first; });
        // A repeated entry is an anomaly at the moment it was read: before the
        // anomalies found after it, after those found before it.
        std::vector<LateAnomaly> repeats;
        XrefEntries kept;
        kept.reserve(section_.size());
        for (const std::size_t i : order) {
            const auto& [number, entry] = section_[i];
            if (!kept.empty() && kept.back().first == number) {
                if (!(kept.back().second == entry)) repeats.push_back({i, number});
                continue;
            }
            kept.push_back(section_[i]);
        }
        std::ranges::sort(repeats, {}, &LateAnomaly::entries_before);
        auto repeat = repeats.begin();
        for (const LateAnomaly& late : late_anomalies_) {
            for (; repeat != repeats.end() && repeat->entries_before < late.entries_before; ++repeat)
                anomalies_.push_back(repeat->number);
            anomalies_.push_back(late.number);
        }
        for (; repeat != repeats.end(); ++repeat) anomalies_.push_back(repeat->number);
        section_ = std::move(kept);
        late_anomalies_.clear();
        ascending_ = true;
    }

    XrefEntries& section_;
    std::vector<std::uint32_t>& anomalies_;
    bool ascending_ = true;
    std::vector<LateAnomaly> late_anomalies_;
};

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

CosResult<XrefSectionResult> read_table(Lexer& lex, SectionEntries& section) {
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
                    if (number != 0) section.anomaly(number);
                    continue;
                }
                section.put(number, XrefEntry::in_file(generation, *offset));
            } else {
                section.put(number, XrefEntry::free(generation));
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
                                         SectionEntries& section) {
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
    std::uint64_t listed = 0;
    for (std::size_t k = 1; k < pairs.size(); k += 2)
        listed = base::saturating_add(listed, std::uint64_t(std::max<std::int64_t>(pairs[k], 0)));
    section.reserve(std::size_t(std::min(rows, listed)));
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
                    section.put(number, XrefEntry::free(std::uint16_t(std::min<std::uint64_t>(f3, 65535))));
                    break;
                case 1:
                    if (f2 == 0) {
                        if (number != 0) section.anomaly(number);
                        break;
                    }
                    section.put(number, XrefEntry::in_file(std::uint16_t(std::min<std::uint64_t>(f3, 65535)), f2));
                    break;
                case 2:
                    section.put(number, XrefEntry::in_stream(std::uint32_t(std::min<std::uint64_t>(f2, kMaxObjectNumber)),
                                                             std::uint32_t(std::min<std::uint64_t>(f3, kMaxObjectNumber))));
                    break;
                default: section.anomaly(number); break;
            }
        }
    }
    return XrefSectionResult{dict, true, listed > rows ? listed - rows : 0};
}

// The table or stream at `offset` (clamped to the file: `start`).
CosResult<XrefSectionResult> read_section(base::ByteView file, std::uint64_t decode_limit, std::uint64_t offset,
                                          std::size_t start, SectionEntries& section) {
    Lexer lex(file, start);
    if (lex.eat_keyword("xref")) return read_table(lex, section);
    auto parsed = parse_indirect_object(file, start, nullptr, LengthResolver{});
    if (!parsed) return std::unexpected(parsed.error());
    const Stream* stream = parsed->object.as_stream();
    if (!stream) return std::unexpected(CosError::syntax("expected xref table or stream", offset));
    return read_stream(*stream, decode_limit, offset, section);
}

}  // namespace

CosResult<XrefSectionResult> parse_xref_section(base::ByteView file, std::uint64_t decode_limit,
                                                std::uint64_t offset, XrefEntries& section,
                                                std::vector<std::uint32_t>& anomalies) {
    const std::size_t start = std::size_t(std::min<std::uint64_t>(offset, file.size()));
    SectionEntries entries(section, anomalies);
    auto read = read_section(file, decode_limit, offset, start, entries);
    entries.finish();
    return read;
}

CosResult<XrefSectionResult> parse_xref_section(const Document& document, std::uint64_t offset,
                                                XrefEntries& section, std::vector<std::uint32_t>& anomalies) {
    return parse_xref_section(document.file_bytes().view(), document.decode_limit(), offset, section, anomalies);
}

}  // namespace zantorel::cos
