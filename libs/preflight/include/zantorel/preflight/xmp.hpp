// The document's XMP packet as PDF/A wants it, written from fixed text pieces and
// the Info entries, and properties read back by text search.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zantorel/cos/document.hpp"

namespace zantorel::preflight {

enum class PdfaLevel : std::uint8_t { A2b, A3b };

// "PDF/A-2b" or "PDF/A-3b"; shown untranslated.
std::string_view level_name(PdfaLevel level) noexcept;
// The part of ISO 19005 the level belongs to: 2 or 3.
int level_part(PdfaLevel level) noexcept;

// Whether a packet identifies the file as PDF/A.
enum class PdfaIdentification : std::uint8_t { Claimed, Omitted };

// The whole packet with the Info's Title, Author, Subject, Keywords, Producer, Creator
// and dates, identifying the file as the level's part, conformance B, unless omitted.
std::string write_xmp_packet(const cos::Document& doc, PdfaLevel level,
                             PdfaIdentification identification = PdfaIdentification::Claimed);
// The first value of a property ("pdfaid:part", "dc:title"): attribute with double
// quotes, attribute with apostrophes, or element content (its first list item).
std::optional<std::string> read_xmp_property(std::string_view packet, std::string_view name);
// The Info entry's text; nothing when absent, not a string or empty.
std::optional<std::string> info_text(const cos::Document& doc, std::string_view key);
std::optional<std::string> pdf_date_to_xmp(std::string_view date);
std::string escape_xml(std::string_view text);
std::string unescape_xml(std::string_view text);

}  // namespace zantorel::preflight
