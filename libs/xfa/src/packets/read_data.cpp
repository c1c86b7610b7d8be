// The data tree of the joined packets.
#include "zantorel/xfa/packets.hpp"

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

XfaResult<XfaTemplateAndData> read_xfa_form(std::string_view text) {
    auto document = read_template_xml(text);
    if (!document) return std::unexpected(document.error());
    auto form_template = parse_template(*document);
    if (!form_template) return std::unexpected(form_template.error());
    return XfaTemplateAndData{std::move(*form_template), read_xfa_data(*document)};
}

}  // namespace zantorel::xfa
