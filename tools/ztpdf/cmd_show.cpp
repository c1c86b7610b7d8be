// ztpdf show FILE N [--decode] [--password P]: prints object N as PDF text; with
// --decode, a stream's decoded data instead.
#include <cstdio>

#include "args.hpp"
#include "cmd_common_open.hpp"
#include "command.hpp"
#include "zantorel/cos/security.hpp"
#include "zantorel/cos/writer.hpp"
#include "zantorel/crypt/handler.hpp"

namespace {

// An embedded file of a document opened without the password that only its
// embedded files need: its data is still encrypted.
bool locked_attachment(const zantorel::cos::Document& doc, const zantorel::cos::Stream& stream) {
    if (!doc.security_handler() || !doc.security_handler()->attachments_locked()) return false;
    const zantorel::cos::CryptTarget target = zantorel::cos::stream_crypt_target(stream.dict);
    return target.kind == zantorel::cos::CryptTarget::Kind::EmbeddedFile ||
           (target.kind == zantorel::cos::CryptTarget::Kind::Named && target.name != "Identity");
}

int run(std::span<const std::string> args) {
    auto a = ztpdf::parse_open_args(args);
    std::uint32_t number = 0;
    bool ok = a && a->positional.size() == 1;
    if (ok) {
        const std::optional<std::uint32_t> parsed = zantorel::tools::parse_value<std::uint32_t>(a->positional[0]);
        ok = parsed.has_value();
        number = parsed.value_or(0);
    }
    bool decode = false;
    if (ok)
        for (const auto& f : a->flags) {
            if (f == "--decode") decode = true;
            else ok = false;
        }
    if (!ok) {
        std::fprintf(stderr, "usage: ztpdf show FILE N [--decode] [--password P]\n");
        return 2;
    }
    auto doc = ztpdf::open_document(*a, zantorel::cos::kMaxDecodeLimit);
    if (!doc) return 1;
    auto obj = doc->load_object(number);
    if (!obj) {
        std::fprintf(stderr, "ztpdf: %s\n", obj.error().message().c_str());
        return 1;
    }
    if (decode) {
        const auto* s = (*obj)->as_stream();
        if (!s) {
            std::fprintf(stderr, "ztpdf: object %u is not a stream\n", number);
            return 1;
        }
        if (locked_attachment(*doc, *s)) {
            std::fprintf(stderr, "ztpdf: object %u is an embedded file that needs the password (--password)\n", number);
            return 1;
        }
        auto data = s->decoded_data_limited(doc->decode_limit());
        if (!data) {
            std::fprintf(stderr, "ztpdf: %s\n", data.error().message().c_str());
            return 1;
        }
        std::fwrite(data->data(), 1, data->size(), stdout);
        return 0;
    }
    zantorel::base::ByteVec out;
    auto head = std::to_string(number) + " " + std::to_string(doc->generation(number)) + " obj\n";
    out.insert(out.end(), head.begin(), head.end());
    zantorel::cos::write_object(**obj, out);
    static constexpr std::string_view kTail = "\nendobj\n";
    out.insert(out.end(), kTail.begin(), kTail.end());
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

ztpdf::Registration reg({"show", "FILE N [--decode] [--password P]", run});

}  // namespace
