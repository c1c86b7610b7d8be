// Auto-tagging in two passes: every page is read and judged first, and only when all
// pass is the structure written, into a copy of the document that replaces it. The
// marked content goes into the page's content as read, each text object between its
// BDC and EMC, so that every other byte stays as it was.
#include "zantorel/a11y/autotag.hpp"

#include "common.hpp"
#include "zantorel/a11y/tags.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/content/content.hpp"
#include "zantorel/content/page.hpp"
#include "zantorel/filters/filters.hpp"

namespace zantorel::a11y {

AutotagError AutotagError::page(std::uint64_t index, std::string message) {
    AutotagError e(Kind::Page);
    e.page_number_ = base::saturating_add(index, 1);
    e.text_ = std::move(message);
    return e;
}

AutotagError autotag_page_failure(std::uint64_t index, std::string message) {
    return AutotagError::page(index, std::move(message));
}

std::string AutotagError::message() const {
    switch (kind_) {
        case Kind::AlreadyTagged: return "the document already has a structure tree; review its existing tags instead";
        case Kind::NoText: return "the document has no text objects to tag";
        case Kind::TooManyPages:
            return "the document has too many pages to auto-tag in one edit (maximum " + std::to_string(kMaxAutotagPages) +
                   ")";
        case Kind::Page: return "page " + std::to_string(page_number_) + ": " + text_;
        case Kind::NoCatalog: return "the PDF has no document catalog";
        case Kind::Cos: return cos_.message();
        case Kind::NoObjectNumber: return "the document has no free object number left";
    }
    return {};
}

namespace {

using content::Operation;

// One tagged text object: where its BT begins and its ET ends in the page's content.
struct TextSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// A page between the passes: its content streams, its text objects in content order
// and, while the pages kept so far stay within kKeptContent, its decoded content. Past
// that the content is decoded again in the second pass, so that a thousand pages of
// 16 MiB are never held at once.
struct PageRecord {
    std::uint64_t index = 0;
    cos::ObjectId id;
    std::vector<cos::Object> streams;
    std::vector<TextSpan> spans;
    std::optional<base::ByteVec> content;
};

// Decoded content of the tagged pages held from the first pass to the second.
constexpr std::uint64_t kKeptContent = 64ULL << 20;

bool is_one_of(std::string_view op, std::initializer_list<std::string_view> set) {
    for (std::string_view k : set)
        if (op == k) return true;
    return false;
}

bool is_colour_operator(std::string_view op) {
    return is_one_of(op, {"G", "g", "K", "k", "CS", "cs", "SC", "sc", "SCN", "scn", "RG", "rg"});
}
bool accepted_in_text(std::string_view op) {
    return is_colour_operator(op) || is_one_of(op, {"Tc", "Tw", "Tz", "TL", "Tf", "Tr", "Ts", "Td", "TD", "Tm", "T*"});
}
bool accepted_outside_text(std::string_view op) {
    return is_colour_operator(op) || is_one_of(op, {"q", "Q", "cm", "w", "J", "j", "M", "d", "ri", "i", "gs"});
}
bool shows_text(std::string_view op) { return is_one_of(op, {"Tj", "TJ", "'", "\""}); }

constexpr std::uint64_t kContentBudget = kMaxPageContent - 1;  // the last newline must fit too

using PageResult = std::expected<void, std::string>;

// The page's content streams as the Contents entry lists them.
std::expected<std::vector<cos::Object>, std::string> content_streams(const cos::Document& document,
                                                                     const cos::Dictionary& page) {
    const cos::Object* contents = page.get("Contents");
    if (!contents) return std::vector<cos::Object>{};
    const cos::ObjectRef resolved = document.resolve(*contents);
    if (const cos::Array* array = resolved->as_array()) return *array;
    if (resolved->as_stream()) return std::vector<cos::Object>{*contents};
    return std::unexpected("contents are not a stream or array of streams");
}

// The streams decoded strictly into one buffer, each followed by a newline, within 16 MiB.
std::expected<base::ByteVec, std::string> decoded_content(const cos::Document& document,
                                                          const std::vector<cos::Object>& streams) {
    base::ByteVec out;
    for (const cos::Object& element : streams) {
        const cos::ObjectRef object = document.resolve(element);
        const cos::Stream* stream = object->as_stream();
        if (!stream) return std::unexpected("contents include a non-stream object");
        if (out.size() >= kContentBudget) return std::unexpected("decoded content exceeds 16 MiB");
        const std::uint64_t budget = kContentBudget - out.size();
        const std::vector<filters::FilterSpec> chain = stream->filter_chain();
        if (chain.empty()) {
            const base::ByteView raw = stream->raw_data();
            if (raw.size() > budget) return std::unexpected("decoded content exceeds 16 MiB");
            out.insert(out.end(), raw.begin(), raw.end());
        } else {
            const filters::ChainResult decoded =
                filters::decode_filters_strict(chain, stream->raw_data(), std::min(budget, document.decode_limit()));
            if (!decoded) return std::unexpected("content cannot be decoded strictly: " + decoded.error().message());
            out.insert(out.end(), decoded->begin(), decoded->end());
        }
        out.push_back('\n');
    }
    return out;
}

// The text objects that show text, or the first operator that cannot be tagged.
std::expected<std::vector<TextSpan>, std::string> text_spans(const std::vector<Operation>& operations) {
    std::vector<TextSpan> spans;
    bool in_text = false;
    bool shown = false;
    std::size_t begin = 0;
    for (std::size_t i = 0; i < operations.size(); ++i) {
        const std::string_view op = operations[i].op;
        if (!in_text && op == "BT") {
            in_text = true;
            shown = false;
            begin = i;
        } else if (op == "ET") {
            if (!in_text) return std::unexpected("unmatched ET operator");
            in_text = false;
            if (!shown) continue;
            spans.push_back({operations[begin].range.start, operations[i].range.end});
            if (spans.size() > kMaxTextObjects) return std::unexpected("too many text objects (maximum 4096)");
        } else if (in_text && shows_text(op)) {
            shown = true;
        } else if (in_text ? !accepted_in_text(op) : !accepted_outside_text(op)) {
            return std::unexpected("unsupported or painted operator " + detail::name_text(op));
        }
    }
    if (in_text) return std::unexpected("unterminated BT text object");
    return spans;
}

std::expected<PageRecord, std::string> read_page(const cos::Document& document, const content::PageRef& page,
                                                 std::uint64_t index, std::uint64_t& kept) {
    if (page.dict.contains_key("StructParents")) return std::unexpected("page already has a structure parent key");
    if (const cos::Object* annots = page.dict.get("Annots")) {
        const cos::ObjectRef resolved = document.resolve(*annots);
        if (!resolved->as_array() || !resolved->as_array()->empty())
            return std::unexpected("annotations need separate structure tags");
    }
    auto streams = content_streams(document, page.dict);
    if (!streams) return std::unexpected(streams.error());
    auto bytes = decoded_content(document, *streams);
    if (!bytes) return std::unexpected(bytes.error());
    content::ContentLimits limits;
    limits.max_operations = kMaxPageOperations + 1;
    content::ParsedContent parsed = content::parse_content(base::ByteView(*bytes), limits);
    if (parsed.skipped > 0 || parsed.limit_message || parsed.operations.size() > kMaxPageOperations)
        return std::unexpected("content has malformed or too many operators");
    auto spans = text_spans(parsed.operations);
    if (!spans) return std::unexpected(spans.error());
    PageRecord record{index, page.id, std::move(*streams), std::move(*spans), std::nullopt};
    if (!record.spans.empty() && bytes->size() <= kKeptContent - kept) {
        kept += bytes->size();
        record.content = std::move(*bytes);
    }
    return record;
}

// One P element; its five entries are laid out at once, since a thousand pages of
// text make tens of thousands of them.
cos::Dictionary paragraph_element(cos::ObjectId document_element, cos::ObjectId page, std::size_t mcid) {
    cos::Dictionary::Entries entries;
    entries.reserve(5);
    entries.emplace_back("Type", cos::Object::name("StructElem"));
    entries.emplace_back("S", cos::Object::name("P"));
    entries.emplace_back("P", cos::Object::reference(document_element));
    entries.emplace_back("Pg", cos::Object::reference(page));
    entries.emplace_back("K", cos::Object::from_i64(static_cast<std::int64_t>(mcid)));
    return cos::Dictionary::from_entries(std::move(entries));
}

bool is_white_space_byte(std::uint8_t b) { return b == ' ' || b == '\t' || b == '\n' || b == '\f' || b == '\r' || b == 0; }

// The page's content with each tagged text object between "BDC" with its MCID and
// "EMC"; every other byte stays as it was.
base::ByteVec marked_content(const PageRecord& record, const base::ByteVec& in) {
    base::ByteVec out;
    out.reserve(in.size() + record.spans.size() * 32);
    const auto append = [&](std::string_view text) { out.insert(out.end(), text.begin(), text.end()); };
    std::size_t at = 0;
    for (std::size_t j = 0; j < record.spans.size(); ++j) {
        const TextSpan& span = record.spans[j];
        out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(at), in.begin() + static_cast<std::ptrdiff_t>(span.begin));
        if (span.begin > 0 && !is_white_space_byte(in[span.begin - 1])) append("\n");
        append("/P <</MCID " + std::to_string(j) + ">> BDC\n");
        out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(span.begin), in.begin() + static_cast<std::ptrdiff_t>(span.end));
        append("\nEMC");
        if (span.end >= in.size() || !is_white_space_byte(in[span.end])) append("\n");
        at = span.end;
    }
    out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(at), in.end());
    return out;
}

