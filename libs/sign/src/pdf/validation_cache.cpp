#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <tuple>

#include "zantorel/sign/pdf_lookups.hpp"
#include "zantorel/sign/validation.hpp"

namespace zantorel::sign {

namespace {

// Buffers fingerprinted lately: a later buffer whose first n bytes equal one of them
// (a reload after an incremental save) takes the fingerprint without hashing again.
constexpr std::size_t kMaxFingerprintedBuffers = 4;
// A fingerprint digests the SHA-256 of each whole chunk below its length and of the
// rest, so that the prefixes of one buffer at several lengths (one per signature) hash
// each byte once, however many signatures there are.
constexpr std::uint64_t kFingerprintChunk = 1 << 20;

struct FingerprintEntry {
    base::SharedBytes buffer;
    std::vector<ByteVec> chunks;  // the digests of the first chunks, in order
    std::map<std::uint64_t, ByteVec> prints;
};

using DigestKey = std::tuple<std::uint64_t, std::uint64_t, std::uint64_t, int, ByteVec>;
using VersionKey = std::tuple<std::uint64_t, ByteVec>;

struct ScanMemo {
    std::vector<std::uint32_t> changed;
    std::vector<cos::ObjectId> timestamps;
    std::weak_ptr<const cos::IdentityToken> identity;
};

bool same_prefix(const base::SharedBytes& a, const base::SharedBytes& b, std::uint64_t n) {
    if (a.size() < n || b.size() < n) return false;
    if (a.data() == b.data()) return true;
    return std::memcmp(a.data(), b.data(), n) == 0;
}

ByteVec sha256(base::ByteView bytes) { return DigestAlgorithm(DigestAlgorithm::Sha256).digest({bytes}); }

ByteVec prefix_print(FingerprintEntry& entry, std::uint64_t n) {
    const base::ByteView bytes = entry.buffer.view();
    const std::uint64_t whole = n / kFingerprintChunk;
    while (entry.chunks.size() < whole) {
        const std::uint64_t at = entry.chunks.size() * kFingerprintChunk;
        entry.chunks.push_back(sha256(bytes.subspan(at, kFingerprintChunk)));
    }
    ByteVec joined;
    joined.reserve((whole + 1) * 32 + 8);
    for (std::uint64_t i = 0; i < whole; ++i) joined.insert(joined.end(), entry.chunks[i].begin(), entry.chunks[i].end());
    const ByteVec rest = sha256(bytes.subspan(whole * kFingerprintChunk, n - whole * kFingerprintChunk));
    joined.insert(joined.end(), rest.begin(), rest.end());
    for (int i = 0; i < 8; ++i) joined.push_back(static_cast<Byte>(n >> (56 - 8 * i)));
    return sha256(joined);
}

std::vector<std::uint32_t> joined(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    std::vector<std::uint32_t> out;
    std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

}  // namespace

struct ValidationCache::State {
    // Held while a fingerprint is made, so that one buffer is chunked once.
    std::mutex fingerprint_lock;
    std::deque<FingerprintEntry> fingerprints;

    std::mutex digest_lock;
    bool digest_bypassed = false;
    std::map<DigestKey, ByteVec> digests;

    std::mutex version_lock;
    bool version_bypassed = false;
    std::map<VersionKey, cos::Document> versions;

    std::mutex scan_lock;
    bool scan_bypassed = false;
    std::optional<ScanMemo> memo;

    mutable std::mutex count_lock;
    Counts counts;

