// ztpdf parse FILE: finds every "N G obj" header in the file's bytes, parses each
// indirect object there and reports syntax errors with their byte offsets.
#include <cstdio>
#include <string>
#include <unordered_map>

#include "command.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/cos/parser.hpp"

namespace {

using namespace zantorel;

int run_parse(std::span<const std::string> args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: ztpdf parse FILE\n");
        return 2;
    }
    auto bytes = base::read_file(args[0]);
    if (!bytes) {
        std::fprintf(stderr, "ztpdf: %s\n", bytes.error().c_str());
        return 2;
    }
    const base::SharedBytes file(std::move(*bytes));
    const auto headers = cos::scan_object_headers(file.view());

    // Indirect /Length values are looked up in the last object of that number.
    std::unordered_map<std::uint32_t, std::size_t> last_offset;
    for (const auto& h : headers) last_offset[h.id.number] = h.offset;
    const cos::LengthResolver resolve = [&](cos::ObjectId id) -> std::optional<std::int64_t> {
        auto it = last_offset.find(id.number);
        if (it == last_offset.end()) return std::nullopt;
        auto r = cos::parse_indirect_object(file.view(), it->second, &file, {});
        if (!r || r->object.kind() != cos::ObjectKind::Integer) return std::nullopt;
        return r->object.as_integer();
    };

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
