// XFA data files in and out: a data file read into elements and imported as the form's
// data, the data exported as an XDP or XML file, and the data edits of scripts and of
// image fields written through the data store.
#include "zantorel/base/base64.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/xfa/convert.hpp"
#include "zantorel/xfa/data_store.hpp"
#include "zantorel/xfa/packets.hpp"
#include "zantorel/xfa/xml.hpp"

namespace zantorel::xfa {

namespace {

constexpr std::size_t kMaxDataFileBytes = 16'777'216;
constexpr std::size_t kMaxDataFileDepth = 64;
static_assert(kMaxDataFileDepth <= kMaxXmlDepth, "the reader itself refuses what nests deeper");
constexpr std::uint64_t kMaxImportedElements = 1'000'000;
constexpr std::size_t kMaxPictureBytes = 8'388'608;
constexpr std::uint64_t kMaxInstances = 10'000;
constexpr std::string_view kXdpPdfNamespace = "http://ns.adobe.com/xdp/pdf/";
constexpr std::string_view kNamespaceDeclarations = "http://www.w3.org/2000/xmlns/";

constexpr std::string_view kWrapStart =
    "<zantorel-wrap xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\" xmlns:xdp=\"http://ns.adobe.com/xdp/\">";
constexpr std::string_view kWrapEnd = "</zantorel-wrap>";

XfaError message(std::string text) { return XfaError::message_text(std::move(text)); }

std::optional<DataElement> element_from_node(XmlNode element, std::size_t depth, std::uint64_t& budget) {
    if (depth > kMaxDataFileDepth || budget == 0) return std::nullopt;
    --budget;
    DataElement out;
    bool had_child = false;
    for (XmlNode child : element.children()) {
        if (child.is_element()) {
            auto converted = element_from_node(child, depth + 1, budget);
            if (!converted) return std::nullopt;
            out.children.push_back(std::move(*converted));
            had_child = true;
        } else if (child.kind() != XmlNodeKind::ProcessingInstruction) {
            out.text += child.text();
        }
    }
    if (had_child && base::trim_white_space(out.text).empty()) out.text.clear();
    out.name = std::string(element.local_name());
    if (!element.namespace_name().empty()) out.namespace_name = std::string(element.namespace_name());
    for (const XmlAttribute& a : element.attributes()) {
        if (a.local_name == "xmlns" || a.namespace_name == kNamespaceDeclarations) continue;
        out.attributes.push_back({std::string(a.local_name),
                                  a.namespace_name.empty() ? std::nullopt : std::optional<std::string>(a.namespace_name),
                                  std::string(a.value)});
    }
    return out;
}

XmlNode data_child(XmlNode parent, std::string_view name) {
    for (XmlNode child : parent.child_elements())
        if (child.local_name() == name && child.namespace_name() == kXfaDataNamespace) return child;
    return {};
}

// The element's source text with the namespace declarations in scope that its start tag lacks.
std::optional<std::string> element_text_with_namespaces(std::string_view source, XmlNode element) {
    const XmlRange range = element.range();
    char quote = 0;
    std::optional<std::size_t> gt;
    for (std::size_t i = range.start; i < range.end; ++i) {
        const char c = source[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            gt = i;
            break;
        }
    }
    if (!gt) return std::nullopt;
    const std::string_view start_tag = source.substr(range.start, *gt + 1 - range.start);
    std::string extra;
    std::vector<std::string> seen;
    for (XmlNode at = element; at && at.is_element(); at = at.parent())
        for (const XmlNamespaceBinding& binding : at.namespace_declarations()) {
            const std::string declaration =
                binding.prefix.empty() ? "xmlns=" : "xmlns:" + std::string(binding.prefix) + "=";
            if (std::ranges::find(seen, declaration) != seen.end()) continue;
            seen.push_back(declaration);
            if (start_tag.find(declaration) != std::string_view::npos) continue;
            extra += " " + declaration + "\"" + escape_xml_text(binding.namespace_name).text + "\"";
        }
    std::string text(source.substr(range.start, range.end - range.start));
    if (extra.empty()) return text;
    const std::optional<std::string> name = element_tag_name(source, range.start, range.end);
    if (!name) return std::nullopt;
    text.insert(1 + name->size(), extra);
    return text;
}

// The datasets packet's text (or the whole XFA stream's), or none.
XfaResult<std::optional<std::string>> read_datasets_text(const cos::Document& document) {
    const std::optional<AcroFormCopy> acroform = read_acroform(document);
    const cos::Object* entry = acroform ? acroform->dictionary.get("XFA") : nullptr;
    if (!entry) return std::optional<std::string>();
    const cos::ObjectRef xfa = document.resolve(*entry);
    cos::Object packet;
    if (const cos::Array* array = xfa->as_array()) {
        const std::optional<std::size_t> p = find_datasets_packet(*array);
        if (!p) return std::optional<std::string>();
        packet = (*array)[*p + 1];
    } else if (xfa->as_stream()) {
        packet = *entry;
    } else {
        return std::optional<std::string>();
    }
    const cos::ObjectRef object = document.resolve(packet);
    const cos::Stream* stream = object->as_stream();
    if (!stream) return std::optional<std::string>();
    auto bytes = stream->decoded_data_limited(kMaxPacketBytes);
    if (!bytes) return std::unexpected(XfaError(bytes.error()));
    std::optional<PacketText> text = decode_packet_text(*bytes);
    if (!text) return std::optional<std::string>();
    return std::optional<std::string>(std::move(text->text));
}

struct ExportedTexts {
    std::string datasets;
    std::string data_root;
};

ExportedTexts empty_datasets() {
    return {"<xfa:datasets xmlns:xfa=\"" + std::string(kXfaDataNamespace) + "\"><xfa:data></xfa:data></xfa:datasets>", ""};
}

XfaResult<ExportedTexts> exported_texts(const std::string& text) {
    const XfaError unreadable = message("the XFA data could not be read");
    if (max_element_depth(text) > kMaxXmlDepth) return std::unexpected(unreadable);
    std::string source = text;
    auto parsed = read_xml(source);
    if (!parsed) {
        source = std::string(kWrapStart) + text + std::string(kWrapEnd);
        parsed = read_xml(source);
        if (!parsed) return std::unexpected(unreadable);
    }
    XmlNode datasets;
    const XmlNode top = parsed->root();
    for (XmlNode node = top.next_in(top); node; node = node.next_in(top))
        if (node.is_element() && node.local_name() == "datasets") {
            datasets = node;
            break;
        }
    if (!datasets) return empty_datasets();
    ExportedTexts out;
    if (const XmlNode data = datasets.child_element("data")) {
        std::size_t count = 0;
        XmlNode only;
        for (XmlNode child : data.child_elements()) {
            ++count;
            only = child;
        }
        auto root_text = element_text_with_namespaces(source, count == 1 ? only : data);
        if (!root_text) return std::unexpected(unreadable);
        out.data_root = std::move(*root_text);
    }
    auto datasets_text = element_text_with_namespaces(source, datasets);
    if (!datasets_text) return std::unexpected(unreadable);
    out.datasets = std::move(*datasets_text);
    return out;
}

std::string step_text(const DataPath& path) {
    std::string out;
    for (const DataStep& step : path)
        out += (out.empty() ? "" : ".") + step.name + "[" + std::to_string(step.occurrence) + "]";
    return out;
}

// Keeps the last record of each (data path, create_empty), in the order kept.
void close_group(std::vector<XfaFieldValue>& group, std::vector<XfaDataEdit>& edits) {
    if (group.empty()) return;
    std::vector<XfaFieldValue> kept;
    for (std::size_t i = 0; i < group.size(); ++i) {
        bool later = false;
        for (std::size_t j = i + 1; j < group.size() && !later; ++j)
            later = group[j].data_path == group[i].data_path && group[j].create_empty == group[i].create_empty;
        if (!later) kept.push_back(std::move(group[i]));
    }
    edits.push_back({XfaDataEdit::WriteValues{std::move(kept)}});
    group.clear();
}

}  // namespace

std::uint64_t count_data_elements(const std::vector<DataElement>& elements) {
    std::uint64_t count = 0;
    for (const DataElement& element : elements) count += 1 + count_data_elements(element.children);
    return count;
}

XfaResult<std::vector<DataElement>> read_xfa_data_file(std::string_view text, const std::optional<std::string>& data_root) {
    if (text.size() > kMaxDataFileBytes) return std::unexpected(message("the data file is larger than 16 MB"));
    while (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    // The reader measures the nesting before it parses, against the data file's bound.
    auto parsed = read_xml(text, XmlReadLimits{kMaxDataFileDepth, kXmlNodeLimit});
    if (!parsed && parsed.error().kind == XmlError::Kind::TooDeep)
        return std::unexpected(message("the data file nests more than 64 levels deep"));
    if (!parsed) return std::unexpected(message("the data file is not XML: " + parsed.error().message()));
    const XmlNode root = parsed->root_element();
    if (!root) return std::unexpected(message("the data file is not XML: it holds no element"));
    const std::string_view name = root.local_name();
    const bool xfa_data = root.namespace_name() == kXfaDataNamespace;
    XmlNode data;
    if (name == "datasets" && xfa_data) {
        data = data_child(root, "data");
        if (!data) return std::unexpected(message("the datasets hold no data element"));
    } else if (name == "data" && xfa_data) {
        data = root;
    } else if (name == "xdp") {
        const XmlNode datasets = data_child(root, "datasets");
        if (!datasets) return std::unexpected(message("the XDP holds no datasets"));
        data = data_child(datasets, "data");
        if (!data) return std::unexpected(message("the datasets hold no data element"));
    } else {
        if (!root.namespace_name().empty()) return std::unexpected(message("<" + std::string(name) + "> is not XFA form data"));
        if (data_root && name != *data_root)
            return std::unexpected(message("the data file's root is <" + std::string(name) + ">; this form's data root is <" +
                                           *data_root + ">"));
        std::uint64_t budget = kMaxImportedElements;
        auto element = element_from_node(root, 0, budget);
        if (!element) return std::unexpected(message("the data file holds too many nodes"));
        return std::vector<DataElement>{std::move(*element)};
    }
    std::vector<DataElement> out;
    std::uint64_t budget = kMaxImportedElements;
    for (XmlNode child : data.child_elements()) {
        auto element = element_from_node(child, 1, budget);
        if (!element) return std::unexpected(message("the data file holds too many nodes"));
        out.push_back(std::move(*element));
    }
    return out;
}

XfaResult<XfaImport> import_xfa_data(cos::Document& document, std::string_view text,
                                     const std::optional<std::string>& data_root, std::optional<cos::ObjectId> reuse) {
    auto elements = read_xfa_data_file(text, data_root);
    if (!elements) return std::unexpected(elements.error());
    const std::uint64_t count = count_data_elements(*elements);
    // Built in place: a braced list would copy every element of the data.
    std::vector<XfaDataEdit> edits;
    edits.push_back(XfaDataEdit{XfaDataEdit::ReplaceData{std::move(*elements)}});
    auto written = write_xfa_data(document, std::move(edits), reuse);
    if (!written) return std::unexpected(written.error());
    if (!written->changed)
        return std::unexpected(message(written->warnings.empty() ? "the data could not be written" : written->warnings.front()));
    return XfaImport{std::move(*written), count};
}

XfaResult<std::string> export_xfa_data(const cos::Document& document, bool as_xdp, std::string_view href) {
    auto packets = read_xfa_packets(document);
    if (!packets) return std::unexpected(packets.error());
    if (!*packets) return std::unexpected(XfaError::not_xfa());
    auto text = read_datasets_text(document);
    if (!text) return std::unexpected(text.error());
    ExportedTexts texts = empty_datasets();
    if (*text) {
        auto read = exported_texts(**text);
        if (!read) return std::unexpected(read.error());
        texts = std::move(*read);
    }
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    if (as_xdp) {
        out += "<xdp:xdp xmlns:xdp=\"" + std::string(kXdpNamespace) + "\">\n" + texts.datasets + "\n<pdf href=\"" +
               escape_xml_text(href).text + "\" xmlns=\"" + std::string(kXdpPdfNamespace) + "\"/>\n</xdp:xdp>\n";
    } else {
        out += (texts.data_root.empty() ? texts.datasets : texts.data_root) + "\n";
    }
    return out;
}

XfaResult<XfaWriteResult> write_data_edits(cos::Document& document, const std::vector<DataEdit>& edits,
                                           std::optional<cos::ObjectId> reuse) {
    std::vector<XfaDataEdit> out;
    std::vector<XfaFieldValue> group;
    for (const DataEdit& edit : edits) {
        if (const auto* set = std::get_if<DataEdit::SetValue>(&edit.change)) {
            if (!set->path.empty()) group.push_back({step_text(set->path), set->path, set->value, false});
        } else if (const auto* instances = std::get_if<DataEdit::SetInstances>(&edit.change)) {
            for (std::uint64_t i = 0; i < std::min(instances->count, kMaxInstances); ++i) {
                DataPath path = instances->path;
                path.push_back({instances->name, i});
                group.push_back({instances->name + "[" + std::to_string(i) + "]", std::move(path), "", true});
            }
        } else if (const auto* remove = std::get_if<DataEdit::Remove>(&edit.change); remove && !remove->path.empty()) {
            close_group(group, out);
            out.push_back({XfaDataEdit::RemoveNode{remove->path}});
        }
    }
    close_group(group, out);
    return write_xfa_data(document, out, reuse);
}

XfaResult<XfaWriteResult> write_xfa_picture(cos::Document& document, const DataPath& path, std::string_view content_type,
                                            base::ByteView bytes, std::optional<cos::ObjectId> reuse) {
    if (path.empty()) return std::unexpected(message("a picture needs a data path"));
    if (bytes.size() > kMaxPictureBytes) return std::unexpected(message("the picture is larger than 8 MB"));
    std::string type;
    std::size_t taken = 0;
    base::for_each_utf8(content_type, [&](char32_t c) {
        if (taken++ >= 64) return;
        if (c < 0x80 && (std::isalnum(static_cast<int>(c)) || c == '+' || c == '-' || c == '.' || c == '/'))
            type.push_back(static_cast<char>(c));
    });
    std::vector<XfaDataEdit> edits{{XfaDataEdit::WriteValues{{XfaFieldValue{"", path, "", true}}}},
                                   {XfaDataEdit::WritePicture{path, std::move(type), base::encode_base64(bytes)}}};
    return write_xfa_data(document, edits, reuse);
}

}  // namespace zantorel::xfa
