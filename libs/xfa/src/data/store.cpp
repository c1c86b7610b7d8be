// The one door through which changed XFA data reaches the document: the data text found,
// edited, checked, encoded again as it came and stored, and the AcroForm given the new
// stream.
#include <future>

#include "zantorel/xfa/convert.hpp"
#include "zantorel/xfa/data_store.hpp"
#include "zantorel/xfa/packets.hpp"

namespace zantorel::xfa {

namespace {

struct PacketData {
    std::string text;
    TextEncoding encoding;
};

std::optional<PacketData> read_packet_data(const cos::Document& document, const cos::Object& element,
                                           std::vector<std::string>& warnings) {
    const cos::ObjectRef object = document.resolve(element);
    const cos::Stream* stream = object->as_stream();
    if (!stream) {
        warnings.emplace_back("The XFA data packet is not a stream; the field values were not written to it");
        return std::nullopt;
    }
    auto bytes = stream->decoded_data_limited(kMaxPacketBytes);
    if (!bytes) {
        warnings.push_back("The XFA data could not be decoded (" + bytes.error().message() +
                           "); the field values were not written to it");
        return std::nullopt;
    }
    std::optional<PacketText> text = decode_packet_text(*bytes);
    if (!text) {
        warnings.emplace_back(
            "The XFA data is neither UTF-8 nor UTF-16; the field values were not written to it, so it stays as it was");
        return std::nullopt;
    }
    return PacketData{std::move(text->text), text->encoding};
}

// From this size on a data packet states its decoded length (/DL), so that a reader
// inflates megabytes of data in one pass into a buffer of their size.
constexpr std::size_t kStatedLengthFrom = std::size_t{1} << 20;

cos::Stream packet_stream(base::ByteView bytes) {
    cos::Dictionary dictionary;
    if (bytes.size() >= kStatedLengthFrom) dictionary.set("DL", cos::Object::from_i64(static_cast<std::int64_t>(bytes.size())));
    return cos::Stream::new_flate(std::move(dictionary), bytes);
}

// The edited text as a compressed stream in its packet's encoding, once it has passed
// check_data_text; none when it fails. The check reads the text again beside the
// encoding and compression, which are thrown away when it fails.
std::optional<cos::Object> checked_stream(const std::string& text, bool whole_document, TextEncoding encoding,
                                          std::vector<std::string>& warnings) {
    std::vector<std::string> check_warnings;
    std::future<bool> checked = std::async(std::launch::async, [&] { return check_data_text(text, whole_document, check_warnings); });
    // UTF-8 without a mark is the text itself.
    const bool as_is = encoding == TextEncoding{};
    const base::ByteVec encoded = as_is ? base::ByteVec() : encode_packet_text(text, encoding);
    cos::Object stream = cos::Object::stream(packet_stream(as_is ? base::as_bytes(text) : base::ByteView(encoded)));
    const bool passed = checked.get();
    warnings.insert(warnings.end(), check_warnings.begin(), check_warnings.end());
    if (!passed) return std::nullopt;
    return stream;
}

XfaResult<cos::ObjectId> store_stream(cos::Document& document, const cos::Object& replaced, cos::Object stream,
                                      std::optional<cos::ObjectId> reuse) {
    const std::optional<cos::ObjectId> old = replaced.as_reference();
    // The caller names only a stream an earlier write of its own stored (also one saved
    // since): that one is overwritten, never one that came with the file.
    if (old && reuse && *old == *reuse) {
        document.set_object(reuse->number, reuse->generation, std::move(stream));
        return *reuse;
    }
    if (auto id = document.add_object(std::move(stream))) return *id;
    return std::unexpected(XfaError::message_text("the document has no free object number left for the XFA data"));
}

bool is_string(const cos::Object& object, std::string_view text) {
    const cos::PdfString* s = object.as_string();
    return s && cos::decode_text_string(s->view()) == text;
}

// A datasets packet made for an XFA array that has none: every edit applied to empty data
// (an import into such a form needs its ReplaceData as much as a fill its values).
template <class Edits>
XfaResult<bool> add_datasets_packet(cos::Document& document, cos::Array& array, Edits&& edits, XfaWriteResult& result) {
    const std::string empty =
        "<xfa:datasets xmlns:xfa=\"" + std::string(kXfaDataNamespace) + "\"><xfa:data></xfa:data></xfa:datasets>";
    std::optional<std::string> edited = apply_data_edits(empty, false, std::forward<Edits>(edits), result.warnings);
    if (!edited) return false;
    std::optional<cos::Object> stream = checked_stream(*edited, false, TextEncoding{}, result.warnings);
    if (!stream) return false;
    edited.reset();
    auto id = document.add_object(std::move(*stream));
    if (!id) return std::unexpected(XfaError::message_text("the document has no free object number left for the XFA data"));
    std::size_t position = array.size();
    for (std::size_t i = 0; i < array.size(); ++i)
        if (is_string(array[i], "postamble")) {
            position = i;
            break;
        }
    array.insert(array.begin() + static_cast<std::ptrdiff_t>(position),
                 {cos::Object::string(cos::encode_text_string("datasets")), cos::Object::reference(*id)});
    result.stored = *id;
    return true;
}

// The edited text of one packet, stored; false when nothing is to be stored.
template <class Edits>
XfaResult<bool> edit_packet(cos::Document& document, cos::Object& element, bool whole_document, Edits&& edits,
                            std::optional<cos::ObjectId> reuse, XfaWriteResult& result) {
    std::optional<PacketData> data = read_packet_data(document, element, result.warnings);
    if (!data) return false;
    std::optional<std::string> edited =
        apply_data_edits(data->text, whole_document, std::forward<Edits>(edits), result.warnings);
    if (!edited) return false;
    std::optional<cos::Object> stream = checked_stream(*edited, whole_document, data->encoding, result.warnings);
    if (!stream) return false;
    // Only the stream is needed from here on.
    edited.reset();
    data.reset();
    auto id = store_stream(document, element, std::move(*stream), reuse);
    if (!id) return std::unexpected(id.error());
    element = cos::Object::reference(*id);
    result.stored = *id;
    return true;
}

}  // namespace

std::optional<std::size_t> find_datasets_packet(const cos::Array& xfa) {
    for (std::size_t i = 0; i + 1 < xfa.size(); i += 2)
        if (is_string(xfa[i], "datasets")) return i;
    return std::nullopt;
}

namespace {

template <class Edits>
XfaResult<XfaWriteResult> write_data(cos::Document& document, Edits&& edits, std::optional<cos::ObjectId> reuse) {
    XfaWriteResult result;
    if (edits.empty()) return result;
    std::optional<AcroFormCopy> acroform = read_acroform(document);
    if (!acroform) return result;
    const cos::Object* entry = acroform->dictionary.get("XFA");
    if (!entry) return result;
    cos::Object xfa_entry = *entry;
    const cos::ObjectRef xfa = document.resolve(xfa_entry);
    XfaResult<bool> stored = false;
    if (const cos::Array* list = xfa->as_array()) {
        cos::Array array = *list;
        if (const std::optional<std::size_t> p = find_datasets_packet(array))
            stored = edit_packet(document, array[*p + 1], false, std::forward<Edits>(edits), reuse, result);
        else
            stored = add_datasets_packet(document, array, std::forward<Edits>(edits), result);
        if (stored && *stored) acroform->dictionary.set("XFA", cos::Object::array(std::move(array)));
    } else if (xfa->as_stream()) {
        stored = edit_packet(document, xfa_entry, true, std::forward<Edits>(edits), reuse, result);
        if (stored && *stored) acroform->dictionary.set("XFA", xfa_entry);
    }
    if (!stored) return std::unexpected(stored.error());
    if (!*stored) {
        result.stored.reset();
        return result;
    }
    if (acroform->id) {
        document.set_object(acroform->id->number, acroform->id->generation,
                            cos::Object::from_dictionary(std::move(acroform->dictionary)));
    } else if (auto set = set_catalog_acroform(document, *document.catalog_id(), std::move(acroform->dictionary)); !set) {
        return std::unexpected(XfaError(set.error()));
    }
    result.changed = true;
    return result;
}

}  // namespace

XfaResult<XfaWriteResult> write_xfa_data(cos::Document& document, const std::vector<XfaDataEdit>& edits,
                                         std::optional<cos::ObjectId> reuse) {
    return write_data(document, edits, reuse);
}

XfaResult<XfaWriteResult> write_xfa_data(cos::Document& document, std::vector<XfaDataEdit>&& edits,
                                         std::optional<cos::ObjectId> reuse) {
    return write_data(document, std::move(edits), reuse);
}

}  // namespace zantorel::xfa
