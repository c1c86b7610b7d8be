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

// The text without the characters XML 1.0 does not allow in a document: the C0
// controls other than tab, line feed and carriage return, and U+FFFE and U+FFFF. A
// title holding one would make the whole packet ill-formed.
std::string without_forbidden_characters(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') {
            ++i;
            continue;
        }
        if (text.substr(i, 3) == "\xEF\xBF\xBE" || text.substr(i, 3) == "\xEF\xBF\xBF") {
            i += 3;
            continue;
        }
        out.push_back(text[i++]);
    }
    return out;
}

std::string xml_escape(std::string_view text) {
    std::string out = replace_all(without_forbidden_characters(text), "&", "&amp;");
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

namespace {

// The value of the first attribute written name="..." (or with apostrophes, when no
// double-quoted one exists): none when neither form occurs; an empty inner optional
// when the closing quote is missing.
std::optional<std::optional<std::string_view>> attribute_value(std::string_view packet, std::string_view name) {
    for (char quote : {'"', '\''}) {
        const std::string pattern = std::string(name) + "=" + quote;
        const std::size_t hit = packet.find(pattern);
        if (hit == std::string_view::npos) continue;
        const std::size_t start = hit + pattern.size();
        const std::size_t end = packet.find(quote, start);
        if (end == std::string_view::npos) return std::optional<std::string_view>{};
        return std::optional<std::string_view>{packet.substr(start, end - start)};
    }
    return std::nullopt;
}

// What stands between the first <name> and the </name> after it.
std::optional<std::string_view> element_content(std::string_view packet, std::string_view name) {
    const std::string open = "<" + std::string(name) + ">";
    const std::string close = "</" + std::string(name) + ">";
    const std::size_t start = packet.find(open);
    if (start == std::string_view::npos) return std::nullopt;
    const std::size_t end = packet.find(close, start + open.size());
    if (end == std::string_view::npos) return std::nullopt;
    return packet.substr(start + open.size(), end - start - open.size());
}

}  // namespace

std::optional<std::string> xmp_simple_value(std::string_view packet, std::string_view name) {
    std::optional<std::string> value;
    if (auto attribute = attribute_value(packet, name)) {
        if (!*attribute) return std::nullopt;
        value = xml_unescape(**attribute);
    } else if (auto content = element_content(packet, name)) {
        value = xml_unescape(detail::trim_unicode_space(*content));
    }
    if (!value || value->empty()) return std::nullopt;
    return value;
}

std::optional<std::string> xmp_property(std::string_view packet, std::string_view name) {
    if (auto attribute = attribute_value(packet, name)) {
        if (!*attribute) return std::nullopt;
        return xml_unescape(**attribute);
    }
    const std::optional<std::string_view> content = element_content(packet, name);
    if (!content) return std::nullopt;
    const std::size_t item = content->find("<rdf:li");
    if (item == std::string_view::npos) return xml_unescape(detail::trim_unicode_space(*content));
    const std::size_t open_end = content->find('>', item);
    if (open_end == std::string_view::npos) return std::nullopt;
    const std::size_t item_end = content->find("</rdf:li>", open_end + 1);
    if (item_end == std::string_view::npos) return std::nullopt;
    return xml_unescape(detail::trim_unicode_space(content->substr(open_end + 1, item_end - open_end - 1)));
}

namespace {

// The digits of `run` from `at`, `width` of them, or the fallback when the run ends
// before them.
std::string_view date_field(std::string_view run, std::size_t at, std::size_t width, std::string_view fallback) {
    return run.size() >= at + width ? run.substr(at, width) : fallback;
}

bool in_range(std::string_view digits, int low, int high) {
    const int value = std::stoi(std::string(digits));
    return value >= low && value <= high;
}

}  // namespace

std::optional<std::string> pdf_date_to_xmp(std::string_view date) {
    std::string_view text = base::trim_white_space(date);
    while (text.starts_with("D:")) text.remove_prefix(2);
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    if (digits < 4) return std::nullopt;
    const std::string_view run = text.substr(0, std::min<std::size_t>(digits, 14));
    const std::string_view year = run.substr(0, 4);
    const std::string_view month = date_field(run, 4, 2, "01"), day = date_field(run, 6, 2, "01");
    const std::string_view hour = date_field(run, 8, 2, "00"), minute = date_field(run, 10, 2, "00");
    const std::string_view second = date_field(run, 12, 2, "00");
    // A field out of its range would make a date no reader accepts; none is written.
    if (!in_range(month, 1, 12) || !in_range(day, 1, 31) || !in_range(hour, 0, 23) || !in_range(minute, 0, 59) ||
        !in_range(second, 0, 59))
        return std::nullopt;
    std::string zone = "Z";
    if (digits < text.size() && (text[digits] == '+' || text[digits] == '-')) {
        std::string offset;
        for (char c : text.substr(digits + 1))
            if (c >= '0' && c <= '9') offset.push_back(c);
        const std::string_view hours = date_field(offset, 0, 2, "00"), minutes = date_field(offset, 2, 2, "00");
        if (!in_range(hours, 0, 23) || !in_range(minutes, 0, 59)) return std::nullopt;
        zone = std::string(1, text[digits]) + std::string(hours) + ":" + std::string(minutes);
    }
    return std::string(year) + "-" + std::string(month) + "-" + std::string(day) + "T" + std::string(hour) + ":" +
           std::string(minute) + ":" + std::string(second) + zone;
}

namespace {

void sync_xmp_property(Document& doc, const InfoProperty* property, std::string_view value) {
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

}  // namespace

void sync_xmp_info_entry(Document& doc, std::string_view key, std::string_view value) {
    const InfoProperty* property = nullptr;
    for (const InfoProperty& p : kInfoProperties)
        if (p.key == key) property = &p;
    if (!property) return;
    sync_xmp_property(doc, property, value);
}

void sync_xmp_modify_date(Document& doc, std::string_view pdf_date) {
    static constexpr InfoProperty kModifyDate{"ModDate", "xmp:ModifyDate", kXmpBasicNamespace, XmpValueKind::Text};
    const std::optional<std::string> date = pdf_date_to_xmp(pdf_date);
    if (!date) return;
    sync_xmp_property(doc, &kModifyDate, *date);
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
