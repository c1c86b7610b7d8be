// The data tree of the joined packets.
#include "zantorel/xfa/packets.hpp"

#include "template/reading.hpp"
#include "xml/events.hpp"

namespace zantorel::xfa {

std::optional<DataNode> read_xfa_data(std::string_view text) {
    auto document = read_xml(text, XmlReadLimits{kMaxXmlDepth, kXmlNodeLimit});
    if (!document) return std::nullopt;
    return read_xfa_data(*document);
}

std::optional<DataNode> read_xfa_data(const XmlDocument& document) {
    // The reader keeps the document node beside the nodes it counts against its limit.
    if (document.node_count() > kXmlNodeLimit + 1) return std::nullopt;
    const XmlNode top = document.root();
    XmlNode datasets;
    for (XmlNode at = top.first_child(); at; at = at.next_in(top))
        if (at.is_element() && at.local_name() == "datasets") {
            datasets = at;
            break;
        }
    if (!datasets) return std::nullopt;
    const XmlNode data = datasets.child_element("data");
    if (!data) return std::nullopt;
    return DataNode::from_element(data, 0);
}

namespace {

// Builds the data tree from the content of the data element as the reader hands it on,
// as DataNode::from_element builds it from the element in a tree.
class DataNodeBuilder final : public XmlEventSink {
public:
    explicit DataNodeBuilder(std::string_view name) {
        root_.name = std::string(name);
        open_.push_back({&root_, nullptr, 0});
    }

    void start_element(std::string_view name, std::string_view, std::span<const XmlAttribute>) override {
        Open& parent = open_.back();
        parent.first_node_done = true;
        parent.feeding = false;
        Open child{nullptr, nullptr, parent.depth + 1};
        if (parent.node && parent.depth < kMaxDataDepth) {
            child.node = &parent.node->children.emplace_back();
            child.node->name = std::string(name);
        } else if (parent.node) {
            // Below the depth bound a node has no children: each child element gives it
            // the text it starts with.
            child.feeds = parent.node;
        }
        open_.push_back(child);
    }
    void end_element() override {
        if (open_.size() < 2) return;
        const Open& element = open_.back();
        if (element.node && !element.node->children.empty()) {
            element.node->value.clear();
            // The data stays for the whole layout: no room held past its children.
            element.node->children.shrink_to_fit();
        }
        open_.pop_back();
    }
    void content(XmlNodeKind kind, std::string_view piece, bool first) override {
        Open& element = open_.back();
        if (element.node && kind != XmlNodeKind::ProcessingInstruction) element.node->value.append(piece);
        if (!element.feeds) return;
        if (first && !element.first_node_done) {
            element.first_node_done = true;
            element.feeding = kind == XmlNodeKind::Text;
        } else if (first) {
            element.feeding = false;
        }
        if (element.feeding) element.feeds->value.append(piece);
    }
    DataNode take() {
        // The data element's own end is the tree's, not handed on.
        if (!root_.children.empty()) root_.value.clear();
        return std::move(root_);
    }

private:
    struct Open {
        DataNode* node;   // none past the depth bound; points into its parent's children
        DataNode* feeds;  // the node this element's first text goes to, when it has no node
        std::size_t depth;
        bool first_node_done = false;  // its first child node has begun
        bool feeding = false;          // its first child node is text, still being read
    };
    DataNode root_;
    std::vector<Open> open_;
};

// Hands the content of the first data element of the first datasets element to a
// DataNodeBuilder, and notes whether the template reader could have looked at any of it.
class DataDiversion final : public XmlDiversion, public XmlEventSink {
public:
    bool divert(XmlNode element) override {
        const std::string_view name = element.local_name();
        if (!datasets_) {
            if (name == "datasets") datasets_ = element;
            return false;
        }
        if (builder_ || name != "data" || element.parent() != datasets_) return false;
        // The template and a saved form state are read from elements of these names, and
        // from everything inside them: content they may read stays in the tree.
        for (XmlNode at = element; at && at.is_element(); at = at.parent())
            if (is_read_by_the_template(at.local_name())) return false;
        builder_.emplace(name);
        return true;
    }
    XmlEventSink& sink() override { return *this; }

    void start_element(std::string_view name, std::string_view namespace_name,
                       std::span<const XmlAttribute> attributes) override {
        if (is_read_by_the_template(name)) read_by_the_template_ = true;
        builder_->start_element(name, namespace_name, attributes);
    }
    void end_element() override { builder_->end_element(); }
    void content(XmlNodeKind kind, std::string_view piece, bool first) override { builder_->content(kind, piece, first); }

    // Whether the data was read from the content handed on: none was, or it holds an
    // element the template reader could have found in a whole tree.
    bool whole() const { return builder_ && !read_by_the_template_; }
    bool none() const { return !builder_; }
    DataNode take() { return builder_->take(); }

private:
    static bool is_read_by_the_template(std::string_view name) { return name == "template" || name == "form"; }

    XmlNode datasets_;
    std::optional<DataNodeBuilder> builder_;
    bool read_by_the_template_ = false;
};

XfaResult<XfaTemplateAndData> form_from_tree(const XmlDocument& document) {
    auto form_template = parse_template(document);
    if (!form_template) return std::unexpected(form_template.error());
    return XfaTemplateAndData{std::move(*form_template), read_xfa_data(document)};
}

}  // namespace

XfaResult<XfaTemplateAndData> read_xfa_form(std::string_view text) {
    // The data is built as it is read, without a tree of its own; the tree holds the rest.
    DataDiversion diversion;
    std::size_t left_out = 0;
    auto document = read_xml(text, XmlReadLimits{kMaxXmlDepth, kTemplateNodeLimit}, diversion, left_out);
    if (!document) return std::unexpected(detail::template_xml_error(document.error()));
    if (diversion.none()) return form_from_tree(*document);
    if (!diversion.whole()) {
        auto again = read_template_xml(text);
        if (!again) return std::unexpected(again.error());
        return form_from_tree(*again);
    }
    auto form_template = parse_template(*document);
    if (!form_template) return std::unexpected(form_template.error());
    // The reader keeps the document node beside the nodes it counts against its limit.
    std::optional<DataNode> data;
    if (document->node_count() + left_out <= kXmlNodeLimit + 1) data = diversion.take();
    return XfaTemplateAndData{std::move(*form_template), std::move(data)};
}

}  // namespace zantorel::xfa
