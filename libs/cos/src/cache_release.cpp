#include "zantorel/cos/cache_release.hpp"

#include <utility>

#include "document_internal.hpp"
#include "zantorel/base/release_beside.hpp"

namespace zantorel::cos {

namespace {

// The entries leave the cache under its lock and are freed after it on a kept thread,
// so that neither readers waiting for the lock nor the caller wait for the freeing: a
// walk of a large form leaves a thousand parsed objects, some milliseconds to free.
template <class Cache>
void empty(Cache& cache) {
    decltype(cache.map) taken;
    (void)detail::with_cache(cache, [&](auto& m) { taken.swap(m); });
    if (!taken.empty()) base::release_beside(std::move(taken));
}

}  // namespace

void forget_cached_objects(const Document& doc) {
    empty(*detail::DocumentInternals::object_cache(doc));
    empty(*detail::DocumentInternals::object_stream_cache(doc));
}

}  // namespace zantorel::cos
