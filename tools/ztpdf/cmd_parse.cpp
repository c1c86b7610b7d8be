// ztpdf parse FILE: finds every "N G obj" header in the file's bytes, parses each
// indirect object there and reports syntax errors with their byte offsets.
#include <cstdio>
#include <string>

#include "cmd_common_scan.hpp"
#include "command.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/cos/parser.hpp"

namespace {

using namespace zantorel;

int run_parse(std::span<const std::string> args) {
    auto scanned = ztpdf::scan_file(args, "ztpdf parse FILE");
    if (!scanned) return 2;
    const base::SharedBytes& file = scanned->file;
    const auto& headers = scanned->headers;
    const cos::LengthResolver resolve = scanned->length_resolver();

    std::size_t parsed = 0, streams = 0, errors = 0;
    std::size_t by_kind[10] = {};
    for (const auto& h : headers) {
        auto r = cos::parse_indirect_object(file.view(), h.offset, &file, resolve);
        if (!r) {
            ++errors;
            std::printf("object %s at byte %zu: %s\n", h.id.to_string().c_str(), h.offset,
                        r.error().message().c_str());
            continue;
        }
        ++parsed;
        ++by_kind[static_cast<int>(r->object.kind())];
        if (r->object.kind() == cos::ObjectKind::Stream) ++streams;
    }
    std::printf("%zu object headers, %zu parsed (%zu streams), %zu syntax errors\n", headers.size(), parsed, streams,
                errors);
    std::printf("kinds:");
    for (int k = 0; k < 10; ++k)
        if (by_kind[k])
            std::printf(" %.*s %zu", int(cos::kind_name(cos::ObjectKind(k)).size()),
                        cos::kind_name(cos::ObjectKind(k)).data(), by_kind[k]);
    std::printf("\n");
    return errors == 0 ? 0 : 1;
}

const ztpdf::Registration reg{{"parse", "FILE", run_parse}};

}  // namespace
