#include "zantorel/cos/cache_release.hpp"

#include <utility>

#include "document_internal.hpp"

namespace zantorel::cos {

namespace {

// The entries leave the cache under its lock and are freed after it, so that readers
// waiting for the lock do not wait for the freeing.
template <class Cache>
void empty(Cache& cache) {
    decltype(cache.map) taken;
    (void)detail::with_cache(cache, [&](auto& m) { taken.swap(m); });
}

}  // namespace

void forget_cached_objects(const Document& doc) {
    empty(*detail::DocumentInternals::object_cache(doc));
    empty(*detail::DocumentInternals::object_stream_cache(doc));
}

}  // namespace zantorel::cos
