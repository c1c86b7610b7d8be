// ztpdf info FILE [--password P]: version, object count, trailer, encryption,
// permissions and the load warnings.
#include <cstdio>

#include "cmd_common_open.hpp"
#include "command.hpp"
#include "zantorel/cos/writer.hpp"

#if __has_include("zantorel/crypt/records.hpp")
#include "zantorel/crypt/handler.hpp"
#include "zantorel/crypt/records.hpp"
#define ZTPDF_HAVE_CRYPT 1
#endif

namespace {

int run(std::span<const std::string> args) {
    auto a = ztpdf::parse_open_args(args);
    if (!a || !a->positional.empty() || !a->flags.empty()) {
        std::fprintf(stderr, "usage: ztpdf info FILE [--password P]\n");
        return 2;
    }
    auto doc = ztpdf::open_document(*a, zantorel::cos::kMaxDecodeLimit);
    if (!doc) return 1;
    std::printf("version: %s\n", doc->version().c_str());
    std::printf("objects: %zu\n", doc->object_numbers().size());
    std::printf("sections: %zu\n", doc->xref_sections().size());
    std::printf("trailer: %s\n",
                zantorel::cos::serialize_object_text(zantorel::cos::Object::from_dictionary(doc->trailer())).c_str());
    if (!doc->security_handler()) {
        std::printf("encryption: none\n");
    } else {
#ifdef ZTPDF_HAVE_CRYPT
        const auto& h = *doc->security_handler();
        const auto& p = h.params();
        std::printf("encryption: /V %lld /R %lld, %lld-bit key, opened as %s\n", (long long)p.v, (long long)p.r,
                    (long long)p.length, h.is_user_access() ? "user" : "owner");
        if (zantorel::crypt::only_attachments_encrypted(p))
            std::printf("only the embedded files are encrypted%s\n",
                        h.attachments_locked() ? "; they need the password (--password)" : "");
        const auto perm = h.permissions();
        auto yn = [](bool b) { return b ? "yes" : "no"; };
        std::printf("permissions: print %s, modify %s, copy %s, annotate %s, fill forms %s, accessibility %s, "
                    "assemble %s, print high quality %s\n",
                    yn(perm.can_print()), yn(perm.can_modify()), yn(perm.can_copy()), yn(perm.can_annotate()),
                    yn(perm.can_fill_forms()), yn(perm.can_extract_for_accessibility()), yn(perm.can_assemble()),
                    yn(perm.can_print_high_quality()));
#else
        std::printf("encryption: standard security handler\n");
#endif
    }
    for (const auto& w : doc->warnings()) std::printf("warning: %s\n", w.c_str());
    return 0;
}

ztpdf::Registration reg({"info", "FILE [--password P]", run});

}  // namespace
