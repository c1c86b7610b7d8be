#include "zantorel/organize/xmp.hpp"

#include <array>

#include "text_util.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/organize/info.hpp"
#include "zantorel/organize/pdfx.hpp"
#include "cos_names.hpp"

namespace zantorel::organize {

namespace {

struct InfoProperty {
    std::string_view key;
    std::string_view property;
    std::string_view namespace_uri;
    XmpValueKind kind;
};

constexpr std::array<InfoProperty, 6> kInfoProperties{{
    {"Title", "dc:title", kDublinCoreNamespace, XmpValueKind::LangAlt},
    {"Author", "dc:creator", kDublinCoreNamespace, XmpValueKind::Seq},
    {"Subject", "dc:description", kDublinCoreNamespace, XmpValueKind::LangAlt},
    {"Keywords", "pdf:Keywords", kPdfNamespace, XmpValueKind::Text},
    {"Creator", "xmp:CreatorTool", kXmpBasicNamespace, XmpValueKind::Text},
    {"Producer", "pdf:Producer", kPdfNamespace, XmpValueKind::Text},
}};

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (true) {
        const std::size_t hit = text.find(from, pos);
        if (hit == std::string_view::npos) break;
        out.append(text.substr(pos, hit - pos));
        out.append(to);
        pos = hit + from.size();
    }
    out.append(text.substr(pos));
    return out;
}

// The first byte after the white space that starts at i.
std::size_t skip_space(std::string_view text, std::size_t i) {
    while (detail::is_space_at(text, i)) {
        std::size_t length = 0;
        bool ok = false;
        base::decode_utf8_at(base::as_bytes(text), i, length, ok);
        i += length;
    }
    return i;
}

std::string element_text(std::string_view name, XmpValueKind kind, std::string_view value) {
    const std::string escaped = xml_escape(value);
    std::string out = "<" + std::string(name) + ">";
    switch (kind) {
        case XmpValueKind::LangAlt:
            out += "<rdf:Alt><rdf:li xml:lang=\"x-default\">" + escaped + "</rdf:li></rdf:Alt>";
            break;
        case XmpValueKind::Seq: out += "<rdf:Seq><rdf:li>" + escaped + "</rdf:li></rdf:Seq>"; break;
        case XmpValueKind::Text: out += escaped; break;
    }
    out += "</" + std::string(name) + ">";
    return out;
}

struct Span {
    std::size_t start;
    std::size_t end;
};

std::optional<Span> find_element(std::string_view packet, std::string_view name) {
    const std::string open = "<" + std::string(name);
    std::size_t pos = 0;
    while (true) {
        const std::size_t hit = packet.find(open, pos);
        if (hit == std::string_view::npos) return std::nullopt;
        const std::size_t after = hit + open.size();
        if (after < packet.size() && (packet[after] == '/' || packet[after] == '>' || detail::is_space_at(packet, after))) {
            const std::size_t close = packet.find('>', after);
            if (close == std::string_view::npos) return std::nullopt;
            if (packet[close - 1] == '/') return Span{hit, close + 1};
            const std::string closing = "</" + std::string(name) + ">";
            const std::size_t end = packet.find(closing, close + 1);
            if (end == std::string_view::npos) return std::nullopt;
            return Span{hit, end + closing.size()};
        }
        pos = hit + 1;
    }
}

std::optional<std::string> insert_xmp_description(std::string_view packet, std::string_view name,
                                                  std::string_view namespace_uri, const std::string& element) {
    const std::size_t colon = name.find(':');
    const std::string_view prefix = colon == std::string_view::npos ? name : name.substr(0, colon);
    const std::size_t at = packet.rfind("</rdf:RDF>");
    if (at == std::string_view::npos) return std::nullopt;
    std::string about;
    if (auto attr = find_xmp_attribute(packet, "rdf:about"))
        about = replace_all(packet.substr(attr->value_start, attr->value_end - attr->value_start), "\"", "&quot;");
    std::string out(packet.substr(0, at));
    out += "<rdf:Description rdf:about=\"" + about + "\" xmlns:" + std::string(prefix) + "=\"" +
           std::string(namespace_uri) + "\">" + element + "</rdf:Description>\n";
    out += packet.substr(at);
    return out;
}

}  // namespace

std::string xml_escape(std::string_view text) {
    std::string out = replace_all(text, "&", "&amp;");
    out = replace_all(out, "<", "&lt;");
    out = replace_all(out, ">", "&gt;");
    return replace_all(out, "\"", "&quot;");
}

std::string xml_unescape(std::string_view text) {
    std::string out = replace_all(text, "&lt;", "<");
    out = replace_all(out, "&gt;", ">");
    out = replace_all(out, "&quot;", "\"");
    out = replace_all(out, "&apos;", "'");
    return replace_all(out, "&amp;", "&");
}

std::optional<XmpAttribute> find_xmp_attribute(std::string_view packet, std::string_view name) {
    std::size_t pos = 0;
    while (true) {
        const std::size_t hit = packet.find(name, pos);
        if (hit == std::string_view::npos || name.empty()) return std::nullopt;
        pos = hit + 1;
        std::size_t before = 0;
        if (!detail::is_space_before(packet, hit, before)) continue;
        const std::size_t open = packet.rfind('<', hit);
        if (open == std::string_view::npos) continue;
        if (packet.find('>', open) < hit) continue;
        std::size_t i = hit + name.size();
        i = skip_space(packet, i);
        if (i >= packet.size() || packet[i] != '=') continue;
        i = skip_space(packet, i + 1);
        if (i >= packet.size() || (packet[i] != '"' && packet[i] != '\'')) continue;
        const char quote = packet[i];
        const std::size_t close = packet.find(quote, i + 1);
        if (close == std::string_view::npos) return std::nullopt;
        return XmpAttribute{hit, i + 1, close, quote};
    }
}

