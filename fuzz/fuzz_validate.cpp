// links: zt_sign zt_cos
// Reads the input as a PDF file and validates its signatures twice through one cache,
// as the engine does after an edit: byte ranges, CMS and timestamp readers, the DSS
// and the comparison of the signed version with the whole file all see the input.
#include <cstddef>
#include <cstdint>

#include "zantorel/cos/document.hpp"
#include "zantorel/sign/validation.hpp"

using namespace zantorel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const base::SharedBytes bytes = base::SharedBytes::copy_of(base::ByteView(data, size));
    auto document = cos::Document::open(bytes, std::nullopt);
    if (!document) return 0;
    sign::ValidationCache cache;
    (void)sign::validate_signatures(*document, bytes, {}, cache);
    (void)sign::validate_signatures(*document, bytes, {}, cache);
    return 0;
}