struct Written {
    std::uint64_t pages = 0;
    std::uint64_t paragraphs = 0;
};

// The second pass, on a copy: elements, content streams, parent tree, root and catalog.
std::expected<Written, AutotagError> write_structure(cos::Document& copy, const std::vector<PageRecord>& records) {
    const std::optional<cos::ObjectId> catalog = copy.catalog_id();
    if (!catalog || !copy.get_object(catalog->number)->as_dictionary()) return std::unexpected(AutotagError::no_catalog());
    const std::optional<cos::ObjectId> root = copy.add_object(cos::Object::null());
    const std::optional<cos::ObjectId> document_element = copy.add_object(cos::Object::null());
    if (!root || !document_element) return std::unexpected(AutotagError::no_object_number());
    cos::Array document_kids;
    cos::Array nums;
    Written written;
    for (const PageRecord& record : records) {
        if (record.spans.empty()) continue;
        cos::Array page_elements;
        for (std::size_t j = 0; j < record.spans.size(); ++j) {
            const auto p = copy.add_dictionary(paragraph_element(*document_element, record.id, j));
            if (!p) return std::unexpected(AutotagError::no_object_number());
            page_elements.push_back(cos::Object::reference(*p));
            document_kids.push_back(cos::Object::reference(*p));
            written.paragraphs = base::saturating_add(written.paragraphs, 1);
        }
        std::expected<base::ByteVec, std::string> decoded_again;
        if (!record.content) {
            decoded_again = decoded_content(copy, record.streams);
            if (!decoded_again) return std::unexpected(AutotagError::page(record.index, decoded_again.error()));
        }
        const base::ByteVec bytes = marked_content(record, record.content ? *record.content : *decoded_again);
        const auto stream = copy.add_object(cos::Object::stream(cos::Stream::new_flate(cos::Dictionary(), bytes)));
        if (!stream) return std::unexpected(AutotagError::no_object_number());
        const auto key = static_cast<std::int64_t>(written.pages);
        if (auto set = edits::set_page_tagging(copy, record.id, *stream, key); !set)
            return std::unexpected(AutotagError(set.error()));
        nums.push_back(cos::Object::from_i64(key));
        nums.push_back(cos::Object::array(std::move(page_elements)));
        ++written.pages;
    }
    cos::Dictionary parent_tree;
    parent_tree.append_unchecked("Nums", cos::Object::array(std::move(nums)));
    const auto parent_tree_id = copy.add_dictionary(std::move(parent_tree));
    if (!parent_tree_id) return std::unexpected(AutotagError::no_object_number());

    cos::Dictionary element;
    element.append_unchecked("Type", cos::Object::name("StructElem"));
    element.append_unchecked("S", cos::Object::name("Document"));
    element.append_unchecked("P", cos::Object::reference(*root));
    element.append_unchecked("K", cos::Object::array(std::move(document_kids)));
    copy.set_object(document_element->number, document_element->generation, cos::Object::from_dictionary(std::move(element)));
    cos::Dictionary tree_root;
    tree_root.append_unchecked("Type", cos::Object::name("StructTreeRoot"));
    tree_root.append_unchecked("K", cos::Object::reference(*document_element));
    tree_root.append_unchecked("ParentTree", cos::Object::reference(*parent_tree_id));
    tree_root.append_unchecked("ParentTreeNextKey", cos::Object::from_i64(static_cast<std::int64_t>(written.pages)));
    copy.set_object(root->number, root->generation, cos::Object::from_dictionary(std::move(tree_root)));

    const cos::Dictionary catalog_dict = *copy.get_object(catalog->number)->as_dictionary();
    cos::Dictionary mark_info = detail::resolved_subdictionary(copy, catalog_dict, "MarkInfo");
    mark_info.set("Marked", cos::Object::boolean(true));
    if (auto set = edits::set_structure_root(copy, *catalog, *root, std::move(mark_info)); !set)
        return std::unexpected(AutotagError(set.error()));
    return written;
}

}  // namespace

