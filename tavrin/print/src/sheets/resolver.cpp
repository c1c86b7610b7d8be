#include "tavrin/print/sheets/resolver.hpp"

#include <algorithm>
#include <limits>

#include "tavrin/print/sheets/objects.hpp"

namespace tavrin::print {

namespace {

// Reads the header of an object stream's decoded data: up to `count` pairs of object
// number and offset; a shorter header keeps the members it lists.
std::vector<std::pair<std::uint32_t, std::uint64_t>> object_stream_members(base::ByteView data, std::uint64_t count,
                                                                           std::uint64_t first) {
    std::vector<std::pair<std::uint32_t, std::uint64_t>> members;
    ObjectParser header(data, 0, ParseBudget::kParseObjects, ParseBudget::kParseBytes);
    for (std::uint64_t i = 0; i < count; ++i) {
        const auto number = header.read_unsigned();
        const auto offset = number ? header.read_unsigned() : std::nullopt;
        if (!offset || *offset > std::numeric_limits<std::uint64_t>::max() - first ||
            *number > std::numeric_limits<std::uint32_t>::max())
            break;
        members.emplace_back(static_cast<std::uint32_t>(*number), *offset + first);
    }
    return members;
}

std::optional<std::int64_t> integer_entry(const RawDictionary& dictionary, std::string_view key) {
    const RawObject* value = dictionary_get(dictionary, key);
    return value ? number_to_integer(*value) : std::nullopt;
}

std::optional<OpenedObjectStream> open_object_stream(ReaderState& state, std::uint32_t number) {
    const auto entry = state.xref.find(number);
    if (entry == state.xref.end() || entry->second.kind != PrintXrefEntry::Kind::InFile) return std::nullopt;
    auto object = read_indirect_object(state.source, entry->second.offset, state.budget);
    if (!object || object->number != number) return std::nullopt;
    const RawDictionary* dictionary = object->value.as_dictionary();
    if (!dictionary) return std::nullopt;
    const RawObject* type = dictionary_get(*dictionary, "Type");
    if (!type || !type->is_name("ObjStm")) return std::nullopt;
    const auto count = integer_entry(*dictionary, "N");
    if (!count || *count < 0) return std::nullopt;

    ParseBudget& budget = state.budget;
    if (budget.exceeded) return std::nullopt;
    const auto n = static_cast<std::uint64_t>(*count);
    if (n > ParseBudget::kMaxEntries || budget.entries + n > ParseBudget::kMaxEntries ||
        budget.decoded_bytes > ParseBudget::kMaxDecodedBytes || budget.objects > ParseBudget::kMaxObjects ||
        budget.bytes > ParseBudget::kMaxBytes) {
        budget.exceeded = true;
        return std::nullopt;
    }
    budget.entries += n;

    if (!object->stream) return std::nullopt;
    auto data = decode_stream_data(*dictionary, state.source.subspan(object->stream->start, object->stream->length),
                                   budget);
    if (!data) return std::nullopt;
    const auto first = integer_entry(*dictionary, "First");
    if (!first || *first < 0) return std::nullopt;
    OpenedObjectStream opened;
    opened.members = object_stream_members(*data, n, static_cast<std::uint64_t>(*first));
    opened.data = std::move(*data);
    return opened;
}

// Member `index` of object stream `stream`, which must be object `number`.
std::optional<RawObject> load_from_object_stream(ReaderState& state, std::uint32_t number, std::uint32_t stream,
                                                 std::uint32_t index) {
    auto cached = state.object_streams.find(stream);
    if (cached == state.object_streams.end())
        cached = state.object_streams.emplace(stream, open_object_stream(state, stream)).first;
    const std::optional<OpenedObjectStream>& opened = cached->second;
    if (!opened || index >= opened->members.size() || opened->members[index].first != number) return std::nullopt;
    const std::uint64_t offset = opened->members[index].second;
    const auto at = static_cast<std::size_t>(std::min<std::uint64_t>(offset, opened->data.size()));
    ObjectParser parser = state.budget.parser(opened->data, at);
    auto value = parser.parse_object(0);
    if (!state.budget.charge(parser) || !value) return std::nullopt;
    return value;
}

std::optional<RawObject> load(ReaderState& state, const RawReference& reference) {
    if (state.budget.exceeded || state.xref.empty()) return std::nullopt;
    const auto entry = state.xref.find(reference.number);
    if (entry == state.xref.end()) return std::nullopt;
    switch (entry->second.kind) {
        case PrintXrefEntry::Kind::InFile: {
            auto object = read_indirect_object(state.source, entry->second.offset, state.budget);
            if (!object || object->number != reference.number) return std::nullopt;
            return std::move(object->value);
        }
        case PrintXrefEntry::Kind::InStream:
            return load_from_object_stream(state, reference.number, entry->second.stream, entry->second.index);
        case PrintXrefEntry::Kind::Free: break;
    }
    return std::nullopt;
}

}  // namespace

std::optional<RawObject> resolve_object(ReaderState& state, const RawObject& value) {
    if (!value.is_reference()) return value;
    std::optional<RawObject> current = load(state, *value.as_reference());
    for (int loads = 1; current; ++loads) {
        if (loads == kMaxResolveLoads) return std::nullopt;
        if (!current->is_reference()) return current;
        current = load(state, *current->as_reference());
    }
    return std::nullopt;
}

std::optional<Rectangle> read_rectangle(ReaderState& state, const RawObject& value) {
    const auto resolved = resolve_object(state, value);
    const RawArray* array = resolved ? resolved->as_array() : nullptr;
    if (!array || array->size() != 4) return std::nullopt;
    double n[4];
    for (std::size_t i = 0; i < 4; ++i) {
        const auto element = resolve_object(state, (*array)[i]);
        const auto number = element ? number_to_real(*element) : std::nullopt;
        if (!number) return std::nullopt;
        n[i] = *number;
    }
    return Rectangle{std::min(n[0], n[2]), std::min(n[1], n[3]), std::max(n[0], n[2]), std::max(n[1], n[3])};
}

}  // namespace tavrin::print
