// The data tree of the joined packets.
#include "zantorel/xfa/packets.hpp"

namespace zantorel::xfa {

std::optional<DataNode> read_xfa_data(std::string_view text) {
    auto document = read_xml(text, XmlReadLimits{kMaxXmlDepth, kXmlNodeLimit});
    if (!document) return std::nullopt;
    const XmlNode top = document->root();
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

}  // namespace zantorel::xfa
