// links: zt_render zt_fonts zt_cos zt_base
// Inspecting untrusted bytes through both structure sources, and extracting
// the attachments found: no crash, no hang, every failure a value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "zantorel/render/attachments.hpp"
#include "inspect/inspect.hpp"
#include "zantorel/render/layout_load.hpp"

using namespace zantorel;
using namespace zantorel::render;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto bytes = base::SharedBytes::copy_of(base::ByteView(data, size));
    DocumentSummary summary;
    summary.pages.resize(2);
    load_structure(summary, bytes, std::nullopt);
    if (summary.pages.size() != 2) std::abort();
    for (const auto& a : summary.attachments) {
        auto content = extract_attachment(bytes, std::nullopt, a, 1 << 20);
        if (content && content->size() > (1u << 20)) std::abort();
    }
    // The own layer's source on its own, including the objects the inspector did not touch.
    if (auto own = open_converted_source(bytes, std::nullopt)) {
        InspectContext ctx(**own);
        DocumentSummary s;
        inspect_document(ctx, s);
    }
    return 0;
}
