// Loading objects by number: from the overlay, the object cache, the file (at the
// recorded offset, relative to the header, or through the header index) or an
// object stream; the two bounded caches, the per-thread cycle guard and length
// memo, snapshots and the check of index entries.
#include <algorithm>
#include <shared_mutex>
#include <limits>
#include <unordered_map>

#include "document_internal.hpp"
#include "zantorel/base/per_thread.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/cos/parser.hpp"

namespace zantorel::cos {

namespace {

constexpr std::size_t kMaxNestedLoads = 32;
constexpr std::size_t kCacheEntries = 1024;
constexpr std::uint64_t kCacheLargeObject = 262144;
constexpr std::uint64_t kCacheBytes = 33554432;
constexpr std::size_t kStreamCacheEntries = 4096;
constexpr std::size_t kSnapshotEntries = 127;
constexpr std::uint64_t kSnapshotBytes = 8388608;
constexpr std::int64_t kMaxObjectStreamCount = 1000000;

// Per-thread loading state: the numbers being loaded and the /Length memo of the
// current outermost load.
struct LoadingState {
    std::vector<std::uint32_t> stack;
    std::unordered_map<std::uint32_t, std::optional<std::int64_t>> memo;
};
base::PerThread<LoadingState> g_loading;

bool loading_stack_push(std::uint32_t n) {
    auto& st = g_loading.get().stack;
    if (st.size() >= kMaxNestedLoads || std::find(st.begin(), st.end(), n) != st.end()) return false;
    st.push_back(n);
    return true;
}

void loading_stack_pop() {
    LoadingState& loading = g_loading.get();
    auto& st = loading.stack;
    if (!st.empty()) st.pop_back();
    if (st.empty()) loading.memo.clear();
}

struct StackGuard {
    ~StackGuard() { loading_stack_pop(); }
};

ObjectRef shared_null() { return make_ref(Object::null()); }

std::uint64_t object_size(const Object& o, const base::SharedBytes& file) { return o.owned_size(file); }

bool is_header_space(std::uint8_t b) {
    return b == 0 || b == '\t' || b == '\n' || b == '\f' || b == '\r' || b == ' ';
}

// Builds the index of "N G obj" header candidates: positions p (at 0 or after
// white space) where the canonical decimal of a 32-bit number is followed by one
// space, an unsigned generation token and the keyword obj.
void build_scan_index(detail::HeaderScanIndex& index, base::ByteView bytes) {
    const std::size_t len = bytes.size();
    auto& out = index.headers;
    for (std::size_t p = 0; p < len; ++p) {
        const std::uint8_t c = bytes[p];
        if (c < '0' || c > '9') continue;
        if (p > 0 && !is_header_space(bytes[p - 1])) continue;
        std::size_t q = p;
        std::uint64_t value = 0;
        bool fits = true;
        while (q < len && bytes[q] >= '0' && bytes[q] <= '9') {
            value = value * 10 + (bytes[q] - '0');
            if (value > kMaxObjectNumber) fits = false;
            if (!fits) break;
            ++q;
        }
        if (!fits) {
            while (q < len && bytes[q] >= '0' && bytes[q] <= '9') ++q;
            p = q - 1;
            continue;
        }
        const std::size_t digits_end = q;
        // Canonical decimal only: "05 " is never matched by the needle "5 ".
        if (bytes[p] == '0' && digits_end - p > 1) {
            p = digits_end - 1;
            continue;
        }
        if (q >= len || bytes[q] != ' ') {
            p = digits_end - 1;
            continue;
        }
        Lexer lex(bytes, q);
        lex.skip_whitespace_and_comments();
        auto gen = lex.read_token();
        std::string_view g = gen;
        if (!g.empty() && g.front() == '+') g.remove_prefix(1);
        bool gen_ok = !g.empty() && g.size() <= 20 &&
                      std::all_of(g.begin(), g.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
        if (gen_ok && lex.eat_keyword("obj")) out.emplace_back(std::uint32_t(value), p);
        p = digits_end - 1;
    }
    std::stable_sort(out.begin(), out.end());
}

}  // namespace

namespace detail {

std::uint64_t DocumentInternals::objstm_size(const ObjectStream& s) {
    return base::saturating_add(s.data.size(), base::saturating_mul(s.announced, 16));
}

std::optional<CosResult<Object>> DocumentInternals::parse_object_at(const Document& d, std::uint32_t number,
                                                                    std::uint64_t offset) {
    const auto& bytes = d.file_bytes_;
    if (offset > bytes.size()) offset = bytes.size();
    LengthResolver resolver = [&d](ObjectId id) { return d.resolve_length(id); };
    auto parsed = parse_indirect_object(bytes.view(), std::size_t(offset), &bytes, resolver);
    if (!parsed || parsed->id.number != number) return std::nullopt;
    return decrypt_loaded_object(d, number, parsed->id.generation, std::move(parsed->object));
}

std::optional<CosResult<Object>> DocumentInternals::scan_for_object(const Document& d, std::uint32_t number) {
    auto& index = *d.scan_index_;
    const auto& bytes = d.file_bytes_;
    std::call_once(index.once, [&] { build_scan_index(index, bytes.view()); });
    std::optional<std::optional<std::uint64_t>> known;
    {
        std::lock_guard<std::mutex> guard(index.chosen_mutex);
        if (auto it = index.chosen.find(number); it != index.chosen.end()) known = it->second;
    }
    auto parse_at = [&](std::uint64_t pos) {
        return parse_indirect_object(bytes.view(), std::size_t(pos), &bytes, LengthResolver{});
    };
    if (known) {
        if (!*known) return std::nullopt;
        auto parsed = parse_at(**known);
        if (!parsed || parsed->id.number != number) return std::nullopt;
        return decrypt_loaded_object(d, number, parsed->id.generation, std::move(parsed->object));
    }
    const auto& h = index.headers;
    auto lo = std::lower_bound(h.begin(), h.end(), std::pair<std::uint32_t, std::uint64_t>(number, 0));
    auto hi = std::upper_bound(h.begin(), h.end(),
                               std::pair<std::uint32_t, std::uint64_t>(number, std::numeric_limits<std::uint64_t>::max()));
    // The last definition in the file that parses wins.
    std::optional<std::uint64_t> found_at;
    std::optional<IndirectObject> found;
    for (auto it = hi; it != lo;) {
        --it;
        auto parsed = parse_at(it->second);
        if (parsed && parsed->id.number == number) {
            found_at = it->second;
            found = std::move(*parsed);
            break;
        }
    }
    {
        std::lock_guard<std::mutex> guard(index.chosen_mutex);
        index.chosen.insert_or_assign(number, found_at);
    }
    if (!found) return std::nullopt;
    return decrypt_loaded_object(d, number, found->id.generation, std::move(found->object));
}

}  // namespace detail

using detail::DocumentInternals;
using detail::with_cache;

std::optional<std::int64_t> Document::resolve_length(ObjectId id) const {
    LoadingState& loading = g_loading.get();
    if (auto it = loading.memo.find(id.number); it != loading.memo.end()) return it->second;
    std::optional<std::int64_t> answer;
    if (auto obj = load_object(id.number)) answer = (*obj)->as_integer();
    // The memo lives only during one outermost load.
    if (!loading.stack.empty()) loading.memo[id.number] = answer;
    return answer;
}

CosResult<Object> DocumentInternals::read_stored_object(const Document& d, std::uint32_t n, ReaderStreamCache* streams) {
    if (!loading_stack_push(n))
        return std::unexpected(CosError::syntax("reference cycle while loading object " + std::to_string(n), 0));
    StackGuard guard;

    const std::optional<XrefEntry> listed = d.xref_->find(n);
    if (listed && listed->kind == XrefKind::InFile) {
        const XrefEntry& e = *listed;
        auto found = parse_object_at(d, n, e.offset);
        if (!found && d.header_offset_ != 0)
            found = parse_object_at(d, n, base::saturating_add(e.offset, d.header_offset_));
        if (!found) found = scan_for_object(d, n);
        if (!found) return std::unexpected(CosError::missing_object(n));
        return std::move(*found);
    }
    if (listed && listed->kind == XrefKind::InStream) {
        const XrefEntry& e = *listed;
        auto stream = streams ? reader_object_stream(d, e.stream, *streams) : d.load_object_stream(e.stream);
        if (!stream) return std::unexpected(stream.error());
        const auto& entries = (*stream)->entries;
        std::optional<std::uint64_t> offset;
        if (e.index < entries.size() && entries[e.index].first == n) {
            offset = entries[e.index].second;
        } else {
            for (const auto& [num, off] : entries)
                if (num == n) {
                    offset = off;
                    break;
                }
        }
        if (!offset) return std::unexpected(CosError::missing_object(n));
        auto data = (*stream)->data.view();
        Lexer lex(data, std::size_t(std::min<std::uint64_t>(*offset, data.size())));
        return parse_object(lex, 0);
    }
    return Object();
}

CosResult<ObjectRef> load_object_uncached(const Document& d, std::uint32_t n, ReaderStreamCache& streams) {
    const Overlay& overlay = d.overlay();
    if (auto it = overlay.find(n); it != overlay.end()) {
        if (it->second.is_deleted()) return shared_null();
        return it->second.object;
    }
    auto object = DocumentInternals::read_stored_object(d, n, &streams);
    if (!object) return std::unexpected(object.error());
    return make_ref(std::move(*object));
}

Document reading_copy(const Document& document, std::uint64_t decode_limit) {
    Document copy = document;
    DocumentInternals::decode_limit(copy) = std::min(decode_limit, document.decode_limit());
    DocumentInternals::replace_caches(copy);
    return copy;
}

CosResult<ObjectRef> Document::load_object(std::uint32_t n) const {
    if (auto it = overlay_.find(n); it != overlay_.end()) {
        if (it->second.is_deleted()) return shared_null();
        return it->second.object;
    }
    auto hit = with_cache(*object_cache_, [n](auto& m) -> ObjectRef {
        auto it = m.find(n);
        return it == m.end() ? nullptr : it->second;
    });
    if (!hit) return std::unexpected(hit.error());
    if (*hit) return *hit;

    auto object = DocumentInternals::read_stored_object(*this, n, nullptr);
    if (!object) return std::unexpected(object.error());

    ObjectRef ref = make_ref(std::move(*object));
    // Stored and counted under one lock: the walks of an open load from many threads.
    auto count = with_cache(*object_cache_, [&](auto& m) {
        m.insert_or_assign(n, ref);
        return m.size();
    });
    if (!count) return std::unexpected(count.error());

    // Trim: the cheap check first, the full sum only when it fails.
    if (*count > kCacheEntries || object_size(*ref, file_bytes_) > kCacheLargeObject) {
        auto listed = with_cache(*object_cache_, [](auto& m) {
            return std::vector<std::pair<std::uint32_t, ObjectRef>>(m.begin(), m.end());
        });
        if (!listed) return std::unexpected(listed.error());
        // Sizes are summed only when the entry count alone does not decide.
        auto within_bytes = [&](const auto& entries) {
            std::uint64_t sum = 0;
            for (const auto& [num, o] : entries) {
                sum = base::saturating_add(sum, object_size(*o, file_bytes_));
                if (sum > kCacheBytes) return false;
            }
            return true;
        };
        if (listed->size() > kCacheEntries || !within_bytes(*listed)) {
            auto trimmed = with_cache(*object_cache_, [&](auto& m) {
                if (m.size() <= kCacheEntries && within_bytes(m)) return;
                for (const auto& [num, o] : *listed)
                    if (num != n) m.erase(num);
            });
            if (!trimmed) return std::unexpected(trimmed.error());
        }
    }
    return ref;
}

ObjectRef Document::get_object(std::uint32_t number) const {
    auto r = load_object(number);
    return r ? *r : shared_null();
}

ObjectRef Document::resolve(const Object& object) const {
    if (auto id = object.as_reference()) return get_object(id->number);
    return make_ref(object);
}

std::optional<Dictionary> Document::resolved_dictionary(const Object& object) const {
    if (auto id = object.as_reference()) {
        auto r = get_object(id->number);
        if (const auto* d = r->as_dictionary()) return *d;
        return std::nullopt;
    }
    if (const auto* d = object.as_dictionary()) return *d;
    return std::nullopt;
}

namespace {

using HeaderEntries = std::vector<std::pair<std::uint32_t, std::uint64_t>>;

// Room for the header's pairs: /N as announced, but no more pairs than the data
// can hold (each but the last takes at least two digits and two separators).
void reserve_header(HeaderEntries& entries, std::int64_t count, std::size_t data_size) {
    entries.reserve(std::min<std::uint64_t>(std::uint64_t(count), data_size / 4 + 1));
}

// The header read by the object parser: pairs of integers until /N pairs are read or
// a value is no integer.
HeaderEntries parsed_header(base::ByteView data, std::int64_t count, std::uint64_t first) {
    HeaderEntries entries;
    reserve_header(entries, count, data.size());
    Lexer lex(data);
    for (std::int64_t i = 0; i < count; ++i) {
        auto a = parse_object(lex, 0);
        if (!a || a->kind() != ObjectKind::Integer) break;
        auto b = parse_object(lex, 0);
        if (!b || b->kind() != ObjectKind::Integer) break;
        const std::int64_t num = std::max<std::int64_t>(*a->as_integer(), 0);
        const std::int64_t off = std::max<std::int64_t>(*b->as_integer(), 0);
        entries.emplace_back(static_cast<std::uint32_t>(std::uint64_t(num)),
                             base::saturating_add(first, std::uint64_t(off)));
    }
    return entries;
}

// The header as writers lay it out: /N pairs, every number a run of at most 18
// digits followed by white space or the end. Read straight from the bytes, these
// are the pairs the object parser gives, without making an object of each number.
// Any other header (a comment, a sign, a delimiter, fewer numbers than announced,
// or a last number that would begin a reference with what follows) gives nothing.
std::optional<HeaderEntries> plain_header(base::ByteView data, std::int64_t count, std::uint64_t first) {
    constexpr std::size_t kMostDigits = 18;
    // The separators writers use are looked at before the rest of the white space.
    const auto separator = [](std::uint8_t b) { return b == ' ' || b == '\n' || is_pdf_whitespace(b); };
    std::size_t pos = 0;
    auto next_number = [&]() -> std::optional<std::uint64_t> {
        while (pos < data.size() && separator(data[pos])) ++pos;
        const std::size_t start = pos;
        std::uint64_t value = 0;
        for (; pos < data.size() && data[pos] >= '0' && data[pos] <= '9'; ++pos)
            value = value * 10 + std::uint64_t(data[pos] - '0');
        if (pos == start || pos - start > kMostDigits) return std::nullopt;
        if (pos < data.size() && !separator(data[pos])) return std::nullopt;
        return value;
    };
    HeaderEntries entries;
    reserve_header(entries, count, data.size());
    for (std::int64_t i = 0; i < count; ++i) {
        const auto num = next_number();
        const auto off = next_number();
        if (!num || !off) return std::nullopt;
        entries.emplace_back(static_cast<std::uint32_t>(*num), base::saturating_add(first, *off));
    }
    if (count == 0) return entries;
    // Inside the header a number is followed by two more, so only the last two can
    // be read as the start of "N G R": the one before the last when "R" follows the
    // last, the last when a plain number and "R" follow it.
    Lexer after_last(data, pos);
    if (after_last.eat_keyword("R")) return std::nullopt;
    if (!after_last.at_end() && *after_last.peek() >= '0' && *after_last.peek() <= '9') {
        const std::string_view next = after_last.read_token();
        const bool digits = std::all_of(next.begin(), next.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (digits && after_last.eat_keyword("R")) return std::nullopt;
    }
    return entries;
}

// The object-stream record of a loaded stream object: its decoded data and header.
CosResult<std::shared_ptr<ObjectStream>> read_object_stream(const Object& object, std::uint32_t s,
                                                            std::uint64_t decode_limit) {
    const Stream* stream = object.as_stream();
    if (!stream) return std::unexpected(CosError::missing_object(s));
    std::int64_t count = stream->dict.get_integer("N").value_or(0);
    count = std::clamp<std::int64_t>(count, 0, kMaxObjectStreamCount);
    std::int64_t first = stream->dict.get_integer("First").value_or(0);
    if (first < 0) first = 0;
    auto decoded = stream->decoded_data_limited(decode_limit);
    if (!decoded) return std::unexpected(decoded.error());

    auto result = std::make_shared<ObjectStream>();
    result->announced = std::uint64_t(count);
    result->data = base::SharedBytes(std::move(*decoded));
    const base::ByteView data = result->data.view();
    if (auto plain = plain_header(data, count, std::uint64_t(first)))
        result->entries = std::move(*plain);
    else
        result->entries = parsed_header(data, count, std::uint64_t(first));
    return result;
}

}  // namespace

CosResult<ObjectStreamRef> DocumentInternals::reader_object_stream(const Document& d, std::uint32_t s,
                                                                  ReaderStreamCache& streams) {
    if (auto hit = streams.find(s)) return hit;
    auto obj = load_object_uncached(d, s, streams);
    if (!obj) return std::unexpected(obj.error());
    auto result = read_object_stream(**obj, s, d.decode_limit_);
    if (!result) return std::unexpected(result.error());
    ObjectStreamRef ref = std::move(*result);
    streams.insert(s, ref);
    return ref;
}

CosResult<ObjectStreamRef> Document::load_object_stream(std::uint32_t s) const {
    auto hit = with_cache(*object_stream_cache_, [s](auto& m) -> ObjectStreamRef {
        auto it = m.find(s);
        return it == m.end() ? nullptr : it->second;
    });
    if (!hit) return std::unexpected(hit.error());
    if (*hit) return *hit;

    auto obj = load_object(s);
    if (!obj) return std::unexpected(obj.error());
    auto result = read_object_stream(**obj, s, decode_limit_);
    if (!result) return std::unexpected(result.error());
    ObjectStreamRef ref = std::move(*result);
    auto& cache = *object_stream_cache_;
    auto measured = with_cache(cache, [&](auto& m) {
        m.insert_or_assign(s, ref);
        cache.size_bound = base::saturating_add(cache.size_bound, DocumentInternals::objstm_size(*ref));
        if (cache.size_bound > kCacheBytes) {
            std::uint64_t sum = 0;
            for (const auto& [num, st] : m) sum = base::saturating_add(sum, DocumentInternals::objstm_size(*st));
            cache.size_bound = sum;
        }
        return std::pair<std::uint64_t, std::size_t>(cache.size_bound, m.size());
    });
    if (!measured) return std::unexpected(measured.error());
    if (measured->first > kCacheBytes || measured->second > kStreamCacheEntries) {
        auto trimmed = with_cache(*object_stream_cache_, [&](auto& m) { std::erase_if(m, [s](const auto& kv) { return kv.first != s; }); });
        if (!trimmed) return std::unexpected(trimmed.error());
    }
    return ref;
}

bool Document::verify_xref_entry(std::uint32_t number) const {
    const std::optional<XrefEntry> listed = xref_->find(number);
    if (!listed || listed->kind == XrefKind::Free) return true;
    const XrefEntry& e = *listed;
    if (e.kind == XrefKind::InFile) {
        auto reads_at = [&](std::uint64_t off) {
            if (off > file_bytes_.size()) off = file_bytes_.size();
            auto parsed = parse_indirect_object(file_bytes_.view(), std::size_t(off), &file_bytes_, LengthResolver{});
            return parsed && parsed->id.number == number;
        };
        if (reads_at(e.offset)) return true;
        if (header_offset_ == 0) return false;
        return reads_at(base::saturating_add(e.offset, header_offset_));
    }
    auto stream = load_object_stream(e.stream);
    return stream && e.index < (*stream)->entries.size() && (*stream)->entries[e.index].first == number;
}

// ---------------------------------------------------------------------------
// A reader's own object-stream cache

ObjectStreamRef ReaderStreamCache::find(std::uint32_t number) {
    std::shared_lock guard(mutex_);
    auto it = entries_.find(number);
    if (it == entries_.end()) return nullptr;
    it->second.used.store(clock_.fetch_add(1, std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return it->second.stream;
}

void ReaderStreamCache::insert(std::uint32_t number, ObjectStreamRef stream) {
    std::unique_lock guard(mutex_);
    ++insertions_;
    const std::uint64_t size = DocumentInternals::objstm_size(*stream);
    auto [it, fresh] = entries_.try_emplace(number);
    if (!fresh) bytes_ -= DocumentInternals::objstm_size(*it->second.stream);
    it->second.stream = std::move(stream);
    it->second.used.store(clock_.fetch_add(1, std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    bytes_ = base::saturating_add(bytes_, size);
    auto used = [](const Entry& e) { return e.used.load(std::memory_order_relaxed); };
    while (entries_.size() > 1 && (entries_.size() > max_streams_ || bytes_ > max_bytes_)) {
        auto oldest = entries_.end();
        for (auto e = entries_.begin(); e != entries_.end(); ++e)
            if (e->first != number && (oldest == entries_.end() || used(e->second) < used(oldest->second))) oldest = e;
        bytes_ -= DocumentInternals::objstm_size(*oldest->second.stream);
        entries_.erase(oldest);
    }
}

std::size_t ReaderStreamCache::size() const {
    std::shared_lock guard(mutex_);
    return entries_.size();
}

bool ReaderStreamCache::contains(std::uint32_t number) const {
    std::shared_lock guard(mutex_);
    return entries_.contains(number);
}

std::uint64_t ReaderStreamCache::insertions() const {
    std::shared_lock guard(mutex_);
    return insertions_;
}

// ---------------------------------------------------------------------------
// Snapshots and iteration

DocumentSnapshot Document::snapshot() const {
    Document copy(*this);
    DocumentInternals::replace_caches(copy);
    return DocumentSnapshot(std::move(copy));
}

ObjectIter Document::iter_objects() const { return ObjectIter(snapshot(), object_numbers()); }

ObjectIter Document::iter_selected_objects(std::vector<std::uint32_t> numbers) const {
    return ObjectIter(snapshot(), std::move(numbers));
}

ObjectIter Document::iter_file_objects(std::vector<std::uint32_t> numbers) const {
    auto snap = snapshot();
    DocumentInternals::overlay(snap.document_).clear();
    return ObjectIter(std::move(snap), std::move(numbers));
}

std::optional<std::uint32_t> ObjectIter::next() {
    if (position_ >= numbers_.size()) return std::nullopt;
    return numbers_[position_++];
}

CosResult<ObjectRef> Document::load_object_cached(const DocumentSnapshot& snapshot, std::uint32_t number) {
    return snapshot.load_object_cached(number);
}

ObjectRef Document::get_object_cached(const DocumentSnapshot& snapshot, std::uint32_t number) {
    return snapshot.get_object_cached(number);
}

CosResult<ObjectRef> DocumentSnapshot::load_object_cached(std::uint32_t n) const {
    auto result = document_.load_object(n);
    const auto& doc = document_;
    const auto& file = doc.file_bytes();

    // Object-stream cache: measured only when the number of streams changed.
    {
        auto& cache = *DocumentInternals::object_stream_cache(doc);
        std::lock_guard<std::mutex> lock(cache.mutex);
        if (!cache.poisoned && cache.map.size() != cache.count_seen) {
            std::uint64_t sum = 0;
            for (const auto& [num, st] : cache.map) sum = base::saturating_add(sum, DocumentInternals::objstm_size(*st));
            if (cache.map.size() > kSnapshotEntries || sum > kSnapshotBytes) {
                std::optional<std::uint32_t> keep;
                if (auto e = doc.xref_entry(n); e && e->kind == XrefKind::InStream) keep = e->stream;
                std::erase_if(cache.map, [&](const auto& kv) { return !keep || kv.first != *keep; });
            }
            cache.count_seen = cache.map.size();
        }
    }
    // Object cache.
    {
        auto& cache = *DocumentInternals::object_cache(doc);
        std::lock_guard<std::mutex> lock(cache.mutex);
        if (!cache.poisoned) {
            if (cache.map.size() > kSnapshotEntries) {
                cache.map.clear();
            } else {
                std::uint64_t sum = 0;
                for (const auto& [num, o] : cache.map) sum = base::saturating_add(sum, object_size(*o, file));
                if (sum > kSnapshotBytes) cache.map.clear();
            }
        }
    }
    return result;
}

ObjectRef DocumentSnapshot::get_object_cached(std::uint32_t number) const {
    auto r = load_object_cached(number);
    return r ? *r : shared_null();
}

}  // namespace zantorel::cos
