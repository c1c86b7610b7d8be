// links: zt_create
// Reads arbitrary bytes as an image file and writes what it gives into a document.
// The decoders' buffers are held to 256 MiB: a tiny file may rightly describe a picture
// of up to 2 GiB, which the fuzzer's memory limit is not there to find.
#include <cstdint>
#include <cstdlib>

#include "decoders.hpp"
#include "zantorel/create/images.hpp"

using namespace zantorel;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    create::detail::set_reservation_limit(268'435'456);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const base::SharedBytes bytes = base::SharedBytes::copy_of(base::ByteView(data, size));
    auto images = create::parse_image_file("fuzz", bytes);
    if (!images) {
        if (!images.error().file) std::abort();
        return 0;
    }
    if (images->empty()) std::abort();
    cos::Document document = cos::Document::create();
    create::IccProfileCache cache;
    for (create::PreparedImage& image : *images) {
        if (image.width == 0 || image.height == 0) std::abort();
        (void)create::add_image_xobject(document, std::move(image), cache);
    }
    return 0;
}
