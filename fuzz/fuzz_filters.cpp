// links: zt_filters
// Decodes arbitrary data through a filter chain picked by the first input byte,
// with both chain decoders and a 16 MiB output limit.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "zantorel/filters/filters.hpp"

using namespace zantorel::filters;

namespace {

constexpr std::uint64_t kLimit = 16u << 20;

// Bits 0-2: the first filter, bits 3-4: how many more filters follow (taken
// from the next data bytes), bits 5-7: the predictor setting.
FilterSpec step(unsigned pick, unsigned predictor_pick, unsigned params) {
    static const FilterKind kKinds[] = {FilterKind::Flate,    FilterKind::LZW,       FilterKind::ASCIIHex,
                                        FilterKind::ASCII85,  FilterKind::RunLength, FilterKind::Flate,
                                        FilterKind::LZW,      FilterKind::DCT};
    FilterSpec s{.kind = kKinds[pick % 8]};
    static const std::int64_t kPredictors[] = {1, 2, 10, 11, 12, 15, 2, 3};
    static const std::int64_t kColors[] = {1, 3, 255, 2};
    static const std::int64_t kBits[] = {8, 1, 16, 4, 2, 8, 16, 5};
    static const std::int64_t kColumns[] = {1, 5, 17, std::int64_t{1} << 40};
    s.predictor = kPredictors[predictor_pick % 8];
    s.colors = kColors[params & 3];
    s.bits_per_component = kBits[(params >> 2) & 7];
    s.columns = kColumns[(params >> 5) & 3];
    s.early_change = (params >> 7) & 1;
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const unsigned head = data[0];
    const unsigned params = data[1];
    const unsigned more = (head >> 3) & 3;
    std::size_t used = 2;
    std::vector<FilterSpec> chain{step(head & 7, head >> 5, params)};
    for (unsigned i = 0; i < more && used < size; ++i, ++used) chain.push_back(step(data[used], data[used] >> 3, data[used] >> 1));
    const zantorel::base::ByteView input(data + used, size - used);

    auto lenient = decode_filters(chain, input, kLimit);
    auto strict = decode_filters_strict(chain, input, kLimit);
    if (lenient && lenient->size() > kLimit) std::abort();
    if (strict && strict->size() > kLimit) std::abort();
    // What the strict chain accepts, the lenient chain answers the same way.
    if (strict && (!lenient || *lenient != *strict)) std::abort();
    // Whatever the lenient chain refuses, the strict one refuses too; an
    // unsupported filter in the same words.
    if (!lenient && strict) std::abort();
    if (!lenient && lenient.error().is_unsupported() && strict.error() != lenient.error()) std::abort();

    // The encoder's output always decodes back to its input.
    if (input.size() <= 4096) {
        auto packed = flate_encode(input);
        auto back = flate_decode(packed, input.size());
        if (!back || !std::equal(back->begin(), back->end(), input.begin(), input.end())) std::abort();
    }
    return 0;
}