    void count(auto change) {
        std::lock_guard guard(count_lock);
        change(counts);
    }
};

ValidationCache::ValidationCache() : state_(std::make_unique<State>()) {}
ValidationCache::~ValidationCache() = default;

ValidationCache::Counts ValidationCache::counts() const {
    Counts out;
    {
        std::lock_guard guard(state_->count_lock);
        out = state_->counts;
    }
    {
        std::lock_guard guard(state_->digest_lock);
        out.digest_entries = state_->digests.size();
    }
    {
        std::lock_guard guard(state_->version_lock);
        out.version_entries = state_->versions.size();
    }
    {
        std::lock_guard guard(state_->scan_lock);
        out.memo_stored = state_->memo.has_value();
    }
    return out;
}

ByteVec ValidationCache::fingerprint(const base::SharedBytes& file, std::uint64_t n) {
    std::lock_guard guard(state_->fingerprint_lock);
    auto& entries = state_->fingerprints;
    FingerprintEntry* entry = nullptr;
    for (FingerprintEntry& e : entries)
        if (e.buffer.same_buffer(file)) entry = &e;
    if (!entry)
        for (FingerprintEntry& e : entries)
            if (e.prints.contains(n) && same_prefix(e.buffer, file, n)) return e.prints.at(n);
    if (!entry) {
        if (entries.size() >= kMaxFingerprintedBuffers) entries.erase(entries.begin());
        entries.push_back({file, {}, {}});
        entry = &entries.back();
    }
    if (auto hit = entry->prints.find(n); hit != entry->prints.end()) return hit->second;
    ByteVec value = prefix_print(*entry, n);
    state_->count([](Counts& c) { ++c.fingerprints_computed; });
    entry->prints.emplace(n, value);
    return value;
}

ByteVec ValidationCache::range_digest(DigestAlgorithm algorithm, const base::SharedBytes& file, std::uint64_t b,
                                      std::uint64_t c, std::uint64_t e) {
    const base::ByteView bytes = file.view();
    e = std::min<std::uint64_t>(e, bytes.size());
    b = std::min(b, e);
    c = std::min(c, e);
    auto compute = [&] {
        state_->count([](Counts& counts) { ++counts.digests_computed; });
        return algorithm.digest({bytes.subspan(0, b), bytes.subspan(c, e - c)});
    };
    DigestKey key{b, c, e, static_cast<int>(algorithm.id()), fingerprint(file, e)};
    {
        std::lock_guard guard(state_->digest_lock);
        if (state_->digest_bypassed) return compute();
        if (auto hit = state_->digests.find(key); hit != state_->digests.end()) return hit->second;
    }
    ByteVec digest = compute();
    std::lock_guard guard(state_->digest_lock);
    if (state_->digest_bypassed) return digest;
    try {
        if (state_->digests.size() > kMaxDigests) state_->digests.clear();
        state_->digests.insert_or_assign(std::move(key), digest);
    } catch (...) {
        state_->digest_bypassed = true;
    }
    return digest;
}

std::optional<cos::Document> ValidationCache::open_signed_version(const base::SharedBytes& file, std::uint64_t n,
                                                                  const std::optional<std::string>& password) {
    n = std::min<std::uint64_t>(n, file.size());
    auto open = [&]() -> std::optional<cos::Document> {
        state_->count([](Counts& counts) { ++counts.versions_opened; });
        base::SharedBytes prefix = n == file.size() ? file : base::SharedBytes::copy_of(file.view().subspan(0, n));
        auto document = password ? cos::Document::open(std::move(prefix), password)
                                 : cos::Document::open_without_password(std::move(prefix));
        if (!document) return std::nullopt;
        return std::move(*document);
    };
    VersionKey key{n, fingerprint(file, n)};
    {
        std::lock_guard guard(state_->version_lock);
        if (state_->version_bypassed) return open();
        if (auto hit = state_->versions.find(key); hit != state_->versions.end()) return hit->second;
    }
    std::optional<cos::Document> document = open();
    if (!document) return std::nullopt;
    std::lock_guard guard(state_->version_lock);
    if (state_->version_bypassed) return document;
    try {
        if (state_->versions.size() > kMaxVersions) state_->versions.clear();
        state_->versions.insert_or_assign(std::move(key), *document);
    } catch (...) {
        state_->version_bypassed = true;
    }
    return document;
}

std::vector<cos::ObjectId> ValidationCache::discover_document_timestamps(const cos::Document& document,
                                                                        const LoadedObjects* loaded) {
    std::unique_lock guard(state_->scan_lock);
    const bool bypassed = state_->scan_bypassed;
    std::optional<ScanMemo> memo;
    if (!bypassed) memo = std::exchange(state_->memo, std::nullopt);
    const std::vector<std::uint32_t> changed = document.iter_changes();
    const bool memo_usable = !bypassed && document.warnings().empty() && !document.xref_sections().empty() &&
                             !document.security_changed() && changed.size() <= kMaxMemoIds;
    const auto store = [&](const std::vector<cos::ObjectId>& ids) {
        if (ids.size() > kMaxMemoIds) return;
        try {
            state_->memo = ScanMemo{changed, ids, document.identity_token()};
        } catch (...) {
            state_->scan_bypassed = true;
        }
    };
    if (memo_usable && memo && !memo->identity.expired() && memo->identity.lock() == document.identity_token()) {
        const std::vector<std::uint32_t> numbers = joined(memo->changed, changed);
        if (numbers.size() <= kMaxMemoIds) {
            if (auto found = document_timestamps_among(document, numbers)) {
                state_->count([&](Counts& c) { c.objects_examined += numbers.size(); });
                std::vector<cos::ObjectId> candidates = *found;
                for (const cos::ObjectId& id : ids_not_in(memo->timestamps, numbers)) candidates.push_back(id);
                std::sort(candidates.begin(), candidates.end(),
                          [](const cos::ObjectId& a, const cos::ObjectId& b) {
                              return std::tie(a.number, a.generation) < std::tie(b.number, b.generation);
                          });
                candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
                store(candidates);
                return candidates;
            }
        }
    }
    bool complete = true;
    const std::vector<std::uint32_t> all = document.object_numbers();
    std::vector<cos::ObjectId> candidates = find_document_timestamps(document, all, complete, loaded);
    state_->count([&](Counts& c) {
        ++c.full_scans;
        c.objects_examined += all.size();
    });
    if (complete && memo_usable && document_timestamps_among(document, changed)) store(candidates);
    return candidates;
}

}  // namespace zantorel::sign
