// Reading the tree: node handles over the document's arrays, and the bounded element text.
#include <algorithm>

#include "xml/node_flags.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/xfa/xml.hpp"

namespace zantorel::xfa {

using detail::kNoNode;

namespace {

constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

}  // namespace

const detail::XmlNodeRecord& XmlNode::record() const noexcept { return document_->nodes_[id_]; }

XmlNodeKind XmlNode::kind() const noexcept { return record().kind; }

bool XmlNode::is_cdata() const noexcept { return document_ && (record().flags & detail::kCdataFlag); }

XmlRange XmlNode::range() const noexcept {
    if (!document_) return {};
    return {record().start, record().end};
}

std::string_view XmlNode::source_slice() const noexcept {
    if (!document_) return {};
    const XmlRange r = range();
    return document_->source_.substr(r.start, r.end - r.start);
}

std::string_view XmlNode::local_name() const noexcept {
    if (!document_) return {};
    const auto& r = record();
    if (r.kind != XmlNodeKind::Element && r.kind != XmlNodeKind::ProcessingInstruction) return {};
    return document_->name(r.name);
}

std::string_view XmlNode::prefix() const noexcept {
    if (!is_element()) return {};
    return document_->name(record().prefix);
}

std::string_view XmlNode::namespace_name() const noexcept {
    if (!is_element()) return {};
    return document_->name(record().namespace_name);
}

std::string_view XmlNode::text() const noexcept {
    if (!document_) return {};
    const auto& r = record();
    if (r.kind == XmlNodeKind::Element || r.kind == XmlNodeKind::Document) return {};
    if (r.flags & detail::kFromSourceFlag) return document_->source_.substr(r.first, r.count);
    return document_->pooled(r.first, r.count);
}

XmlNode XmlNode::parent() const noexcept {
    if (!document_ || record().parent == kNoNode) return {};
    return XmlNode(document_, record().parent);
}

XmlNode XmlNode::first_child() const noexcept {
    if (!document_ || record().first_child == kNoNode) return {};
    return XmlNode(document_, record().first_child);
}

XmlNode XmlNode::next_sibling() const noexcept {
    if (!document_ || record().next_sibling == kNoNode) return {};
    return XmlNode(document_, record().next_sibling);
}

XmlNode XmlNode::next_after_subtree(XmlNode top) const noexcept {
    for (XmlNode at = *this; at && at != top; at = at.parent())
        if (XmlNode sibling = at.next_sibling()) return sibling;
    return {};
}

XmlNode XmlNode::next_in(XmlNode top) const noexcept {
    if (XmlNode child = first_child()) return child;
    if (*this == top) return {};
    return next_after_subtree(top);
}

XmlNode XmlNode::child_element(std::string_view name) const noexcept {
    for (XmlNode child : child_elements())
        if (child.local_name() == name) return child;
    return {};
}

XmlNode XmlNode::first_child_element() const noexcept {
    for (XmlNode child : child_elements()) return child;
    return {};
}

std::optional<std::string_view> XmlNode::attribute(std::string_view name) const noexcept {
    if (!is_element()) return std::nullopt;
    const auto& r = record();
    for (std::uint32_t i = 0; i < r.count; ++i) {
        const detail::XmlAttributeRecord& a = document_->attributes_[r.first + i];
        if (a.prefix == 0 && document_->name(a.name) == name) return document_->pooled(a.value, a.length);
    }
    return std::nullopt;
}

std::size_t XmlNode::attribute_count() const noexcept { return is_element() ? record().count : 0; }

XmlAttribute XmlNode::attribute_at(std::size_t index) const noexcept {
    const detail::XmlAttributeRecord& a = document_->attributes_[record().first + index];
    return {document_->name(a.name), document_->name(a.prefix), document_->name(a.namespace_name),
            document_->pooled(a.value, a.length)};
}

std::vector<XmlAttribute> XmlNode::attributes() const {
    std::vector<XmlAttribute> list;
    const std::size_t n = attribute_count();
    list.reserve(n);
    for (std::size_t i = 0; i < n; ++i) list.push_back(attribute_at(i));
    return list;
}

std::vector<XmlNamespaceBinding> XmlNode::namespace_declarations() const {
    std::vector<XmlNamespaceBinding> list;
    if (!is_element()) return list;
    const auto& r = record();
    for (std::uint32_t i = 0; i < r.declaration_count; ++i) {
        const detail::XmlDeclarationRecord& d = document_->declarations_[r.declarations + i];
        list.push_back({document_->name(d.prefix), document_->name(d.namespace_name)});
    }
    return list;
}

std::optional<std::string_view> XmlNode::lookup_namespace(std::string_view prefix) const {
    if (prefix == "xml") return kXmlNamespace;
    for (XmlNode at = *this; at; at = at.parent()) {
        if (!at.is_element()) continue;
        const auto& r = at.record();
        for (std::uint32_t i = 0; i < r.declaration_count; ++i) {
            const detail::XmlDeclarationRecord& d = document_->declarations_[r.declarations + i];
            if (document_->name(d.prefix) != prefix) continue;
            const std::string_view name = document_->name(d.namespace_name);
            if (name.empty()) return std::nullopt;  // xmlns="" takes the default namespace away
            return name;
        }
    }
    return std::nullopt;
}

XmlNode XmlDocument::root_element() const noexcept {
    for (XmlNode child : root().child_elements()) return child;
    return {};
}

XmlNode XmlDocument::node(std::uint32_t id) const noexcept {
    if (id >= nodes_.size()) return {};
    return XmlNode(this, id);
}

std::string element_text(XmlNode element) {
    std::string joined;
    if (!element) return joined;
    for (XmlNode at = element.first_child(); at; at = at.next_in(element)) {
        if (!at.is_text()) continue;
        // Enough to finish the character that begins last before the limit.
        joined.append(at.text().substr(0, kElementTextLimit + 4 - joined.size()));
        if (joined.size() > kElementTextLimit) {
            // Keep every character that begins before the limit.
            std::size_t last = kElementTextLimit - 1;
            while (last > 0 && (static_cast<unsigned char>(joined[last]) & 0xC0) == 0x80) --last;
            const base::Utf8Char ch = base::decode_utf8(joined, last);
            joined.resize(std::min(joined.size(), last + ch.length));
            break;
        }
    }
    return joined;
}

}  // namespace zantorel::xfa
