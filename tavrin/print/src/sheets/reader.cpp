#include "tavrin/print/sheets/reader.hpp"

#include <algorithm>
#include <limits>
#include <memory>
#include <string_view>
#include <unordered_set>

#include "tavrin/print/sheets/objects.hpp"

namespace tavrin::print {

namespace {

constexpr std::string_view kCouldNotRead = "the print-ready PDF could not be read for printing: ";
constexpr std::string_view kStartxref = "startxref";
constexpr std::uint64_t kMax32 = std::numeric_limits<std::uint32_t>::max();

std::unexpected<std::string> unreadable(std::string_view what) {
    return std::unexpected(std::string(kCouldNotRead) + std::string(what));
}

std::size_t clamped(std::uint64_t offset, base::ByteView source) {
    return static_cast<std::size_t>(std::min<std::uint64_t>(offset, source.size()));
}

// The offset written after the last `startxref` of the file.
std::optional<std::uint64_t> find_startxref(base::ByteView source) {
    if (source.size() < kStartxref.size()) return std::nullopt;
    const std::size_t at = base::as_chars(source).rfind(kStartxref);
    if (at == std::string_view::npos) return std::nullopt;
    ObjectParser parser(source, at + kStartxref.size(), 0, 0);
    return parser.read_unsigned();
}

std::optional<std::uint64_t> direct_unsigned(const RawDictionary& dictionary, std::string_view key) {
    const RawObject* value = dictionary_get(dictionary, key);
    const auto n = value ? number_to_integer(*value) : std::nullopt;
    if (!n || *n < 0) return std::nullopt;
    return static_cast<std::uint64_t>(*n);
}

// The first entry recorded for a number wins: sections are read newest first.
void record(PrintXrefIndex& xref, std::uint32_t number, PrintXrefEntry entry) { xref.try_emplace(number, entry); }

// Whether the budget still allows `count` more cross-reference entries; sets
// `exceeded` when it does not.
bool admit_entries(ParseBudget& budget, std::uint64_t count) {
    if (count > ParseBudget::kMaxEntries || budget.entries + count > ParseBudget::kMaxEntries ||
        budget.decoded_bytes > ParseBudget::kMaxDecodedBytes || budget.objects > ParseBudget::kMaxObjects ||
        budget.bytes > ParseBudget::kMaxBytes) {
        budget.exceeded = true;
        return false;
    }
    budget.entries += count;
    return true;
}

struct Subsection {
    std::uint64_t first = 0;
    std::uint64_t count = 0;
};

// The subsections an /Index (or /Size) of a cross-reference stream declares.
std::optional<std::vector<Subsection>> xref_stream_subsections(const RawDictionary& dictionary) {
    std::vector<Subsection> subsections;
    const RawObject* index = dictionary_get(dictionary, "Index");
    if (const RawArray* pairs = index ? index->as_array() : nullptr) {
        if (pairs->size() % 2 != 0) return std::nullopt;
        for (std::size_t i = 0; i < pairs->size(); i += 2) {
            const auto first = number_to_integer((*pairs)[i]);
            const auto count = number_to_integer((*pairs)[i + 1]);
            if (!first || !count) return std::nullopt;
            if (*first < 0 || *count < 0) return std::nullopt;
            subsections.push_back({static_cast<std::uint64_t>(*first), static_cast<std::uint64_t>(*count)});
        }
    } else {
        const RawObject* size = dictionary_get(dictionary, "Size");
        const auto count = size ? number_to_integer(*size) : std::nullopt;
        if (count && *count < 0) return std::nullopt;
        subsections.push_back({0, count ? static_cast<std::uint64_t>(*count) : 0});
    }
    return subsections;
}

// The total count of the subsections, when every one fits 32-bit object numbers.
std::optional<std::uint64_t> subsection_total(const std::vector<Subsection>& subsections) {
    std::uint64_t total = 0;
    for (const Subsection& s : subsections) {
        if (s.first > kMax32 || s.count > kMax32) return std::nullopt;
        if (s.count > 0 && s.first + (s.count - 1) > kMax32) return std::nullopt;
        if (total > std::numeric_limits<std::uint64_t>::max() - s.count) return std::nullopt;
        total += s.count;
    }
    return total;
}

std::uint64_t big_endian(base::ByteView field) {
    std::uint64_t value = 0;
    for (std::uint8_t b : field) value = (value << 8) | b;
    return value;
}

// Records the entries of one cross-reference stream. On failure the entries recorded
// so far stay.
bool read_xref_stream(ReaderState& state, const RawDictionary& dictionary, StreamExtent extent) {
    const RawObject* type = dictionary_get(dictionary, "Type");
    if (!type || !type->is_name("XRef")) return false;
    const RawObject* w = dictionary_get(dictionary, "W");
    const RawArray* widths_array = w ? w->as_array() : nullptr;
    if (!widths_array || widths_array->size() != 3) return false;
    std::size_t widths[3];
    for (std::size_t i = 0; i < 3; ++i) {
        const auto width = number_to_integer((*widths_array)[i]);
        if (!width || *width < 0 || *width > 8) return false;
        widths[i] = static_cast<std::size_t>(*width);
    }
    const std::size_t record_size = widths[0] + widths[1] + widths[2];
    if (record_size == 0) return false;
    const auto subsections = xref_stream_subsections(dictionary);
    if (!subsections) return false;
    const auto total = subsection_total(*subsections);
    if (!total) return false;
    if (state.budget.exceeded || !admit_entries(state.budget, *total)) return false;
    const auto data =
        decode_stream_data(dictionary, state.source.subspan(extent.start, extent.length), state.budget);
    if (!data) return false;

    const std::size_t records = data->size() / record_size;
    std::size_t record_index = 0;
    for (const Subsection& s : *subsections) {
        for (std::uint64_t j = 0; j < s.count; ++j, ++record_index) {
            if (record_index >= records) return true;
            const base::ByteView at = base::ByteView(*data).subspan(record_index * record_size, record_size);
            const std::uint64_t kind = widths[0] == 0 ? 1 : big_endian(at.subspan(0, widths[0]));
            const std::uint64_t second = big_endian(at.subspan(widths[0], widths[1]));
            const std::uint64_t third = big_endian(at.subspan(widths[0] + widths[1], widths[2]));
            const auto number = static_cast<std::uint32_t>(s.first + j);
            if (kind == 0) {
                record(state.xref, number, PrintXrefEntry::free());
            } else if (kind == 1) {
                record(state.xref, number, PrintXrefEntry::in_file(second));
            } else if (kind == 2) {
                if (second > kMax32 || third > kMax32) return false;
                record(state.xref, number,
                       PrintXrefEntry::in_stream(static_cast<std::uint32_t>(second),
                                                 static_cast<std::uint32_t>(third)));
            }
        }
    }
    return true;
}

// A classic table after its `xref` keyword, up to and including its trailer; nothing
// when the section is damaged.
std::optional<RawDictionary> read_xref_table(ReaderState& state, ObjectParser& parser) {
    ParseBudget& budget = state.budget;
    std::vector<std::pair<std::uint32_t, PrintXrefEntry>> collected;
    while (!parser.match_keyword("trailer")) {
        const auto first = parser.read_unsigned();
        const auto count = first ? parser.read_unsigned() : std::nullopt;
        if (!count || *first > kMax32 || *count > kMax32) return std::nullopt;
        if (budget.exceeded || !admit_entries(budget, *count)) return std::nullopt;
        if (*count > 0 && *first + (*count - 1) > kMax32) return std::nullopt;
        for (std::uint64_t j = 0; j < *count; ++j) {
            const auto offset = parser.read_unsigned();
            if (!offset || !parser.read_unsigned()) return std::nullopt;
            parser.skip_blanks_and_comments();
            const bool in_use = parser.read_token() == "n";
            collected.emplace_back(static_cast<std::uint32_t>(*first + j),
                                   in_use ? PrintXrefEntry::in_file(*offset) : PrintXrefEntry::free());
        }
    }
    auto trailer = parser.parse_object(0);
    if (!budget.charge(parser) || !trailer || !trailer->as_dictionary()) return std::nullopt;
    RawDictionary dictionary = std::move(*trailer->as_dictionary_mut());

    if (const auto at = direct_unsigned(dictionary, "XRefStm")) {
        const auto stream = read_indirect_object(state.source, *at, budget);
        if (stream && stream->value.as_dictionary() && stream->stream &&
            !read_xref_stream(state, *stream->value.as_dictionary(), *stream->stream))
            return std::nullopt;
    }
    for (const auto& [number, entry] : collected) record(state.xref, number, entry);
    return dictionary;
}

// A cross-reference stream at `offset`; its dictionary is the section's trailer.
std::optional<RawDictionary> read_xref_stream_section(ReaderState& state, std::uint64_t offset) {
    auto object = read_indirect_object(state.source, offset, state.budget);
    if (!object || !object->value.as_dictionary() || !object->stream) return std::nullopt;
    if (!read_xref_stream(state, *object->value.as_dictionary(), *object->stream)) return std::nullopt;
    return std::move(*object->value.as_dictionary_mut());
}

struct NewestSection {
    RawDictionary trailer;
    bool is_stream = false;
};

// Reads the chain of sections from `startxref` through their /Prev entries into the
// state's index; the newest trailer, or a message.
std::expected<NewestSection, std::string> read_xref_chain(ReaderState& state, std::uint64_t startxref) {
    std::optional<NewestSection> newest;
    std::unordered_set<std::uint64_t> visited;
    for (std::uint64_t offset = startxref;;) {
        if (!visited.insert(offset).second || visited.size() > kMaxXrefSections) break;
        ObjectParser parser = state.budget.parser(state.source, clamped(offset, state.source));
        const bool is_table = parser.match_keyword("xref");
        auto trailer = is_table ? read_xref_table(state, parser) : read_xref_stream_section(state, offset);
        if (!trailer) {
            if (!newest || state.budget.exceeded) return unreadable("the cross-reference table is damaged");
            break;
        }
        const auto prev = direct_unsigned(*trailer, "Prev");
        if (!newest) newest = NewestSection{std::move(*trailer), !is_table};
        if (!prev) break;
        offset = *prev;
    }
    if (!newest) return unreadable("no trailer");
    return std::move(*newest);
}

std::uint32_t count_objects(const PrintXrefIndex& xref, const RawDictionary& trailer) {
    std::uint64_t count = 0;
    for (const auto& [number, entry] : xref) count = std::max<std::uint64_t>(count, std::uint64_t{number} + 1);
    count = std::min<std::uint64_t>(count, kMax32);
    if (const RawObject* size = dictionary_get(trailer, "Size"))
        if (const auto n = number_to_integer(*size); n && *n >= 0 && static_cast<std::uint64_t>(*n) <= kMax32)
            count = std::max<std::uint64_t>(count, static_cast<std::uint64_t>(*n));
    return static_cast<std::uint32_t>(count);
}

// --- the page tree -------------------------------------------------------------------

using Shared = std::shared_ptr<const RawObject>;

// The inheritable values a node passes to its kids, as written (unresolved).
struct Inherited {
    Shared media_box;
    Shared crop_box;
    Shared rotate;
};

struct TreeEntry {
    RawObject node;  // as written in the parent, usually a reference
    Inherited inherited;
    std::size_t depth = 0;
};

void inherit(const RawDictionary& node, std::string_view key, Shared& slot) {
    if (const RawObject* own = dictionary_get(node, key)) slot = std::make_shared<const RawObject>(*own);
}

void remove_entries(RawDictionary& dictionary, std::string_view key) {
    std::erase_if(dictionary.entries, [&](const RawEntry& e) { return e.first == key; });
}

// Only the page's own /UserUnit counts, and only the number 1 is accepted.
bool user_unit_is_default(ReaderState& state, const RawDictionary& page) {
    const RawObject* own = dictionary_get(page, "UserUnit");
    if (!own) return true;
    const auto resolved = resolve_object(state, *own);
    const auto value = resolved ? number_to_real(*resolved) : std::nullopt;
    return value && *value == 1;
}

// Leaves /Contents as a reference to a stream, a direct array of references, or
// absent; otherwise the message.
std::optional<std::string_view> normalise_contents(ReaderState& state, RawDictionary& page) {
    const RawObject* contents = dictionary_get(page, "Contents");
    if (!contents) return std::nullopt;
    const auto resolved = resolve_object(state, *contents);
    if (!resolved) return "page content is missing";
    if (const RawArray* streams = resolved->as_array()) {
        if (!std::all_of(streams->begin(), streams->end(), [](const RawObject& e) { return e.is_reference(); }))
            return "a content array must contain stream references";
        RawObject direct = *resolved;
        remove_entries(page, "Contents");
        page.entries.emplace_back("Contents", std::move(direct));
        return std::nullopt;
    }
    if (resolved->is_null()) {
        remove_entries(page, "Contents");
        return std::nullopt;
    }
    if (resolved->as_dictionary() && contents->is_reference()) return std::nullopt;
    return "page content must be a stream or an array of streams";
}

Rectangle page_box(ReaderState& state, const Inherited& inherited) {
    constexpr Rectangle kLetter{0, 0, 612, 792};
    auto media = inherited.media_box ? read_rectangle(state, *inherited.media_box) : std::nullopt;
    if (!media || media->x0 >= media->x1 || media->y0 >= media->y1) media = kLetter;
    if (const auto crop = inherited.crop_box ? read_rectangle(state, *inherited.crop_box) : std::nullopt) {
        const Rectangle cut{std::max(media->x0, crop->x0), std::max(media->y0, crop->y0),
                            std::min(media->x1, crop->x1), std::min(media->y1, crop->y1)};
        if (cut.x0 < cut.x1 && cut.y0 < cut.y1) return cut;
    }
    return *media;
}

std::uint32_t page_rotation(ReaderState& state, const Inherited& inherited) {
    if (!inherited.rotate) return 0;
    const auto resolved = resolve_object(state, *inherited.rotate);
    const auto value = resolved ? number_to_integer(*resolved) : std::nullopt;
    if (!value) return 0;
    const std::int64_t turned = ((*value % 360) + 360) % 360;
    return turned % 90 == 0 ? static_cast<std::uint32_t>(turned) : 0;
}

// Walks the page tree depth-first from the catalog's /Pages, pages in document order.
std::expected<std::vector<ReadyPage>, std::string> walk_page_tree(ReaderState& state, const RawObject& root) {
    std::vector<ReadyPage> pages;
    std::vector<TreeEntry> stack;
    stack.push_back({root, {}, 0});
    std::unordered_set<std::uint32_t> visited;
    while (!stack.empty()) {
        TreeEntry entry = std::move(stack.back());
        stack.pop_back();
        if (entry.depth > kMaxPageTreeDepth || pages.size() >= kMaxReadyPages)
            return unreadable("the page tree is too deep or too large");
        ReadyPage page;
        if (const RawReference* reference = entry.node.as_reference()) {
            if (!visited.insert(reference->number).second) return unreadable("the page tree loops");
            page.reached_by_reference = true;
            page.object_number = reference->number;
            page.generation = reference->generation;
        }
        auto resolved = resolve_object(state, entry.node);
        RawDictionary* node = resolved ? resolved->as_dictionary_mut() : nullptr;
        if (!node) return unreadable("a page is missing");
        Inherited inherited = std::move(entry.inherited);
        inherit(*node, "MediaBox", inherited.media_box);
        inherit(*node, "CropBox", inherited.crop_box);
        inherit(*node, "Rotate", inherited.rotate);
        std::optional<RawObject> kids;
        if (const RawObject* k = dictionary_get(*node, "Kids")) kids = resolve_object(state, *k);
        const RawObject* type = dictionary_get(*node, "Type");
        if (type ? type->is_name("Pages") : kids.has_value()) {
            const RawArray* elements = kids ? kids->as_array() : nullptr;
            const std::size_t count = elements ? elements->size() : 0;
            if (stack.size() + count > kMaxReadyPages) return unreadable("the page tree is too large");
            for (std::size_t i = count; i-- > 0;) stack.push_back({(*elements)[i], inherited, entry.depth + 1});
            continue;
        }
        if (!user_unit_is_default(state, *node)) return unreadable("nondefault or invalid UserUnit is not supported");
        if (const auto fault = normalise_contents(state, *node)) return unreadable(*fault);
        page.box = page_box(state, inherited);
        page.rotation = page_rotation(state, inherited);
        page.dictionary = std::move(*node);
        pages.push_back(std::move(page));
    }
    return pages;
}

}  // namespace

std::expected<PrintReadyPdf, std::string> read_print_ready_pdf(base::SharedBytes source) {
    ReaderState state;
    state.source = source.view();
    const auto startxref = find_startxref(state.source);
    if (!startxref) return unreadable("no cross-reference table");
    auto newest = read_xref_chain(state, *startxref);
    if (!newest) return std::unexpected(std::move(newest.error()));

    const RawObject* root = dictionary_get(newest->trailer, "Root");
    const auto catalog = root ? resolve_object(state, *root) : std::nullopt;
    const RawDictionary* catalog_dictionary = catalog ? catalog->as_dictionary() : nullptr;
    if (!catalog_dictionary) return unreadable("no document catalog");
    const RawObject* pages_root = dictionary_get(*catalog_dictionary, "Pages");
    if (!pages_root) return unreadable("no page tree");
    auto pages = walk_page_tree(state, *pages_root);
    if (!pages) return std::unexpected(std::move(pages.error()));
    if (state.budget.exceeded) return unreadable("the parser memory budget was exceeded");
    if (pages->empty()) return std::unexpected(std::string("the print-ready PDF has no pages"));

    PrintReadyPdf result;
    result.pages = std::move(*pages);
    result.object_count = count_objects(state.xref, newest->trailer);
    result.trailer = std::move(newest->trailer);
    result.source = std::move(source);
    result.startxref = *startxref;
    result.newest_is_stream = newest->is_stream;
    return result;
}

}  // namespace tavrin::print
