// XFA data files in and out: a data file read into elements and imported as the form's
// data, the data exported as an XDP or XML file, and the data edits of scripts and of
// image fields written through the data store.
#include "zantorel/base/base64.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/xfa/convert.hpp"
#include "zantorel/xfa/data_store.hpp"
#include "zantorel/xfa/packets.hpp"
#include "zantorel/xfa/xml.hpp"

#include "data/data_writer.hpp"
#include "xml/events.hpp"

namespace zantorel::xfa {

namespace {

constexpr std::size_t kMaxDataFileBytes = 16'777'216;
constexpr std::size_t kMaxDataFileDepth = 64;
static_assert(kMaxDataFileDepth <= kMaxXmlDepth, "the reader itself refuses what nests deeper");
constexpr std::uint64_t kMaxImportedElements = 1'000'000;
constexpr std::size_t kMaxPictureBytes = 8'388'608;
constexpr std::uint64_t kMaxInstances = 10'000;
constexpr std::string_view kXdpPdfNamespace = "http://ns.adobe.com/xdp/pdf/";

constexpr std::string_view kWrapStart =
    "<zantorel-wrap xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\" xmlns:xdp=\"http://ns.adobe.com/xdp/\">";
constexpr std::string_view kWrapEnd = "</zantorel-wrap>";

XfaError message(std::string text) { return XfaError::message_text(std::move(text)); }

// Builds the imported elements as a tree.
class DataElementTree final : public ImportedElements {
public:
    void open(std::string_view name, std::string_view namespace_name, std::span<const XmlAttribute> attributes) override {
        std::vector<DataElement>& siblings = open_.empty() ? top_ : open_.back().element->children;
        DataElement& element = siblings.emplace_back();
        element.name = std::string(name);
        if (!namespace_name.empty()) element.namespace_name = std::string(namespace_name);
        for (const XmlAttribute& a : attributes) {
            if (is_namespace_declaration(a)) continue;
            element.attributes.push_back({std::string(a.local_name),
                                          a.namespace_name.empty() ? std::nullopt : std::optional<std::string>(a.namespace_name),
                                          std::string(a.value)});
        }
        if (!open_.empty()) open_.back().had_child = true;
        open_.push_back({&element, false});
    }
    void text(std::string_view piece) override {
        if (!open_.empty()) open_.back().element->text.append(piece);
    }
    void close() override {
        if (open_.empty()) return;
        const Open element = open_.back();
        if (element.had_child && base::trim_white_space(element.element->text).empty()) element.element->text.clear();
        open_.pop_back();
    }
    std::vector<DataElement> take() { return std::move(top_); }

private:
    // Each points into its parent's children, which grow only while it is closed.
    struct Open {
        DataElement* element;
        bool had_child;
    };
    std::vector<DataElement> top_;
    std::vector<Open> open_;
};

// Finds the elements a data file imports as the reader goes: the children of the data
// element of an XDP, of a datasets element or of a data element itself, or the file's
// root itself; everything else is read (it must be well-formed) and passed over.
class DataFileReader final : public XmlEventSink {
public:
    DataFileReader(ImportedElements& out, const DataRootSource& data_root) : out_(out), data_root_(data_root) {}

    void start_element(std::string_view name, std::string_view namespace_name,
                       std::span<const XmlAttribute> attributes) override {
        ++depth_;
        if (depth_ == 1) take_root(name, namespace_name);
        if (in_imported()) return import(name, namespace_name, attributes);
        const bool xfa_data = namespace_name == kXfaDataNamespace;
        if (shape_ == Shape::Xdp && depth_ == 2 && !datasets_found_ && name == "datasets" && xfa_data) {
            datasets_found_ = true;
            datasets_open_ = true;
        } else if (!data_found_ && xfa_data && name == "data" &&
                   ((shape_ == Shape::Datasets && depth_ == 2) || (shape_ == Shape::Xdp && depth_ == 3 && datasets_open_))) {
            data_found_ = true;
            data_open_ = true;
            import_depth_ = depth_ + 1;
        }
    }
    void end_element() override {
        if (in_imported() && passing_on()) out_.close();
        if (data_open_ && depth_ + 1 == import_depth_) data_open_ = false;
        if (datasets_open_ && depth_ == 2) datasets_open_ = false;
        --depth_;
    }
    void content(XmlNodeKind kind, std::string_view piece, bool) override {
        if (kind != XmlNodeKind::ProcessingInstruction && in_imported() && passing_on()) out_.text(piece);
    }