std::expected<AutotagOutcome, AutotagError> autotag_document(cos::Document& document) {
    const std::optional<cos::Dictionary> catalog = detail::catalog_dictionary(document);
    if (!catalog) return std::unexpected(AutotagError::no_catalog());
    if (catalog->contains_key("StructTreeRoot")) return std::unexpected(AutotagError::already_tagged());
    if (catalog->contains_key("AcroForm"))
        return std::unexpected(
            AutotagError::page(0, "form fields need their own tags; this text-only action cannot tag them"));
    const std::vector<content::PageRef> pages = content::list_pages(document);
    if (pages.size() > kMaxAutotagPages) return std::unexpected(AutotagError::too_many_pages());

    std::vector<PageRecord> records;
    records.reserve(pages.size());
    std::uint64_t spans = 0;
    std::uint64_t kept = 0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        auto record = read_page(document, pages[i], i, kept);
        if (!record) return std::unexpected(AutotagError::page(i, std::move(record.error())));
        spans = base::saturating_add(spans, record->spans.size());
        records.push_back(std::move(*record));
    }
    if (spans == 0) return std::unexpected(AutotagError::no_text());

    cos::Document copy = document;
    auto written = write_structure(copy, records);
    if (!written) return std::unexpected(written.error());
    document = std::move(copy);
    return AutotagOutcome{written->pages, written->paragraphs};
}

}  // namespace zantorel::a11y