std::optional<std::string> set_xmp_property(std::string_view packet, std::string_view name,
                                            std::string_view namespace_uri, XmpValueKind kind,
                                            std::string_view value) {
    std::optional<std::string> element;
    if (!value.empty()) element = element_text(name, kind, value);
    if (std::optional<Span> found = find_element(packet, name)) {
        std::string out(packet.substr(0, found->start));
        if (element) out += *element;
        out += packet.substr(found->end);
        return out;
    }
    if (std::optional<XmpAttribute> attr = find_xmp_attribute(packet, name)) {
        if (kind == XmpValueKind::Text && element) {
            std::string escaped = xml_escape(value);
            if (attr->quote == '\'') escaped = replace_all(escaped, "'", "&apos;");
            std::string out(packet.substr(0, attr->value_start));
            out += escaped;
            out += packet.substr(attr->value_end);
            return out;
        }
        std::size_t cut = attr->start;
        for (std::size_t begin = 0; detail::is_space_before(packet, cut, begin);) cut = begin;
        std::string shortened(packet.substr(0, cut));
        shortened += packet.substr(attr->value_end + 1);
        if (!element) return shortened;
        return insert_xmp_description(shortened, name, namespace_uri, *element);
    }
    if (!element) return std::nullopt;
    return insert_xmp_description(packet, name, namespace_uri, *element);
}

std::optional<std::string> xmp_simple_value(std::string_view packet, std::string_view name) {
    for (char quote : {'"', '\''}) {
        const std::string pattern = std::string(name) + "=" + quote;
        const std::size_t hit = packet.find(pattern);
        if (hit == std::string_view::npos) continue;
        const std::size_t start = hit + pattern.size();
        const std::size_t end = packet.find(quote, start);
        if (end == std::string_view::npos) return std::nullopt;
        std::string value = xml_unescape(packet.substr(start, end - start));
        if (value.empty()) return std::nullopt;
        return value;
    }
    const std::string open = "<" + std::string(name) + ">";
    const std::string close = "</" + std::string(name) + ">";
    const std::size_t start = packet.find(open);
    if (start == std::string_view::npos) return std::nullopt;
    const std::size_t end = packet.find(close, start + open.size());
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view inner =
        detail::trim_unicode_space(packet.substr(start + open.size(), end - start - open.size()));
    std::string value = xml_unescape(inner);
    if (value.empty()) return std::nullopt;
    return value;
}

void sync_xmp_info_entry(Document& doc, std::string_view key, std::string_view value) {
    const InfoProperty* property = nullptr;
    for (const InfoProperty& p : kInfoProperties)
        if (p.key == key) property = &p;
    if (!property) return;
    const std::optional<ObjectId> catalog = doc.catalog_id();
    if (!catalog) return;
    const cos::ObjectRef catalog_object = doc.get_object(catalog->number);
    const Dictionary* cat = catalog_object->as_dictionary();
    if (!cat) return;
    const std::optional<ObjectId> metadata = cat->get_reference("Metadata");
    if (!metadata) return;
    const cos::ObjectRef object = doc.get_object(metadata->number);
    const cos::Stream* stream = object->as_stream();
    if (!stream) return;
    auto decoded = stream->decoded_data_strict_limited(kMaxXmpPacket);
    if (!decoded) return;
    const std::string_view text(reinterpret_cast<const char*>(decoded->data()), decoded->size());
    if (!base::is_valid_utf8(text)) return;
    std::optional<std::string> packet =
        set_xmp_property(text, property->property, property->namespace_uri, property->kind, value);
    if (!packet) return;
    Dictionary dict = stream->dict;
    for (std::string_view k : {"Filter", "DecodeParms", "DL", "Length"}) dict.remove(k);
    doc.set_object(metadata->number, metadata->generation,
                   Object::stream(cos::Stream::make(std::move(dict), std::string_view(*packet))));
}

std::string pdfx_xmp_packet(const Document& doc, const PdfxState& state) {
    std::string out = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n";
    out += "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n";
    out += "<rdf:RDF xmlns:rdf=\"" + std::string(kRdfNamespace) + "\">\n";
    out += "<rdf:Description rdf:about=\"\"\n";
    out += "xmlns:dc=\"" + std::string(kDublinCoreNamespace) + "\"\n";
    out += "xmlns:pdf=\"" + std::string(kPdfNamespace) + "\"\n";
    out += "xmlns:pdfxid=\"" + std::string(kPdfxIdNamespace) + "\">\n";
    if (std::optional<std::string> title = info_text(doc, "Title"); title && !detail::trim_unicode_space(*title).empty())
        out += "   <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" + xml_escape(*title) +
               "</rdf:li></rdf:Alt></dc:title>\n";
    if (state.trapped) out += "   <pdf:Trapped>" + *state.trapped + "</pdf:Trapped>\n";
    out += "   <pdfxid:GTS_PDFXVersion>" + xml_escape(state.version.value_or("")) + "</pdfxid:GTS_PDFXVersion>\n";
    if (state.conformance)
        out += "   <pdfxid:GTS_PDFXConformance>" + xml_escape(*state.conformance) + "</pdfxid:GTS_PDFXConformance>\n";
    out += "  </rdf:Description>\n";
    out += "</rdf:RDF>\n";
    out += "</x:xmpmeta>\n";
    out += "<?xpacket end=\"w\"?>";
    return out;
}

}  // namespace zantorel::organize