    // Once the whole file has been read: why it is not form data, if it is not.
    std::optional<std::string> refusal() const {
        if (root_refusal_) return root_refusal_;
        if (too_many_) return "the data file holds too many nodes";
        if (shape_ == Shape::Xdp && !datasets_found_) return "the XDP holds no datasets";
        if ((shape_ == Shape::Xdp || shape_ == Shape::Datasets) && !data_found_) return "the datasets hold no data element";
        return std::nullopt;
    }
    std::uint64_t elements() const { return elements_; }

private:
    enum class Shape : std::uint8_t { Xdp, Datasets, Data, Plain };

    void take_root(std::string_view name, std::string_view namespace_name) {
        const bool xfa_data = namespace_name == kXfaDataNamespace;
        if (name == "datasets" && xfa_data) {
            shape_ = Shape::Datasets;
        } else if (name == "data" && xfa_data) {
            shape_ = Shape::Data;
            data_found_ = true;
            data_open_ = true;
            import_depth_ = 2;
        } else if (name == "xdp") {
            shape_ = Shape::Xdp;
        } else if (!namespace_name.empty()) {
            root_refusal_ = "<" + std::string(name) + "> is not XFA form data";
        } else if (const std::optional<std::string> data_root = data_root_(); data_root && name != *data_root) {
            root_refusal_ =
                "the data file's root is <" + std::string(name) + ">; this form's data root is <" + *data_root + ">";
        } else {
            // The root is imported itself; nothing follows it.
            data_open_ = true;
            import_depth_ = 1;
        }
    }
    // Inside the elements imported: below the data element while it is open.
    bool in_imported() const { return data_open_ && depth_ >= import_depth_; }
    bool passing_on() const { return !too_many_; }

    void import(std::string_view name, std::string_view namespace_name, std::span<const XmlAttribute> attributes) {
        if (!passing_on()) return;
        // The depth below the data element (the root imported itself is at 0).
        const std::size_t depth = depth_ - import_depth_ + (import_depth_ == 1 ? 0 : 1);
        if (depth > kMaxDataFileDepth || elements_ == kMaxImportedElements) {
            too_many_ = true;
            return;
        }
        ++elements_;
        out_.open(name, namespace_name, attributes);
    }

    ImportedElements& out_;
    const DataRootSource& data_root_;
    Shape shape_ = Shape::Plain;
    std::size_t depth_ = 0;
    std::size_t import_depth_ = 0;  // the depth of the imported elements at the top
    std::uint64_t elements_ = 0;
    bool datasets_found_ = false;
    bool datasets_open_ = false;
    bool data_found_ = false;
    bool data_open_ = false;  // the elements below are imported
    bool too_many_ = false;   // nothing more is passed on
    std::optional<std::string> root_refusal_;
};

// Reads a data file into `out`: the number of elements imported, or why the file is not form data.
XfaResult<std::uint64_t> read_data_file(std::string_view text, const DataRootSource& data_root, ImportedElements& out) {
    if (text.size() > kMaxDataFileBytes) return std::unexpected(message("the data file is larger than 16 MB"));
    while (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    DataFileReader reader(out, data_root);
    // The reader holds the nesting to the data file's bound.
    auto read = read_xml_events(text, XmlReadLimits{kMaxDataFileDepth, kXmlNodeLimit}, reader);
    if (!read && read.error().kind == XmlError::Kind::TooDeep)
        return std::unexpected(message("the data file nests more than 64 levels deep"));
    if (!read) return std::unexpected(message("the data file is not XML: " + read.error().message()));
    if (auto refused = reader.refusal()) return std::unexpected(message(std::move(*refused)));
    return reader.elements();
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
    DataElementTree tree;
    auto read = read_data_file(text, [&] { return data_root; }, tree);
    if (!read) return std::unexpected(read.error());
    return tree.take();
}

XfaResult<XfaImport> import_xfa_data(cos::Document& document, std::string_view text,
                                     const std::optional<std::string>& data_root, std::optional<cos::ObjectId> reuse) {
    return import_xfa_data(document, text, [&] { return data_root; }, reuse);
}

XfaResult<XfaImport> import_xfa_data(cos::Document& document, std::string_view text, const DataRootSource& data_root,
                                     std::optional<cos::ObjectId> reuse) {
    // Written as it is read: no tree of the file's elements is built.
    DataTextWriter writer("xfa");
    auto count = read_data_file(text, data_root, writer);
    if (!count) return std::unexpected(count.error());
    std::vector<XfaDataEdit> edits(1);
    edits.front().change = writer.take();
    auto written = write_xfa_data(document, std::move(edits), reuse);
    if (!written) return std::unexpected(written.error());
    if (!written->changed)
        return std::unexpected(message(written->warnings.empty() ? "the data could not be written" : written->warnings.front()));
    return XfaImport{std::move(*written), *count};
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
