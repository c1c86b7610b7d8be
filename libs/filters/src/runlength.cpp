// RunLengthDecode.
#include "internal.hpp"

namespace zantorel::filters {

using namespace detail;

DecodeResult run_length_decode(ByteView data, std::uint64_t limit) {
    Output out(limit, data.size() > std::numeric_limits<std::size_t>::max() / 2 ? data.size() : data.size() * 2);
    const std::size_t n = data.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned len = data[i++];
        if (len == 128) break;
        if (len < 128) {
            const std::size_t want = len + 1;
            const std::size_t have = std::min(want, n - i);
            if (!out.fits(have)) return limit_failure(limit);
            out.append(data.data() + i, have);
            i += have;
            if (have < want) return corrupt(kRunLengthName, "truncated literal run", out.take());
        } else {
            if (i == n) return corrupt(kRunLengthName, "truncated repeat run", out.take());
            const std::size_t count = 257 - len;
            if (!out.fits(count)) return limit_failure(limit);
            out.append_fill(data[i++], count);
        }
    }
    return out.take();
}

}  // namespace zantorel::filters
