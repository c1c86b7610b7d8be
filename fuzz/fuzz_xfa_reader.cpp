// links: zt_xfa
// Reads arbitrary bytes as XML with the form model's reader. Whatever it accepts must
// give ranges that nest: every node inside its parent, after its previous sibling, an
// element's range starting with "<" and ending with ">", character data holding no "<";
// and the element text of the root stays within its bound.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "zantorel/xfa/xml.hpp"

using namespace zantorel::xfa;

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto document = read_xml(text, XmlReadLimits{kMaxXmlDepth, 100'000});
    if (!document) return 0;
    for (std::uint32_t id = 1; id < document->node_count(); ++id) {
        const XmlNode node = document->node(id);
        const XmlRange r = node.range();
        if (r.start > r.end || r.end > text.size()) fail("a range outside the text");
        const XmlRange p = node.parent().range();
        if (r.start < p.start || r.end > p.end) fail("a node outside its parent");
        if (XmlNode next = node.next_sibling(); next && next.range().start < r.end) fail("siblings overlap");
        const std::string_view slice = node.source_slice();
        if (node.is_element() && (!slice.starts_with('<') || !slice.ends_with('>'))) fail("an element's range is no tag");
        if (node.is_text() && !node.is_cdata() && slice.find('<') != std::string_view::npos) fail("character data holds markup");
        if (node.is_element() && node.local_name().empty()) fail("an element without a name");
    }
    if (element_text(document->root_element()).size() > kElementTextLimit + 4) fail("element text past its bound");
    return 0;
}
