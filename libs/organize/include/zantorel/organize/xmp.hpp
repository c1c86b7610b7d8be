// The XMP metadata packet, read and edited as UTF-8 text by fixed textual rules
// (no XML parser): mirroring Info entries, editing one property, the packet of a
// PDF/X document and reading one simple value.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "zantorel/cos/document.hpp"

namespace zantorel::organize {

struct PdfxState;

enum class XmpValueKind { LangAlt, Seq, Text };

inline constexpr std::string_view kRdfNamespace = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
inline constexpr std::string_view kDublinCoreNamespace = "http://purl.org/dc/elements/1.1/";
inline constexpr std::string_view kPdfNamespace = "http://ns.adobe.com/pdf/1.3/";
inline constexpr std::string_view kXmpBasicNamespace = "http://ns.adobe.com/xap/1.0/";
inline constexpr std::string_view kPdfxIdNamespace = "http://www.npes.org/pdfx/ns/id/";
// Largest metadata packet the Info mirror edits.
inline constexpr std::uint64_t kMaxXmpPacket = 16'777'216;

// After an Info entry was set (or removed: empty value), the matching property of
// the catalog's existing metadata stream is set (or removed) too; the stream is
// stored again without filters. Any problem leaves the document as it is.
void sync_xmp_info_entry(cos::Document& doc, std::string_view key, std::string_view value);
// Saving stamps the Info's ModDate; the existing packet's xmp:ModifyDate is set to
// the same moment (a date that gives no XMP date leaves the packet alone).
void sync_xmp_modify_date(cos::Document& doc, std::string_view pdf_date);
// The packet with the property replaced, removed (empty value) or inserted; nothing
// when it is to stay unchanged.
std::optional<std::string> set_xmp_property(std::string_view packet, std::string_view name,
                                            std::string_view namespace_uri, XmpValueKind kind,
                                            std::string_view value);
// The packet of a PDF/X document (the state's version must be present); the title
// comes from the document's Info.
std::string pdfx_xmp_packet(const cos::Document& doc, const PdfxState& state);
// The unescaped value of the first occurrence of a simple property (attribute or
// element form), or nothing.
std::optional<std::string> xmp_simple_value(std::string_view packet, std::string_view name);

// The first occurrence of a property: an attribute value as written (double quotes
// first, then apostrophes), else the element's content trimmed, or for a list its
// first item's text; unescaped. Nothing when not found or not closed.
std::optional<std::string> xmp_property(std::string_view packet, std::string_view name);
// The XMP form of a PDF date (D:YYYYMMDDHHmmSS+HH'mm'): missing fields take their
// defaults, the zone is Z without an offset; nothing with fewer than four leading
// digits or a field out of its range (month 13, minute 60).
std::optional<std::string> pdf_date_to_xmp(std::string_view date);

struct XmpAttribute {
    std::size_t start = 0;        // the attribute name
    std::size_t value_start = 0;  // just after the opening quote
    std::size_t value_end = 0;    // the closing quote
    char quote = '"';
};
std::optional<XmpAttribute> find_xmp_attribute(std::string_view packet, std::string_view name);

// The four markup characters as entities; characters XML 1.0 forbids are dropped.
std::string xml_escape(std::string_view text);
std::string xml_unescape(std::string_view text);

}  // namespace zantorel::organize
