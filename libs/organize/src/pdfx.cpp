#include "zantorel/organize/pdfx.hpp"

#include "text_util.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/organize/info.hpp"
#include "zantorel/organize/object_edits.hpp"
#include "zantorel/organize/xmp.hpp"
#include "cos_names.hpp"

namespace zantorel::organize {

namespace {

constexpr std::uint64_t kMaxPdfxDecode = 67'108'864;

std::string bytes_of(const base::ByteVec& bytes) { return std::string(bytes.begin(), bytes.end()); }

OutputIntentKey output_intent_key(const Document& doc, const Object& element) {
    OutputIntentKey key;
    const cos::ObjectRef resolved = doc.resolve(element);
    const Dictionary* dict = resolved->as_dictionary();
    if (!dict) return key;
    if (auto s = dict->get_name("S")) key.subtype = std::string(*s);
    if (const Object* condition = dict->get("OutputConditionIdentifier"))
        if (const cos::PdfString* s = condition->as_string()) key.condition = s->bytes;
    if (const Object* profile = dict->get("DestOutputProfile")) {
        const cos::ObjectRef stream_object = doc.resolve(*profile);
        if (const cos::Stream* stream = stream_object->as_stream()) {
            auto decoded = stream->decoded_data_strict_limited(kMaxPdfxDecode);
            key.profile = decoded ? bytes_of(*decoded) : std::string(base::as_chars(stream->raw_data()));
        }
    }
    return key;
}

std::optional<std::string> accepted_trapped(std::string_view value) {
    if (value == "True" || value == "False" || value == "Unknown") return std::string(value);
    return std::nullopt;
}

std::optional<std::string> info_trapped(const Document& doc) {
    const Object* info = doc.trailer().get("Info");
    if (!info) return std::nullopt;
    const std::optional<Dictionary> dict = doc.resolved_dictionary(*info);
    if (!dict) return std::nullopt;
    const Object* trapped = dict->get("Trapped");
    if (!trapped) return std::nullopt;
    const cos::ObjectRef value = doc.resolve(*trapped);
    if (auto name = value->as_name()) return accepted_trapped(*name);
    if (const cos::PdfString* s = value->as_string()) return accepted_trapped(s->bytes);
    return std::nullopt;
}

std::optional<std::string> trimmed_info_text(const Document& doc, std::string_view key) {
    std::optional<std::string> text = info_text(doc, key);
    if (!text) return std::nullopt;
    std::string_view trimmed = detail::trim_unicode_space(*text);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

OrganizeResult<void> set_catalog_entry(Document& dest, ObjectId catalog, std::string_view key, Object value) {
    if (auto set = set_entry(dest, catalog, key, std::move(value)); !set) return std::unexpected(set.error());
    return {};
}

}  // namespace

PdfxState read_pdfx_state(const Document& doc) {
    PdfxState state;
    Dictionary catalog;
    if (std::optional<ObjectId> id = doc.catalog_id())
        if (const Dictionary* dict = doc.get_object(id->number)->as_dictionary()) catalog = *dict;
    if (const Object* intents = catalog.get("OutputIntents")) {
        state.output_intents = *intents;
        const cos::ObjectRef resolved = doc.resolve(*intents);
        if (const cos::Array* array = resolved->as_array())
            for (const Object& element : *array) state.intent_keys.push_back(output_intent_key(doc, element));
    }
    std::optional<std::string> packet;
    if (const Object* metadata = catalog.get("Metadata")) {
        const cos::ObjectRef resolved = doc.resolve(*metadata);
        if (const cos::Stream* stream = resolved->as_stream()) {
            if (auto decoded = stream->decoded_data_strict_limited(kMaxPdfxDecode)) {
                state.has_metadata = true;
                packet = base::utf8_lossy(base::ByteView(*decoded));
            }
        }
    }
    state.trapped = info_trapped(doc);
    if (!state.trapped && packet)
        if (auto value = xmp_simple_value(*packet, "pdf:Trapped")) state.trapped = accepted_trapped(*value);
    state.version = trimmed_info_text(doc, "GTS_PDFXVersion");
    if (!state.version && packet) state.version = xmp_simple_value(*packet, "pdfxid:GTS_PDFXVersion");
    state.conformance = trimmed_info_text(doc, "GTS_PDFXConformance");
    if (!state.conformance && packet) state.conformance = xmp_simple_value(*packet, "pdfxid:GTS_PDFXConformance");
    return state;
}

OrganizeResult<void> write_pdfx_state(Document& dest, const Document* source, const PdfxState& state, IdMap& map) {
    const std::optional<ObjectId> catalog = dest.catalog_id();
    if (!catalog) return std::unexpected(OrganizeError::no_page_tree());
    if (state.output_intents) {
        if (!source) return std::unexpected(OrganizeError::message_text("the output intents' source document was not kept"));
        Object copied = copy_object_into(dest, *source, *state.output_intents, map);
        if (auto set = set_catalog_entry(dest, *catalog, "OutputIntents", std::move(copied)); !set) return set;
    }
    if (!state.version) return {};
    if (auto set = set_info_entry(dest, "GTS_PDFXVersion", Object::string(cos::encode_text_string(*state.version))); !set)
        return set;
    if (state.conformance)
        if (auto set = set_info_entry(dest, "GTS_PDFXConformance", Object::string(cos::encode_text_string(*state.conformance)));
            !set)
            return set;
    if (state.trapped)
        if (auto set = set_info_entry(dest, "Trapped", Object::name(*state.trapped)); !set) return set;
    if (state.has_metadata) {
        Dictionary dict;
        dict.append_unchecked("Type", Object::name("Metadata"));
        dict.append_unchecked("Subtype", Object::name("XML"));
        const std::string packet = pdfx_xmp_packet(dest, state);
        const std::optional<ObjectId> id = dest.add_object(Object::stream(cos::Stream::make(std::move(dict), std::string_view(packet))));
        if (!id) return std::unexpected(OrganizeError::message_text(kNoObjectNumberLeft));
        if (auto set = set_catalog_entry(dest, *catalog, "Metadata", Object::reference(*id)); !set) return set;
    }
    return {};
}

}  // namespace zantorel::organize
