// Finding and reading the packets of the AcroForm's `XFA` entry.
#include <functional>
#include <vector>

#include "zantorel/base/util.hpp"
#include "zantorel/xfa/packets.hpp"

#include "packets/packet_text.hpp"

namespace zantorel::xfa {

namespace {

struct FormEntries {
    cos::ObjectRef catalog;
    cos::ObjectRef acroform;
};

// The catalog and the AcroForm, both dictionaries, or none.
std::optional<FormEntries> form_entries(const cos::Document& document) {
    const std::optional<cos::ObjectId> id = document.catalog_id();
    if (!id) return std::nullopt;
    cos::ObjectRef catalog = document.get_object(id->number);
    if (!catalog || !catalog->as_dictionary()) return std::nullopt;
    const cos::Object* entry = catalog->as_dictionary()->get("AcroForm");
    if (!entry) return std::nullopt;
    cos::ObjectRef acroform = document.resolve(*entry);
    if (!acroform || !acroform->as_dictionary()) return std::nullopt;
    return FormEntries{std::move(catalog), std::move(acroform)};
}

cos::ObjectRef resolved_entry(const cos::Document& document, const cos::Dictionary& dictionary, std::string_view key) {
    const cos::Object* entry = dictionary.get(key);
    return entry ? document.resolve(*entry) : nullptr;
}

std::optional<bool> boolean_entry(const cos::Document& document, const cos::Dictionary& dictionary,
                                  std::string_view key) {
    const cos::ObjectRef value = resolved_entry(document, dictionary, key);
    return value ? value->as_bool() : std::nullopt;
}

// Walks the packets in array order, keeping one byte budget for the whole call, and
// hands each stream's decoded bytes to `take`.
using PacketSink = std::function<void(std::optional<std::string> name, std::optional<cos::ObjectId> id,
                                      base::ByteVec bytes, bool in_array)>;

struct PacketWalk {
    const cos::Document& document;
    std::uint64_t budget = 0;

    // Reads one packet element; false when it is no stream and is skipped.
    XfaResult<bool> read(const cos::Object& element, std::optional<cos::ObjectId> id, std::optional<std::string> name,
                         bool in_array, const PacketSink& take) {
        const cos::ObjectRef resolved = document.resolve(element);
        const cos::Stream* stream = resolved ? resolved->as_stream() : nullptr;
        if (!stream) return false;
        auto bytes = stream->decoded_data_limited(kMaxPacketBytes);
        if (!bytes) return std::unexpected(XfaError(bytes.error()));
        budget = base::saturating_add(budget, bytes->size());
        if (budget > kMaxPacketBytes) return std::unexpected(XfaError::message_text("the XFA packets are larger than 64 MB"));
        take(std::move(name), id ? id : element.as_reference(), std::move(*bytes), in_array);
        return true;
    }

