// Internals of Document shared by its source files (and by the tests): the two
// lock-guarded caches, the once-built header index used when a recorded offset
// fails, and an accessor to the record's private fields.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/cos/reader_cache.hpp"

namespace zantorel::cos::detail {

// A cache is poisoned when an operation throws while it holds the lock (in
// practice: an allocation failure while inserting). Later operations that need
// it then fail with LockPoisoned; the snapshot trimming skips it.
struct ObjectCache {
    std::mutex mutex;
    bool poisoned = false;
    std::unordered_map<std::uint32_t, ObjectRef> map;
};

struct ObjectStreamCache {
    std::mutex mutex;
    bool poisoned = false;
    std::unordered_map<std::uint32_t, ObjectStreamRef> map;
    std::uint64_t count_seen = 0;  // snapshots: streams cached when last measured
    // At least the size of what the map holds: entries are only added through
    // load_object_stream, which adds their sizes, so the full sum is taken only once
    // this passes the limit.
    std::uint64_t size_bound = 0;
};

// Candidate positions of "N G obj" headers, built once per file on first need.
// Sorted by (number, position); the last position of a number is tried first.
// The outcome of the scan for a number (the position that parsed, or none) is
// kept, so that every candidate is parsed at most once per file.
struct HeaderScanIndex {
    std::once_flag once;
    std::vector<std::pair<std::uint32_t, std::uint64_t>> headers;
    std::mutex chosen_mutex;
    std::unordered_map<std::uint32_t, std::optional<std::uint64_t>> chosen;
};

// Runs fn(map) under the cache's lock. A poisoned cache, or an exception thrown
// by fn, answers LockPoisoned (the latter poisons the cache).
template <class Cache, class Fn>
auto with_cache(Cache& cache, Fn&& fn) -> CosResult<decltype(fn(cache.map))> {
    std::lock_guard<std::mutex> guard(cache.mutex);
    if (cache.poisoned) return std::unexpected(CosError::lock_poisoned());
    try {
        if constexpr (std::is_void_v<decltype(fn(cache.map))>) {
            fn(cache.map);
            return {};
        } else {
            return fn(cache.map);
        }
    } catch (...) {
        cache.poisoned = true;
        return std::unexpected(CosError::lock_poisoned());
    }
}

// Calls fn(ObjectId) for every reference inside the object: array elements in
// order, dictionary values in entry order, a stream's dictionary values.
template <class Fn>
void for_each_reference(const Object& object, Fn&& fn) {
    switch (object.kind()) {
        case ObjectKind::Reference: fn(*object.as_reference()); break;
        case ObjectKind::Array:
            for (const Object& e : *object.as_array()) for_each_reference(e, fn);
            break;
        case ObjectKind::Dictionary:
        case ObjectKind::Stream:
            for (const auto& [k, v] : *object.as_dictionary()) for_each_reference(v, fn);
            break;
        default: break;
    }
}

struct DocumentInternals {
    static Document blank() { return Document(); }
    static Dictionary& trailer(Document& d) { return d.trailer_; }
    static std::string& version(Document& d) { return d.version_; }
    static std::optional<std::uint32_t>& encrypt_dict_number(Document& d) { return d.encrypt_dict_number_; }
    static base::SharedBytes& file_bytes(Document& d) { return d.file_bytes_; }
    static std::shared_ptr<const IdentityToken>& identity_token(Document& d) { return d.identity_token_; }
    static std::shared_ptr<const XrefTable>& xref(Document& d) { return d.xref_; }
    static std::shared_ptr<const std::vector<XrefSection>>& sections(Document& d) { return d.xref_sections_; }
    static std::shared_ptr<const std::vector<XrefAnomaly>>& anomalies(Document& d) { return d.xref_anomalies_; }
    static std::shared_ptr<const std::vector<std::string>>& warnings(Document& d) { return d.warnings_; }
    static std::shared_ptr<ObjectCache>& object_cache(Document& d) { return d.object_cache_; }
    static std::shared_ptr<ObjectStreamCache>& object_stream_cache(Document& d) { return d.object_stream_cache_; }
    static const std::shared_ptr<ObjectCache>& object_cache(const Document& d) { return d.object_cache_; }
    static const std::shared_ptr<ObjectStreamCache>& object_stream_cache(const Document& d) {
        return d.object_stream_cache_;
    }
    static std::shared_ptr<HeaderScanIndex>& scan_index(Document& d) { return d.scan_index_; }
    static std::uint64_t& decode_limit(Document& d) { return d.decode_limit_; }
    static std::uint64_t& header_offset(Document& d) { return d.header_offset_; }
    static std::shared_ptr<const crypt::SecurityHandler>& security_handler(Document& d) { return d.security_handler_; }
    static std::uint64_t& next_object_number(Document& d) { return d.next_object_number_; }
    static Overlay& overlay(Document& d) { return d.overlay_; }

    // Fresh, empty caches (the scan index is kept: it depends on the bytes only).
    static void replace_caches(Document& d);
    // Empties the object cache; LockPoisoned when it is poisoned.
    static CosResult<void> clear_object_cache(Document& d);
    // Test hook: marks both caches poisoned.
    static void poison_caches(const Document& d);

    // Loading helpers (document_objects.cpp).
    static std::optional<CosResult<Object>> parse_object_at(const Document& d, std::uint32_t number,
                                                            std::uint64_t offset);
    static std::optional<CosResult<Object>> scan_for_object(const Document& d, std::uint32_t number);
    static CosResult<Object> decrypt_loaded_object(const Document& d, std::uint32_t number,
                                                   std::uint16_t generation, Object object);
    static std::uint64_t objstm_size(const ObjectStream& s);
    // The object as the file holds it (a load after the overlay and the object
    // cache): object streams through the document's cache or, when given, the
    // reader's own.
    static CosResult<Object> read_stored_object(const Document& d, std::uint32_t number, ReaderStreamCache* streams);
    static CosResult<ObjectStreamRef> reader_object_stream(const Document& d, std::uint32_t number,
                                                           ReaderStreamCache& streams);
};

}  // namespace zantorel::cos::detail
