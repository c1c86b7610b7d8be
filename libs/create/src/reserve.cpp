#include <atomic>
#include <limits>
#include <new>

#include "decoders.hpp"

namespace zantorel::create::detail {

namespace {

std::atomic<std::uint64_t> reservation_limit{std::numeric_limits<std::uint64_t>::max()};

}  // namespace

std::optional<base::ByteVec> reserve_bytes(std::uint64_t size) {
    if (size > reservation_limit.load(std::memory_order_relaxed)) return std::nullopt;
    if (size > std::numeric_limits<std::size_t>::max()) return std::nullopt;
    try {
        base::ByteVec bytes;
        bytes.resize(static_cast<std::size_t>(size));
        return bytes;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    } catch (const std::length_error&) {
        return std::nullopt;
    }
}

void set_reservation_limit(std::optional<std::uint64_t> limit) {
    reservation_limit.store(limit.value_or(std::numeric_limits<std::uint64_t>::max()), std::memory_order_relaxed);
}

std::optional<std::uint64_t> image_bytes(std::uint64_t width, std::uint64_t height, std::uint64_t per_pixel) {
    if (width != 0 && height > std::numeric_limits<std::uint64_t>::max() / width) return std::nullopt;
    const std::uint64_t pixels = width * height;
    if (per_pixel != 0 && pixels > std::numeric_limits<std::uint64_t>::max() / per_pixel) return std::nullopt;
    const std::uint64_t total = pixels * per_pixel;
    if (total > kMaxImageBytes) return std::nullopt;
    return total;
}

}  // namespace zantorel::create::detail
