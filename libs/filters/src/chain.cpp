// The filter chain: the lenient and the strict decoder.
#include "internal.hpp"

namespace zantorel::filters {

using namespace detail;

namespace {

// Flate and LZW are followed by their predictor, also on the partial output of
// a failed decode; the decoder's error is the one that stands.
DecodeResult with_predictor(const FilterSpec& filter_step, DecodeResult decoded, std::string_view name) {
    if (decoded) return apply_predictor(filter_step, std::move(*decoded), name);
    FilterFailure failure = std::move(decoded.error());
    auto predicted = apply_predictor(filter_step, std::move(failure.partial), name);
    failure.partial = predicted ? std::move(*predicted) : std::move(predicted.error().partial);
    return std::unexpected(std::move(failure));
}

DecodeResult run_step(const FilterSpec& filter_step, ByteView in, std::uint64_t limit) {
    switch (filter_step.kind.id()) {
    case FilterKind::Flate:
        return with_predictor(filter_step, flate_decode(in, limit, filter_step.predictor == 1 ? filter_step.stated_size : 0),
                              kFlateName);
    case FilterKind::LZW:
        return with_predictor(filter_step, lzw_decode(in, filter_step.early_change != 0, limit), kLzwName);
    case FilterKind::ASCIIHex:
        return ascii_hex_decode(in, limit);
    case FilterKind::ASCII85:
        return ascii85_decode(in, limit);
    case FilterKind::RunLength:
        return run_length_decode(in, limit);
    default:
        return std::unexpected(FilterFailure{FilterError::unsupported(std::string(filter_step.kind.name())), {}});
    }
}

ChainResult run_chain(std::span<const FilterSpec> chain, ByteView data, std::uint64_t limit, bool strict) {
    for (const FilterSpec& filter_step : chain)
        if (!filter_step.kind.is_decodable()) return std::unexpected(FilterError::unsupported(std::string(filter_step.kind.name())));
    if (chain.empty()) return ByteVec(data.begin(), data.end());

    ByteVec current;
    ByteView in = data;
    for (const FilterSpec& filter_step : chain) {
        DecodeResult step = run_step(filter_step, in, limit);
        if (step) {
            current = std::move(*step);
        } else {
            if (strict || !step.error().error.is_corrupt()) return std::unexpected(std::move(step.error().error));
            current = std::move(step.error().partial);
        }
        in = current;
    }
    return current;
}

}  // namespace

ChainResult decode_filters(std::span<const FilterSpec> chain, ByteView data, std::uint64_t limit) {
    return run_chain(chain, data, limit, false);
}

ChainResult decode_filters_strict(std::span<const FilterSpec> chain, ByteView data, std::uint64_t limit) {
    return run_chain(chain, data, limit, true);
}

}  // namespace zantorel::filters