    // `xfa` is the resolved entry; `id` the object it was stored as, if any.
    XfaResult<void> walk(const cos::Object& xfa, std::optional<cos::ObjectId> id, const PacketSink& take) {
        if (const cos::Array* array = xfa.as_array()) {
            std::size_t at = 0;
            while (at < array->size()) {
                std::optional<std::string> name;
                std::size_t packet = at;
                if (const cos::PdfString* s = (*array)[at].as_string()) {
                    name = cos::decode_text_string(s->view());
                    packet = at + 1;
                }
                if (packet < array->size()) {
                    auto read_one = read((*array)[packet], std::nullopt, std::move(name), true, take);
                    if (!read_one) return std::unexpected(std::move(read_one.error()));
                }
                at = packet + 1;
            }
            return {};
        }
        if (xfa.as_stream()) {
            auto read_one = read(xfa, id, std::nullopt, false, take);
            if (!read_one) return std::unexpected(std::move(read_one.error()));
        }
        return {};
    }
};

// The packets' entry, resolved, with the flags of XfaPackets.
struct XfaEntry {
    cos::ObjectRef xfa;
    std::optional<cos::ObjectId> id;  // when the entry is a reference
    bool needs_rendering = false;
    bool has_fields = false;
};

std::optional<XfaEntry> xfa_entry(const cos::Document& document) {
    const std::optional<FormEntries> form = form_entries(document);
    if (!form) return std::nullopt;
    const cos::Dictionary& catalog = *form->catalog->as_dictionary();
    const cos::Dictionary& acroform = *form->acroform->as_dictionary();
    XfaEntry entry;
    entry.xfa = resolved_entry(document, acroform, "XFA");
    if (const cos::Object* stored = acroform.get("XFA")) entry.id = stored->as_reference();
    if (!entry.xfa || entry.xfa->is_null()) return std::nullopt;
    std::optional<bool> needs = boolean_entry(document, catalog, "NeedsRendering");
    if (!needs) needs = boolean_entry(document, acroform, "NeedsRendering");
    entry.needs_rendering = needs.value_or(false);
    const cos::ObjectRef fields = resolved_entry(document, acroform, "Fields");
    entry.has_fields = fields && fields->as_array() && !fields->as_array()->empty();
    return entry;
}

}  // namespace

XfaResult<std::optional<XfaPackets>> read_xfa_packets(const cos::Document& document) {
    const std::optional<XfaEntry> entry = xfa_entry(document);
    if (!entry) return std::optional<XfaPackets>();
    XfaPackets packets;
    packets.needs_rendering = entry->needs_rendering;
    packets.has_fields = entry->has_fields;
    // The packets are joined once all are read, into a text of their whole size: appended
    // as they come, a long datasets packet and the short ones after it would have the text
    // grow, and be copied, twice over.
    struct ReadPacket {
        base::ByteVec bytes;
        bool in_array = false;
    };
    std::vector<ReadPacket> read;
    PacketWalk walk{document};
    auto walked = walk.walk(*entry->xfa, entry->id, [&](std::optional<std::string>, std::optional<cos::ObjectId>,
                                             base::ByteVec bytes, bool in_array) {
        read.push_back({std::move(bytes), in_array});
    });
    if (!walked) return std::unexpected(std::move(walked.error()));
    std::size_t joined = 0;
    for (const ReadPacket& packet : read) joined += packet.bytes.size() + 1;
    packets.text.reserve(joined);
    for (ReadPacket& packet : read) {
        if (!append_packet_text(packet.bytes, packets.text)) packets.text.append(decode_packet_text_lenient(packet.bytes));
        if (packet.in_array) packets.text.push_back('\n');
        base::ByteVec().swap(packet.bytes);
    }
    if (packets.text.find("<template") == std::string::npos) packets.text.clear();
    return std::optional<XfaPackets>(std::move(packets));
}

XfaResult<std::vector<XfaPacket>> read_xfa_packet_list(const cos::Document& document) {
    std::vector<XfaPacket> list;
    const std::optional<XfaEntry> entry = xfa_entry(document);
    if (!entry) return list;
    PacketWalk walk{document};
    auto walked = walk.walk(*entry->xfa, entry->id, [&](std::optional<std::string> name, std::optional<cos::ObjectId> id,
                                             base::ByteVec bytes, bool) {
        list.push_back({std::move(name), id, std::move(bytes)});
    });
    if (!walked) return std::unexpected(std::move(walked.error()));
    return list;
}

bool needs_xfa_conversion(const cos::Document& document) {
    if (read_xfa_layout_summary(document)) return false;
    const auto packets = read_xfa_packets(document);
    if (!packets || !*packets) return false;
    return (*packets)->needs_rendering || !(*packets)->has_fields;
}

std::optional<XfaLayoutSummary> read_xfa_layout_summary(const cos::Document& document) {
    const std::optional<FormEntries> form = form_entries(document);
    if (!form) return std::nullopt;
    const cos::ObjectRef stored = resolved_entry(document, *form->acroform->as_dictionary(), "ZTXfaLayout");
    if (!stored || !stored->as_dictionary()) return std::nullopt;
    const cos::Dictionary& dictionary = *stored->as_dictionary();
    XfaLayoutSummary summary;
    if (const cos::ObjectRef warnings = resolved_entry(document, dictionary, "Warnings");
        warnings && warnings->as_array()) {
        for (const cos::Object& element : *warnings->as_array()) {
            if (summary.warnings.size() == 100) break;
            if (const cos::PdfString* s = element.as_string()) summary.warnings.push_back(cos::decode_text_string(s->view()));
        }
    }
    const auto count = [&](std::string_view key, std::int64_t most) -> std::uint64_t {
        const std::int64_t value = dictionary.get_integer(key).value_or(0);
        return static_cast<std::uint64_t>(std::clamp<std::int64_t>(value, 0, most));
    };
    summary.pages = count("Pages", 100'000);
    summary.fields = count("Fields", 1'000'000);
    return summary;
}

}  // namespace zantorel::xfa
