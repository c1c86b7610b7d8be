#include "tavrin/print/sheets/syntax.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace tavrin::print {

namespace {

constexpr std::uint64_t kMax64 = std::numeric_limits<std::uint64_t>::max();

bool is_digit(std::uint8_t c) noexcept { return c >= '0' && c <= '9'; }

int hex_value(std::uint8_t c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The value of a run of decimal digits, when it fits 64 bits.
std::optional<std::uint64_t> decimal_value(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char ch : digits) {
        const auto c = static_cast<std::uint8_t>(ch);
        if (!is_digit(c)) return std::nullopt;
        const std::uint64_t digit = c - '0';
        if (value > (kMax64 - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

bool is_number_byte(std::uint8_t c) noexcept { return is_digit(c) || c == '+' || c == '-' || c == '.'; }

// The keys of a dictionary being parsed and where each stands, so that a repeated key
// replaces the earlier entry without a scan. Small dictionaries are searched directly.
class KeyPositions {
public:
    // The position of the key among `entries`, if it is there.
    std::optional<std::size_t> find(const std::vector<RawEntry>& entries, const std::vector<bool>& dead,
                                    std::string_view key) {
        if (entries.size() < kHashFrom) {
            for (std::size_t i = 0; i < entries.size(); ++i)
                if (!dead[i] && entries[i].first == key) return i;
            return std::nullopt;
        }
        if (map_.empty())
            for (std::size_t i = 0; i < entries.size(); ++i)
                if (!dead[i]) map_[entries[i].first] = i;
        auto it = map_.find(std::string(key));
        if (it == map_.end()) return std::nullopt;
        return it->second;
    }
    void added(const std::vector<RawEntry>& entries) {
        if (!map_.empty()) map_[entries.back().first] = entries.size() - 1;
    }

private:
    static constexpr std::size_t kHashFrom = 16;
    std::unordered_map<std::string, std::size_t> map_;
};

}  // namespace

const RawObject* dictionary_get(const RawDictionary& dictionary, std::string_view key) {
    for (const auto& [k, v] : dictionary.entries)
        if (k == key) return &v;
    return nullptr;
}

bool operator==(const RawDictionary& a, const RawDictionary& b) { return a.entries == b.entries; }
bool operator==(const RawObject& a, const RawObject& b) { return a.value() == b.value(); }

std::optional<std::int64_t> number_to_integer(const RawObject& value) {
    const RawNumber* n = value.as_number();
    if (!n) return std::nullopt;
    std::string_view text = n->text;
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const auto magnitude = decimal_value(text);
    if (!magnitude) return std::nullopt;
    constexpr std::uint64_t kMaxPositive = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (negative) {
        if (*magnitude > kMaxPositive + 1) return std::nullopt;
        if (*magnitude == kMaxPositive + 1) return std::numeric_limits<std::int64_t>::min();
        return -static_cast<std::int64_t>(*magnitude);
    }
    if (*magnitude > kMaxPositive) return std::nullopt;
    return static_cast<std::int64_t>(*magnitude);
}

std::optional<double> number_to_real(const RawObject& value) {
    const RawNumber* n = value.as_number();
    if (!n) return std::nullopt;
    std::string_view text = n->text;
    // Optional sign, digits with an optional point (at least one digit), optional exponent.
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < text.size() && is_digit(static_cast<std::uint8_t>(text[i]))) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && is_digit(static_cast<std::uint8_t>(text[i]))) ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t exponent_digits = 0;
        while (i < text.size() && is_digit(static_cast<std::uint8_t>(text[i]))) ++i, ++exponent_digits;
        if (exponent_digits == 0) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    if (text.front() == '+') text.remove_prefix(1);  // from_chars takes no plus sign
    double result = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), result);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(result)) return std::nullopt;
    return result;
}

// --- ObjectParser ----------------------------------------------------------------

void ObjectParser::skip_blanks_and_comments() {
    while (pos < data.size()) {
        const std::uint8_t c = data[pos];
        if (is_blank(c)) {
            ++pos;
        } else if (c == '%') {
            while (pos < data.size() && data[pos] != '\n' && data[pos] != '\r') ++pos;
        } else {
            return;
        }
    }
}

