// links: zt_cos
// Parses arbitrary bytes as direct and indirect objects, writes what parsed, and
// checks that the written text parses back to an equivalent value.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "zantorel/cos/parser.hpp"
#include "zantorel/cos/writer.hpp"

using namespace zantorel;

namespace {

void check_round_trip(const cos::Object& object) {
    const base::ByteVec text = cos::serialize_object(object);
    cos::Lexer again(text);
    auto reread = cos::parse_object(again, 0);
    // Deeply nested values written at full depth may parse back only to the nesting limit.
    if (!reread) {
        if (reread.error().detail == "nesting too deep") return;
        std::fprintf(stderr, "written text does not parse: %s\n", reread.error().message().c_str());
        std::abort();
    }
    if (!cos::equivalent_after_write(object, *reread)) {
        std::fprintf(stderr, "value changed after writing\n");
        std::abort();
    }
    if (cos::serialize_object(*reread) != text) {
        std::fprintf(stderr, "writing again gives other bytes\n");
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const base::ByteView bytes(data, size);

    // Direct objects one after another, as a content stream reads them.
    cos::Lexer lexer(bytes);
    for (int i = 0; i < 64 && !lexer.at_end(); ++i) {
        const std::size_t before = lexer.pos();
        auto object = lexer.read_object();
        if (object && object->kind() != cos::ObjectKind::Stream) check_round_trip(*object);
        if (lexer.pos() == before) lexer.set_pos(before + 1);
    }

    // Indirect objects, with stream data both windowed and copied.
    const base::SharedBytes shared = base::SharedBytes::copy_of(bytes);
    const cos::LengthResolver resolver = [](cos::ObjectId id) -> std::optional<std::int64_t> {
        return static_cast<std::int64_t>(id.number % 64);
    };
    auto windowed = cos::parse_indirect_object(shared.view(), 0, &shared, resolver);
    auto copied = cos::parse_indirect_object(bytes, 0, nullptr, resolver);
    if (windowed.has_value() != copied.has_value()) std::abort();
    if (windowed) {
        // NaN reals make == unusable here; the written text tells the values apart.
        if (cos::serialize_object(windowed->object) != cos::serialize_object(copied->object)) std::abort();
        base::ByteVec text = cos::serialize_object(windowed->object);
        const std::string header = "1 0 obj\n";
        text.insert(text.begin(), header.begin(), header.end());
        auto reread = cos::parse_indirect_object(text, 0, nullptr, {});
        if (!reread) {
            if (reread.error().detail != "nesting too deep") {
                std::fprintf(stderr, "written object does not parse: %s\n", reread.error().message().c_str());
                std::abort();
            }
        } else if (!cos::equivalent_after_write(windowed->object, reread->object)) {
            std::fprintf(stderr, "object value changed after writing\n");
            std::abort();
        }
        if (auto* s = windowed->object.as_stream()) {
            (void)s->decoded_data_limited(1 << 20);
            (void)s->decode_first_filter_strict(1 << 20);
        }
    }
    for (const auto& h : cos::scan_object_headers(bytes)) (void)h;
    return 0;
}
