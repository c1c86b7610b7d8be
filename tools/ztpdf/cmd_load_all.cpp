// ztpdf load-all FILE [--password P]: loads every object and decodes every stream,
// then prints the counts and the failures.
#include <cstdio>

#include "cmd_common_open.hpp"
#include "command.hpp"

namespace {

int run(std::span<const std::string> args) {
    auto a = ztpdf::parse_open_args(args);
    if (!a || !a->positional.empty()) {
        std::fprintf(stderr, "usage: ztpdf load-all FILE [--password P]\n");
        return 2;
    }
    auto doc = ztpdf::open_document(*a, zantorel::cos::kMaxDecodeLimit);
    if (!doc) return 1;
    std::uint64_t objects = 0, streams = 0, decoded_bytes = 0, object_failures = 0, stream_failures = 0;
    constexpr int kShown = 20;
    int shown = 0;
    for (auto n : doc->object_numbers()) {
        auto obj = doc->load_object(n);
        if (!obj) {
            ++object_failures;
            if (shown++ < kShown) std::printf("object %u: %s\n", n, obj.error().message().c_str());
            continue;
        }
        ++objects;
        if (const auto* s = (*obj)->as_stream()) {
            ++streams;
            auto data = s->decoded_data_limited(doc->decode_limit());
            if (!data) {
                ++stream_failures;
                if (shown++ < kShown) std::printf("stream %u: %s\n", n, data.error().message().c_str());
            } else {
                decoded_bytes += data->size();
            }
        }
    }
    for (const auto& w : doc->warnings()) std::printf("warning: %s\n", w.c_str());
    std::printf("objects: %llu\nstreams: %llu\ndecoded bytes: %llu\nobject failures: %llu\nstream failures: %llu\n",
                (unsigned long long)objects, (unsigned long long)streams, (unsigned long long)decoded_bytes,
                (unsigned long long)object_failures, (unsigned long long)stream_failures);
    return 0;
}

ztpdf::Registration reg({"load-all", "FILE [--password P]", run});

}  // namespace
