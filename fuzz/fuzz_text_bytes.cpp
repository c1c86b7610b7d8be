// links: zt_create
// Decodes arbitrary bytes as a text file and lays the text out as pages.
#include <cstdint>
#include <cstdlib>

#include "zantorel/base/utf8.hpp"
#include "zantorel/create/text.hpp"

using namespace zantorel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = create::decode_text_bytes(base::ByteView(data, size));
    if (!base::is_valid_utf8(text)) std::abort();
    (void)create::text_to_pdf("fuzz", text, 612, 792, 11);
    auto report = create::text_report_to_pdf("fuzz", text, 300, 200, 24);
    if (!report) std::abort();
    return 0;
}
