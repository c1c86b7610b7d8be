#include "tavrin/print/sheets/objects.hpp"

#include <algorithm>
#include <expected>
#include <limits>
#include <string_view>
#include <vector>

#include "zantorel/filters/filters.hpp"

namespace tavrin::print {

namespace filters = zantorel::filters;

namespace {

constexpr std::uint64_t kStreamLimit = 16'777'216;
constexpr std::string_view kEndstream = "endstream";

// Where the data of a stream starts: past one end of line after `stream`.
std::size_t data_start(base::ByteView source, std::size_t pos) {
    if (pos < source.size() && source[pos] == '\r') {
        ++pos;
        if (pos < source.size() && source[pos] == '\n') ++pos;
    } else if (pos < source.size() && source[pos] == '\n') {
        ++pos;
    }
    return pos;
}

// The data's length when a direct /Length leads to an `endstream` keyword.
std::optional<std::size_t> declared_length(const RawDictionary& dictionary, base::ByteView source,
                                           std::size_t start) {
    const RawObject* length_value = dictionary_get(dictionary, "Length");
    const auto length = length_value ? number_to_integer(*length_value) : std::nullopt;
    if (!length || *length < 0) return std::nullopt;
    const auto n = static_cast<std::uint64_t>(*length);
    if (n > std::numeric_limits<std::size_t>::max() - start || start + n > source.size()) return std::nullopt;
    ObjectParser after(source, start + n, 0, 0);
    if (!after.match_keyword(kEndstream)) return std::nullopt;
    return static_cast<std::size_t>(n);
}

// The data's length up to the first `endstream`, less the end of line before it.
std::optional<std::size_t> searched_length(base::ByteView source, std::size_t start) {
    const std::string_view rest = base::as_chars(source.subspan(std::min(start, source.size())));
    const std::size_t found = rest.find(kEndstream);
    if (found == std::string_view::npos) return std::nullopt;
    std::size_t end = found;
    if (end > 0 && rest[end - 1] == '\n') --end;
    if (end > 0 && rest[end - 1] == '\r') --end;
    return end;
}

// What stands under /Filter: a list of names, or nothing when the entry is unusable.
std::optional<std::vector<std::string_view>> filter_names(const RawDictionary& dictionary) {
    std::vector<std::string_view> names;
    const RawObject* filter = dictionary_get(dictionary, "Filter");
    if (!filter) return names;
    if (const RawName* name = filter->as_name()) {
        names.push_back(name->bytes);
        return names;
    }
    const RawArray* array = filter->as_array();
    if (!array) return std::nullopt;
    for (const RawObject& element : *array) {
        const RawName* name = element.as_name();
        if (!name) return std::nullopt;
        names.push_back(name->bytes);
    }
    return names;
}

const RawDictionary* decode_parameters(const RawDictionary& dictionary) {
    const RawObject* parms = dictionary_get(dictionary, "DecodeParms");
    if (!parms) return nullptr;
    if (const RawDictionary* d = parms->as_dictionary()) return d;
    if (const RawArray* array = parms->as_array(); array && !array->empty()) return array->front().as_dictionary();
    return nullptr;
}

// Whether the first two bytes make a zlib header: deflate with a window of at most
// 32 KiB and a valid check value.
bool looks_like_zlib(base::ByteView data) {
    return data.size() >= 2 && (data[0] & 0x8F) == 8 && (data[0] * 256 + data[1]) % 31 == 0;
}

enum class InflateStop : std::uint8_t { Limit, Failed };

// Inflates a zlib stream, else raw deflate data. What a damaged zlib stream gave
// before its fault is kept; a damaged raw stream gives nothing.
std::expected<base::ByteVec, InflateStop> inflate(base::ByteView stored, std::uint64_t limit) {
    auto out = filters::flate_decode(stored, limit);
    if (out) return std::move(*out);
    if (out.error().error.is_limit_exceeded()) return std::unexpected(InflateStop::Limit);
    if (looks_like_zlib(stored) && !out.error().partial.empty()) return std::move(out.error().partial);
    return std::unexpected(InflateStop::Failed);
}

// A parameter of the predictor: its integer value, or `fallback` when it is missing or not an integer.
std::int64_t parameter(const RawDictionary& parameters, std::string_view key, std::int64_t fallback) {
    const RawObject* value = dictionary_get(parameters, key);
    const auto n = value ? number_to_integer(*value) : std::nullopt;
    return n.value_or(fallback);
}

}  // namespace

std::optional<IndirectObject> read_indirect_object(base::ByteView source, std::uint64_t offset, ParseBudget& budget) {
    if (offset > source.size()) return std::nullopt;
    ObjectParser parser = budget.parser(source, static_cast<std::size_t>(offset));
    const auto number = parser.read_unsigned();
    if (!number || *number > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    if (!parser.read_unsigned() || !parser.match_keyword("obj")) return std::nullopt;
    auto value = parser.parse_object(0);
    if (!budget.charge(parser) || !value) return std::nullopt;

    IndirectObject object{static_cast<std::uint32_t>(*number), std::move(*value), std::nullopt};
    const RawDictionary* dictionary = object.value.as_dictionary();
    if (!dictionary || !parser.match_keyword("stream")) return object;
    const std::size_t start = data_start(source, parser.pos);
    auto length = declared_length(*dictionary, source, start);
    if (!length) length = searched_length(source, start);
    if (!length) return std::nullopt;
    object.stream = StreamExtent{start, *length};
    return object;
}

std::optional<base::ByteVec> decode_stream_data(const RawDictionary& dictionary, base::ByteView stored,
                                                ParseBudget& budget) {
    if (budget.exceeded) return std::nullopt;
    if (budget.decoded_bytes >= ParseBudget::kMaxDecodedBytes) {
        budget.exceeded = true;
        return std::nullopt;
    }
    const std::uint64_t limit = std::min(kStreamLimit, ParseBudget::kMaxDecodedBytes - budget.decoded_bytes);
    const auto names = filter_names(dictionary);
    if (!names || names->size() > 1) return std::nullopt;

    base::ByteVec decoded;
    if (names->empty()) {
        if (stored.size() > limit) {
            budget.exceeded = true;
            return std::nullopt;
        }
        decoded.assign(stored.begin(), stored.end());
    } else {
        if (names->front() != "FlateDecode" && names->front() != "Fl") return std::nullopt;
        auto inflated = inflate(stored, limit);
        if (!inflated) {
            if (inflated.error() == InflateStop::Limit) budget.exceeded = true;
            return std::nullopt;
        }
        auto unpredicted = apply_png_predictor(std::move(*inflated), decode_parameters(dictionary), limit);
        if (!unpredicted) return std::nullopt;
        decoded = std::move(*unpredicted);
    }

    if (budget.entries > ParseBudget::kMaxEntries || budget.objects > ParseBudget::kMaxObjects ||
        budget.bytes > ParseBudget::kMaxBytes ||
        decoded.size() > ParseBudget::kMaxDecodedBytes - budget.decoded_bytes) {
        budget.exceeded = true;
        return std::nullopt;
    }
    budget.decoded_bytes += decoded.size();
    return decoded;
}

std::optional<base::ByteVec> apply_png_predictor(base::ByteVec bytes, const RawDictionary* parameters,
                                                 std::uint64_t limit) {
    if (!parameters) return bytes;
    const RawObject* predictor_value = dictionary_get(*parameters, "Predictor");
    const auto predictor = predictor_value ? number_to_integer(*predictor_value) : std::nullopt;
    if (!predictor || *predictor == 1) return bytes;
    if (*predictor < 10) return std::nullopt;

    const std::int64_t colors = parameter(*parameters, "Colors", 1);
    const std::int64_t bits = parameter(*parameters, "BitsPerComponent", 8);
    const std::int64_t columns = parameter(*parameters, "Columns", 1);
    if (colors < 1 || colors > 32 || (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16) ||
        columns < 1 || columns > 1'048'576)
        return std::nullopt;
    const auto pixel_bits = static_cast<std::uint64_t>(colors * bits);
    const std::uint64_t row = (pixel_bits * static_cast<std::uint64_t>(columns) + 7) / 8;
    if (row > limit || bytes.size() % (row + 1) != 0) return std::nullopt;
    const std::uint64_t rows = bytes.size() / (row + 1);
    if (rows > limit / std::max<std::uint64_t>(row, 1)) return std::nullopt;

    filters::FilterSpec png;
    png.predictor = 10;  // every PNG predictor reads its filter type from each row
    png.colors = colors;
    png.bits_per_component = bits;
    png.columns = columns;
    auto out = filters::apply_predictor(png, std::move(bytes), "FlateDecode");
    if (!out) return std::nullopt;
    return std::move(*out);
}

}  // namespace tavrin::print
