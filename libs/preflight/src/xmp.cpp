#include "zantorel/preflight/xmp.hpp"

#include <array>

#include "zantorel/cos/info.hpp"
#include "zantorel/organize/xmp.hpp"

namespace zantorel::preflight {

namespace {

constexpr std::string_view kPdfaIdNamespace = "http://www.aiim.org/pdfa/ns/id/";

struct PropertyLine {
    std::string_view key;
    std::string_view open;
    std::string_view close;
};

constexpr std::array<PropertyLine, 6> kTextLines{{
    {"Title", "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">", "</rdf:li></rdf:Alt></dc:title>"},
    {"Author", "<dc:creator><rdf:Seq><rdf:li>", "</rdf:li></rdf:Seq></dc:creator>"},
    {"Subject", "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">", "</rdf:li></rdf:Alt></dc:description>"},
    {"Keywords", "<pdf:Keywords>", "</pdf:Keywords>"},
    {"Producer", "<pdf:Producer>", "</pdf:Producer>"},
    {"Creator", "<xmp:CreatorTool>", "</xmp:CreatorTool>"},
}};

constexpr std::array<PropertyLine, 2> kDateLines{{
    {"CreationDate", "<xmp:CreateDate>", "</xmp:CreateDate>"},
    {"ModDate", "<xmp:ModifyDate>", "</xmp:ModifyDate>"},
}};

void append_line(std::string& body, const PropertyLine& line, std::string_view value) {
    body += "   ";
    body += line.open;
    body += value;
    body += line.close;
    body += '\n';
}

}  // namespace

std::string_view level_name(PdfaLevel level) noexcept { return level == PdfaLevel::A3b ? "PDF/A-3b" : "PDF/A-2b"; }

int level_part(PdfaLevel level) noexcept { return 2 + static_cast<int>(level); }

std::string escape_xml(std::string_view text) { return organize::xml_escape(text); }
std::string unescape_xml(std::string_view text) { return organize::xml_unescape(text); }
std::optional<std::string> pdf_date_to_xmp(std::string_view date) { return organize::pdf_date_to_xmp(date); }

std::optional<std::string> info_text(const cos::Document& doc, std::string_view key) {
    std::optional<std::string> text = cos::info_text(doc, key);
    if (!text || text->empty()) return std::nullopt;
    return text;
}

std::optional<std::string> read_xmp_property(std::string_view packet, std::string_view name) {
    return organize::xmp_property(packet, name);
}

std::string write_xmp_packet(const cos::Document& doc, PdfaLevel level, PdfaIdentification identification) {
    std::string body;
    for (const PropertyLine& line : kTextLines)
        if (auto text = preflight::info_text(doc, line.key)) append_line(body, line, escape_xml(*text));
    for (const PropertyLine& line : kDateLines)
        if (auto text = preflight::info_text(doc, line.key))
            if (auto date = pdf_date_to_xmp(*text)) append_line(body, line, *date);

    std::string out = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n";
    out += "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n";
    out += "<rdf:RDF xmlns:rdf=\"" + std::string(organize::kRdfNamespace) + "\">\n";
    out += "<rdf:Description rdf:about=\"\"\n";
    out += "xmlns:dc=\"" + std::string(organize::kDublinCoreNamespace) + "\"\n";
    out += "xmlns:pdf=\"" + std::string(organize::kPdfNamespace) + "\"\n";
    out += "xmlns:xmp=\"" + std::string(organize::kXmpBasicNamespace) + "\"";
    if (identification == PdfaIdentification::Claimed) {
        out += "\nxmlns:pdfaid=\"" + std::string(kPdfaIdNamespace) + "\">\n";
        out += "<pdfaid:part>" + std::to_string(level_part(level)) + "</pdfaid:part>\n";
        out += "<pdfaid:conformance>B</pdfaid:conformance>\n";
    } else {
        out += ">\n";
    }
    out += body;
    out += "  </rdf:Description>\n";
    out += "</rdf:RDF>\n";
    out += "</x:xmpmeta>\n";
    out += "<?xpacket end=\"w\"?>";
    return out;
}

}  // namespace zantorel::preflight
