// The check of a written file: what the removed glyphs were shown with is nowhere in
// the streams that the written document no longer reads but whose bytes are still in
// the file, where any reader of the bytes would find it.
#include <algorithm>
#include <array>
#include <unordered_set>

#include "zantorel/content/content.hpp"
#include "zantorel/cos/parser.hpp"
#include "zantorel/redact/apply.hpp"

namespace zantorel::redact {

namespace {

using cos::Object;

constexpr std::array<std::string_view, 4> kTextShowing = {"Tj", "TJ", "'", "\""};

void push_references(const Object& value, std::vector<std::uint32_t>& pending) {
    std::vector<const Object*> stack{&value};
    while (!stack.empty()) {
        const Object* item = stack.back();
        stack.pop_back();
        if (const auto id = item->as_reference()) {
            pending.push_back(id->number);
        } else if (const cos::Stream* stream = item->as_stream()) {
            for (const auto& [key, entry] : stream->dict) stack.push_back(&entry);
        } else if (const cos::Dictionary* dict = item->as_dictionary()) {
            for (const auto& [key, entry] : *dict) stack.push_back(&entry);
        } else if (const cos::Array* items = item->as_array()) {
            for (const Object& entry : *items) stack.push_back(&entry);
        }
    }
}

// The object numbers the trailer reaches, through any chain of references.
std::unordered_set<std::uint32_t> reached_objects(const cos::Document& document) {
    std::unordered_set<std::uint32_t> reached;
    std::vector<std::uint32_t> pending;
    for (const auto& [key, entry] : document.trailer()) push_references(entry, pending);
    while (!pending.empty()) {
        const std::uint32_t number = pending.back();
        pending.pop_back();
        if (!reached.insert(number).second) continue;
        const cos::ObjectRef object = document.get_object(number);
        push_references(*object, pending);
    }
    return reached;
}

// Whether the stream whose header starts at the offset is the one the written document
// reads under its number: one the trailer reaches, or the file's own object and
// cross-reference streams.
bool read_by_document(const cos::Document& document, const std::unordered_set<std::uint32_t>& reached,
                      const cos::ObjectHeader& header, const cos::Stream& stream) {
    const auto entry = document.xref_entry(header.id.number);
    if (!entry || entry->kind != cos::XrefKind::InFile || entry->offset != header.offset) return false;
    const auto type = stream.dict.get_name("Type");
    return reached.contains(header.id.number) || type == "ObjStm" || type == "XRef";
}

// The strings of each text-showing operation of the bytes read as content, joined.
std::vector<std::string> shown_strings(base::ByteView bytes) {
    std::vector<std::string> out;
    for (const content::Operation& op : content::parse_content(bytes).operations) {
        if (std::ranges::find(kTextShowing, op.op) == kTextShowing.end()) continue;
        std::string joined;
        for (const Object& operand : op.operands) {
            if (const cos::PdfString* text = operand.as_string()) joined += text->bytes;
            if (const cos::Array* items = operand.as_array())
                for (const Object& item : *items)
                    if (const cos::PdfString* text = item.as_string()) joined += text->bytes;
        }
        out.push_back(std::move(joined));
    }
    return out;
}

// The first removed string the decoded stream holds, in its bytes or in what it shows.
std::optional<std::string> string_held(const cos::Stream& stream, base::ByteView decoded,
                                       std::span<const std::string> removed) {
    const std::string_view bytes = base::as_chars(decoded);
    for (const std::string& s : removed)
        if (bytes.find(s) != std::string_view::npos) return s;
    if (stream.dict.get_name("Subtype") == "Image") return std::nullopt;
    for (const std::string& shown : shown_strings(decoded))
        for (const std::string& s : removed)
            if (shown.find(s) != std::string::npos) return s;
    return std::nullopt;
}

// The string in quotes when it reads as printable ASCII, else by what it is.
std::string quoted_or_named(const std::string& shown) {
    const bool printable = std::ranges::all_of(shown, [](char c) { return c >= 0x20 && c < 0x7F; });
    return printable ? "\u201C" + shown + "\u201D" : std::string("a string");
}

}  // namespace

RedactResult<void> verify_written_file(const base::SharedBytes& file, std::span<const std::string> removed_strings) {
    if (removed_strings.empty()) return {};
    auto document = cos::Document::open_without_password(file);
    if (!document) return std::unexpected(RedactError(document.error()));
    const std::unordered_set<std::uint32_t> reached = reached_objects(*document);
    const base::ByteView bytes = file.view();
    for (const cos::ObjectHeader& header : cos::scan_object_headers(bytes)) {
        auto parsed = cos::parse_indirect_object(bytes, header.offset, nullptr, {});
        const cos::Stream* stream = parsed ? parsed->object.as_stream() : nullptr;
        if (!stream || read_by_document(*document, reached, header, *stream)) continue;
        const auto decoded = stream->decoded_data_strict_limited(document->decode_limit());
        if (!decoded) continue;
        if (const auto held = string_held(*stream, base::ByteView(*decoded), removed_strings))
            return std::unexpected(RedactError::message_text(
                "the written file still holds " + quoted_or_named(*held) + " of the text removed under the marks in object " +
                std::to_string(header.id.number) +
                ", which the document no longer reads (an older revision or an object nothing refers to), so "
                "nothing was saved"));
    }
    return {};
}

}  // namespace zantorel::redact
