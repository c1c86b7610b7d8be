// The XFA form model's door to the PDF: the packets of the AcroForm's `XFA` entry read
// into one XML text, packet bytes as text and back, whether a document is to be laid out
// from its template, the data tree of the `datasets` packet, and the summary an earlier
// layout stored in the document. Everything here reads the document and changes nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/xfa/data.hpp"
#include "zantorel/xfa/error.hpp"
#include "zantorel/xfa/template.hpp"

namespace zantorel::xfa {

// The packets' decoded size, all together and each one.
inline constexpr std::uint64_t kMaxPacketBytes = 67'108'864;

struct XfaPackets {
    // The joined XML text of all packets; empty when none of it holds "<template".
    std::string text;
    // The document's NeedsRendering flag (the catalog's, else the AcroForm's; false).
    bool needs_rendering = false;
    // The AcroForm's Fields array has at least one element.
    bool has_fields = false;
};

enum class TextEncodingKind : std::uint8_t { Utf8 = 0, Utf16Le = 1, Utf16Be = 2 };

// How a packet's bytes are encoded, and whether they began with a byte order mark.
struct TextEncoding {
    TextEncodingKind kind = TextEncodingKind::Utf8;
    bool bom = false;
    friend bool operator==(const TextEncoding&, const TextEncoding&) = default;
};

// "UTF-8", "UTF-16LE" or "UTF-16BE", with " BOM" when the bytes carry a mark.
std::string encoding_name(TextEncoding encoding);

struct PacketText {
    std::string text;
    TextEncoding encoding;
};

// The summary of one layout of a form into static pages: as the layout gives it, and as
// it is read back from a document that carries one.
struct XfaLayoutSummary {
    std::vector<std::string> warnings;
    std::uint64_t pages = 0;
    std::uint64_t fields = 0;
    // The byte length of the joined XFA text the layout read; 0 when read back.
    std::uint64_t source_bytes = 0;
    friend bool operator==(const XfaLayoutSummary&, const XfaLayoutSummary&) = default;
};

// The packets of the document's form: none without a usable `XFA` entry; an error for a
// packet whose filters fail, or past 64 MiB in all.
XfaResult<std::optional<XfaPackets>> read_xfa_packets(const cos::Document& document);

// One packet as the document names it, with its decoded bytes; the order of the array.
// An unnamed packet (a lone stream) has no name.
struct XfaPacket {
    std::optional<std::string> name;
    std::optional<cos::ObjectId> id;  // none for a stream written in the array itself
    base::ByteVec bytes;
};
// The packets one by one, under the same rules and budget as read_xfa_packets.
XfaResult<std::vector<XfaPacket>> read_xfa_packet_list(const cos::Document& document);

// Whether the document is a form to be laid out from its template: no stored summary,
// readable packets, and not a static form with working AcroForm fields.
bool needs_xfa_conversion(const cos::Document& document);

// Strict decoding by the leading bytes (byte order marks, then "<" in UTF-16 without one,
// else UTF-8); none when the bytes are not valid in the encoding found.
std::optional<PacketText> decode_packet_text(base::ByteView bytes);
// The text in that encoding; a text decoded strictly comes back byte for byte.
base::ByteVec encode_packet_text(std::string_view text, TextEncoding encoding);
// The lenient decoding of packet bytes that are not valid text: the same marks decide, an
// odd last byte of UTF-16 is dropped, and what cannot be read becomes U+FFFD.
std::string decode_packet_text_lenient(base::ByteView bytes);

// The data tree of the joined packet text: the first `data` element inside the first
// `datasets` element; none when there is none or the text cannot be read.
std::optional<DataNode> read_xfa_data(std::string_view text);
// The same for a text already read; none when it holds more nodes than the reader of
// read_xfa_data(text) would read.
std::optional<DataNode> read_xfa_data(const XmlDocument& document);

// The template and the data of the joined packet text from one reading of it: what
// parse_template(text) and read_xfa_data(text) give, or parse_template's error.
struct XfaTemplateAndData {
    XfaTemplate form_template;
    std::optional<DataNode> data;
};
XfaResult<XfaTemplateAndData> read_xfa_form(std::string_view text);

// The summary a layout stored under the AcroForm's `ZTXfaLayout`, or none.
std::optional<XfaLayoutSummary> read_xfa_layout_summary(const cos::Document& document);

}  // namespace zantorel::xfa