std::string_view ObjectParser::read_token() {
    const std::size_t start = std::min(pos, data.size());
    std::size_t end = start;
    while (end < data.size() && is_regular(data[end])) ++end;
    if (end != start) pos = end;
    return base::as_chars(data.subspan(start, end - start));
}

bool ObjectParser::match_keyword(std::string_view keyword) {
    skip_blanks_and_comments();
    if (at_end() || data.size() - pos < keyword.size()) return false;
    if (base::as_chars(data.subspan(pos, keyword.size())) != keyword) return false;
    const std::size_t after = pos + keyword.size();
    if (after < data.size() && is_regular(data[after])) return false;
    pos = after;
    return true;
}

std::optional<std::uint64_t> ObjectParser::read_unsigned() {
    skip_blanks_and_comments();
    const std::size_t start = pos;
    const auto value = decimal_value(read_token());
    if (!value) pos = start;
    return value;
}

bool ObjectParser::charge_bytes(std::uint64_t count) {
    if (bytes > kMax64 - count) return false;
    bytes += count;
    if (bytes > bytes_limit) {
        exceeded = true;
        return false;
    }
    return true;
}

std::optional<std::string> ObjectParser::take_bytes(std::size_t start, std::size_t end) {
    if (start > end || end > data.size()) return std::nullopt;
    if (!charge_bytes(end - start)) return std::nullopt;
    return std::string(base::as_chars(data.subspan(start, end - start)));
}

