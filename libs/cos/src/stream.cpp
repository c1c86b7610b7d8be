// Stream filter chains and decoding, and compressed stream construction.
#include "zantorel/cos/object.hpp"

namespace zantorel::cos {

namespace {

std::int64_t param(const Dictionary* parms, std::string_view key, std::int64_t fallback) {
    if (!parms) return fallback;
    return parms->get_integer(key).value_or(fallback);
}

enum class Mode { Lenient, Strict, FirstStrict };

CosResult<base::ByteVec> decode_with(const Stream& s, Mode mode, std::uint64_t limit) {
    std::vector<filters::FilterSpec> chain = s.filter_chain();
    if (mode == Mode::FirstStrict && chain.size() > 1) chain.resize(1);
    limit = std::min(limit, kMaxDecodeLimit);
    const base::ByteView raw = s.raw_data();
    if (chain.empty()) {
        if (raw.size() > limit) return std::unexpected(CosError::decode(filters::FilterError::limit_exceeded(limit).message()));
        return base::ByteVec(raw.begin(), raw.end());
    }
    auto result = mode == Mode::Lenient ? filters::decode_filters(chain, raw, limit)
                                        : filters::decode_filters_strict(chain, raw, limit);
    if (!result) return std::unexpected(CosError::decode(result.error().message()));
    return std::move(*result);
}

}  // namespace

std::vector<filters::FilterSpec> Stream::filter_chain() const {
    std::vector<std::string> names;
    if (const Object* f = dict.get("Filter")) {
        if (auto n = f->as_name())
            names.emplace_back(*n);
        else if (const Array* a = f->as_array())
            names = array_names(*a);
    }
    std::vector<const Dictionary*> slots;
    if (const Object* p = dict.get("DecodeParms")) {
        if (p->kind() == ObjectKind::Dictionary) {
            slots.push_back(p->as_dictionary());
        } else if (const Array* a = p->as_array()) {
            for (const auto& e : *a)
                slots.push_back(e.kind() == ObjectKind::Dictionary || e.kind() == ObjectKind::Stream ? e.as_dictionary()
                                                                                                  : nullptr);
        }
    }
    std::vector<filters::FilterSpec> chain;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == "Crypt") continue;
        const Dictionary* parms = i < slots.size() ? slots[i] : nullptr;
        filters::FilterSpec step;
        step.kind = filters::parse_filter_name(names[i]);
        step.predictor = param(parms, "Predictor", 1);
        step.colors = param(parms, "Colors", 1);
        step.bits_per_component = param(parms, "BitsPerComponent", 8);
        step.columns = param(parms, "Columns", 1);
        step.early_change = param(parms, "EarlyChange", 1);
        chain.push_back(std::move(step));
    }
    // The stated decoded length is that of the whole chain: a hint for a single filter.
    if (chain.size() == 1)
        if (const std::optional<std::int64_t> length = dict.get_integer("DL"); length && *length > 0)
            chain.front().stated_size = static_cast<std::uint64_t>(*length);
    return chain;
}

CosResult<base::ByteVec> Stream::decoded_data() const { return decode_with(*this, Mode::Lenient, kMaxDecodeLimit); }
CosResult<base::ByteVec> Stream::decoded_data_limited(std::uint64_t limit) const {
    return decode_with(*this, Mode::Lenient, limit);
}
CosResult<base::ByteVec> Stream::decoded_data_strict() const { return decode_with(*this, Mode::Strict, kMaxDecodeLimit); }
CosResult<base::ByteVec> Stream::decoded_data_strict_limited(std::uint64_t limit) const {
    return decode_with(*this, Mode::Strict, limit);
}
CosResult<base::ByteVec> Stream::decode_first_filter_strict(std::uint64_t limit) const {
    return decode_with(*this, Mode::FirstStrict, limit);
}

Stream Stream::new_flate(Dictionary dict, base::ByteView bytes) {
    dict.set("Filter", Object::name("FlateDecode"));
    (void)dict.remove("DecodeParms");
    return make(std::move(dict), filters::flate_encode(bytes));
}

}  // namespace zantorel::cos
