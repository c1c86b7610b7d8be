// Reading many objects once each, past the document's own object cache: the walk
// over a document's structure at opening reads every annotation, action and
// destination once and keeps what it needs in a form of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <atomic>
#include <shared_mutex>
#include <unordered_map>

#include "zantorel/cos/document.hpp"

namespace zantorel::cos {

// Decoded object streams kept by one reader that reads many objects once each
// (the structure walk at opening), apart from the document's own caches. It is
// bounded by a number of streams and a sum of sizes (decoded data plus 16 per
// announced object) and, when a new stream passes a bound, forgets the streams
// used least recently until it is within both again; the newest always stays.
// Safe to use from several threads at once.
class ReaderStreamCache {
public:
    static constexpr std::size_t kDefaultStreams = 256;
    static constexpr std::uint64_t kDefaultBytes = 33554432;

    explicit ReaderStreamCache(std::size_t max_streams = kDefaultStreams, std::uint64_t max_bytes = kDefaultBytes)
        : max_streams_(max_streams), max_bytes_(max_bytes) {}

    // The stream cached under the number (then counted as the most recently used).
    ObjectStreamRef find(std::uint32_t number);
    // Caches the stream under the number (replacing one stored meanwhile), then
    // forgets least recently used others while a bound is passed.
    void insert(std::uint32_t number, ObjectStreamRef stream);
    std::size_t size() const;
    bool contains(std::uint32_t number) const;
    // How many streams were inserted so far (each insertion follows one decoding).
    std::uint64_t insertions() const;

private:
    // Lookups share the lock and mark their entry as used atomically, so that the
    // walk's threads, which look streams up for nearly every object, do not queue
    // for it; insertions (and the forgetting they cause) hold it alone.
    struct Entry {
        ObjectStreamRef stream;
        std::atomic<std::uint64_t> used{0};
    };
    mutable std::shared_mutex mutex_;
    std::unordered_map<std::uint32_t, Entry> entries_;
    std::atomic<std::uint64_t> clock_{0};
    std::uint64_t bytes_ = 0;
    std::uint64_t insertions_ = 0;
    std::size_t max_streams_;
    std::uint64_t max_bytes_;
};

// Document::load_object() for readers that read each object once and keep what
// they need themselves: the overlay still answers first, but the object cache is
// neither consulted nor filled, and object streams (and the stream objects holding
// them) come from and go to `streams` instead of the document's caches. The answer
// is the same object load_object() gives.
CosResult<ObjectRef> load_object_uncached(const Document& document, std::uint32_t number, ReaderStreamCache& streams);

// A copy of a parsed document for such a reader, as Document::load() with
// `decode_limit` (at most the document's own) reads the same file: the parsed index
// is shared, the caches are its own, so that it reads beside the document's user
// without a parse of its own.
Document reading_copy(const Document& document, std::uint64_t decode_limit);

}  // namespace zantorel::cos
