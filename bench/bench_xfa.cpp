// links: zt_xfa zt_cos zt_base
// Reads an XFA form the way opening it does: the packets of the PDF, the template and
// the data tree. Prints the milliseconds of each step, the template's node count and
// whether the data tree was read. With --nodes, the number of XML nodes of a text.
//   bench_xfa FILE.pdf
//   bench_xfa --nodes FILE.xml
#include <chrono>
#include <cstdio>
#include <string_view>

#include "zantorel/base/util.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/xfa/packets.hpp"
#include "zantorel/xfa/template.hpp"

using namespace zantorel;

namespace {

double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

std::size_t count_nodes(const std::vector<xfa::TemplateNode>& nodes) {
    std::size_t n = nodes.size();
    for (const xfa::TemplateNode& node : nodes) {
        if (const auto* s = node.as_subform()) n += count_nodes(s->children);
        if (const auto* a = node.as_area()) n += count_nodes(a->children);
    }
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string_view(argv[1]) == "--nodes") {
        auto text = base::read_file(argv[2]);
        if (!text) return std::fprintf(stderr, "%s\n", text.error().c_str()), 1;
        const auto document = xfa::read_xml(base::as_chars(*text), xfa::XmlReadLimits{xfa::kMaxXmlDepth, SIZE_MAX});
        if (!document) return std::fprintf(stderr, "%s\n", document.error().message().c_str()), 1;
        std::printf("%zu\n", document->node_count() - 1);
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_xfa FILE.pdf\n");
        return 2;
    }
    auto bytes = base::read_file(argv[1]);
    if (!bytes) return std::fprintf(stderr, "%s\n", bytes.error().c_str()), 1;
    auto document = cos::Document::open_without_password(base::SharedBytes(std::move(*bytes)));
    if (!document) return std::fprintf(stderr, "%s\n", document.error().message().c_str()), 1;
    auto start = std::chrono::steady_clock::now();
    auto packets = xfa::read_xfa_packets(*document);
    if (!packets || !*packets) return std::fprintf(stderr, "no packets\n"), 1;
    const double packets_ms = ms_since(start);
    start = std::chrono::steady_clock::now();
    auto form = xfa::parse_template((*packets)->text);
    if (!form) return std::fprintf(stderr, "%s\n", form.error().message().c_str()), 1;
    const double template_ms = ms_since(start);
    start = std::chrono::steady_clock::now();
    const auto data = xfa::read_xfa_data((*packets)->text);
    const double data_ms = ms_since(start);
    std::printf("%.1f %.1f %.1f %zu %s\n", packets_ms, template_ms, data_ms, count_nodes(form->root.children) + 1,
                data ? "data" : "no-data");
    return 0;
}