std::optional<std::string> ObjectParser::read_name() {
    const std::string_view token = read_token();
    if (!charge_bytes(token.size())) return std::nullopt;
    std::string out;
    out.reserve(token.size());
    for (std::size_t i = 0; i < token.size(); ++i) {
        if (token[i] == '#' && i + 2 < token.size()) {
            const int hi = hex_value(static_cast<std::uint8_t>(token[i + 1]));
            const int lo = hex_value(static_cast<std::uint8_t>(token[i + 2]));
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(token[i]);
    }
    return out;
}

std::optional<std::string> ObjectParser::read_literal_string() {
    const std::size_t start = pos;
    std::size_t depth = 0;
    for (std::size_t i = start; i < data.size(); ++i) {
        const std::uint8_t c = data[i];
        if (c == '\\') {
            ++i;  // the escaped byte, whatever it is
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (depth <= 1) {
                auto token = take_bytes(start, i + 1);
                if (token) pos = i + 1;
                return token;
            }
            --depth;
        }
    }
    return std::nullopt;
}

std::optional<std::string> ObjectParser::read_hex_string() {
    if (at_end()) return std::nullopt;
    const auto rest = base::as_chars(data.subspan(pos));
    const std::size_t close = rest.find('>');
    if (close == std::string_view::npos) return std::nullopt;
    auto token = take_bytes(pos, pos + close + 1);
    if (token) pos += close + 1;
    return token;
}

std::optional<RawObject> ObjectParser::parse_number() {
    const std::string_view token = read_token();
    if (!std::all_of(token.begin(), token.end(), [](char c) { return is_number_byte(static_cast<std::uint8_t>(c)); }) ||
        std::none_of(token.begin(), token.end(), [](char c) { return is_digit(static_cast<std::uint8_t>(c)); }))
        return std::nullopt;
    if (std::all_of(token.begin(), token.end(), [](char c) { return is_digit(static_cast<std::uint8_t>(c)); })) {
        const std::size_t after = pos;
        const auto number = decimal_value(token);
        if (number && *number <= std::numeric_limits<std::uint32_t>::max()) {
            const auto generation = read_unsigned();
            if (generation && *generation < 65536 && match_keyword("R"))
                return RawObject::reference(static_cast<std::uint32_t>(*number),
                                            static_cast<std::uint16_t>(*generation));
        }
        pos = after;
    }
    if (!charge_bytes(token.size())) return std::nullopt;
    return RawObject::number(std::string(token));
}

std::optional<RawObject> ObjectParser::parse_array(unsigned depth) {
    ++pos;  // [
    RawArray elements;
    for (;;) {
        skip_blanks_and_comments();
        if (at_end()) return std::nullopt;
        if (data[pos] == ']') {
            ++pos;
            return RawObject::array(std::move(elements));
        }
        auto element = parse_object(depth + 1);
        if (!element) return std::nullopt;
        elements.push_back(std::move(*element));
    }
}

std::optional<RawObject> ObjectParser::parse_object(unsigned depth) {
    if (objects == kMax64) return std::nullopt;
    const std::uint64_t before = objects++;
    if (before >= objects_limit) {
        exceeded = true;
        return std::nullopt;
    }
    if (depth > kMaxNesting) return std::nullopt;
    skip_blanks_and_comments();
    if (at_end()) return std::nullopt;
    const std::uint8_t c = data[pos];
    if (c == '(') {
        auto token = read_literal_string();
        if (!token) return std::nullopt;
        return RawObject::string(std::move(*token));
    }
    if (is_number_byte(c)) return parse_number();
    if (c == '/') {
        ++pos;
        auto name = read_name();
        if (!name) return std::nullopt;
        return RawObject::name(std::move(*name));
    }
    if (c == '<') {
        if (pos + 1 < data.size() && data[pos + 1] == '<') {
            pos += 2;
            auto dictionary = parse_dictionary(depth);
            if (!dictionary) return std::nullopt;
            return RawObject::dictionary(std::move(*dictionary));
        }
        auto token = read_hex_string();
        if (!token) return std::nullopt;
        return RawObject::string(std::move(*token));
    }
    if (c == '[') return parse_array(depth);
    const std::string_view token = read_token();
    if (token == "true") return RawObject::boolean(true);
    if (token == "false") return RawObject::boolean(false);
    if (token == "null") return RawObject::null();
    return std::nullopt;
}

std::optional<RawDictionary> ObjectParser::parse_dictionary(unsigned depth) {
    std::vector<RawEntry> entries;
    std::vector<bool> dead;
    std::size_t dead_count = 0;
    KeyPositions keys;
    for (;;) {
        skip_blanks_and_comments();
        if (at_end()) return std::nullopt;
        if (data[pos] == '>' && pos + 1 < data.size() && data[pos + 1] == '>') {
            pos += 2;
            break;
        }
        if (data[pos] != '/') return std::nullopt;
        ++pos;
        auto key = read_name();
        if (!key) return std::nullopt;
        auto value = parse_object(depth + 1);
        if (!value) return std::nullopt;
        if (const auto earlier = keys.find(entries, dead, *key)) {
            dead[*earlier] = true;
            ++dead_count;
        }
        entries.emplace_back(std::move(*key), std::move(*value));
        dead.push_back(false);
        keys.added(entries);
    }
    RawDictionary out;
    if (dead_count == 0) {
        out.entries = std::move(entries);
        return out;
    }
    out.entries.reserve(entries.size() - dead_count);
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (!dead[i]) out.entries.push_back(std::move(entries[i]));
    return out;
}

// --- ParseBudget -------------------------------------------------------------------

ObjectParser ParseBudget::parser(base::ByteView data, std::size_t pos) const {
    const std::uint64_t objects_left = objects < kMaxObjects ? kMaxObjects - objects : 0;
    const std::uint64_t bytes_left = bytes < kMaxBytes ? kMaxBytes - bytes : 0;
    return ObjectParser(data, pos, std::min(kParseObjects, objects_left), std::min(kParseBytes, bytes_left));
}

bool ParseBudget::charge(const ObjectParser& parser) {
    if (parser.exceeded) {
        exceeded = true;
        return false;
    }
    if (exceeded) return false;
    if (entries > kMaxEntries || decoded_bytes > kMaxDecodedBytes) {
        exceeded = true;
        return false;
    }
    if (objects > kMax64 - parser.objects || objects + parser.objects > kMaxObjects || bytes > kMax64 - parser.bytes ||
        bytes + parser.bytes > kMaxBytes) {
        exceeded = true;
        return false;
    }
    objects += parser.objects;
    bytes += parser.bytes;
    return true;
}

}  // namespace tavrin::print
