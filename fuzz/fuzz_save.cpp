// links: zt_cos zt_crypt
// Opens arbitrary bytes as a PDF, makes a small edit and saves it every way: as an
// incremental update, as full rewrites with and without object streams, and
// protected; each result is opened again.
#include <cstddef>
#include <cstdint>

#include "zantorel/cos/document.hpp"
#include "zantorel/cos/save.hpp"
#include "zantorel/crypt/protect.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zantorel;
    auto doc = cos::Document::open(base::SharedBytes::copy_of(base::ByteView(data, size)), std::nullopt);
    if (!doc) return 0;
    cos::Dictionary info;
    info.set("Title", cos::Object::string(cos::PdfString::literal("fuzz")));
    if (auto id = doc->add_dictionary(info)) doc->trailer_mut().set("Info", cos::Object::reference(*id));

    cos::SaveOptions options;
    options.mod_date = cos::format_pdf_date(static_cast<std::int64_t>(size) * 86399 - 1000000000);
    auto reopen = [](const cos::CosResult<base::ByteVec>& out, std::optional<std::string> password) {
        if (out) (void)cos::Document::open(base::SharedBytes(*out), std::move(password));
    };
    reopen(doc->save(options), std::nullopt);
    options.object_streams = false;
    reopen(cos::write_full(*doc, options), std::nullopt);

    crypt::SecurityOptions protect;
    protect.seed.fill(static_cast<std::uint8_t>(size | 1));
    protect.user_password = "u";
    protect.method = static_cast<crypt::EncryptionMethod>(size % 3);  // the fast methods
    doc->apply_security(protect);
    options.object_streams = true;
    reopen(doc->save(options), "u");
    return 0;
}
