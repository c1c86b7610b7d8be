// links: zt_cos
// Opens arbitrary bytes as a PDF, then loads every object and decodes every
// stream with a 16 MiB decode limit.
#include <cstddef>
#include <cstdint>

#include "zantorel/cos/document.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zantorel;
    constexpr std::uint64_t kLimit = 16ULL << 20;
    auto doc = cos::Document::load(base::SharedBytes::copy_of(base::ByteView(data, size)), std::nullopt, kLimit);
    if (!doc) return 0;
    for (auto n : doc->object_numbers()) {
        auto obj = doc->load_object(n);
        if (!obj) continue;
        if (const auto* s = (*obj)->as_stream()) (void)s->decoded_data_limited(kLimit);
        (void)doc->verify_xref_entry(n);
    }
    (void)doc->revision_ends();
    auto snap = doc->snapshot();
    if (auto root = doc->catalog_id()) (void)snap.get_object_cached(root->number);
    return 0;
}
