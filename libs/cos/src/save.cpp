// Document::save: an incremental update appended to the loaded bytes when
// possible, else a full rewrite.
#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "save_internal.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/cos/changes.hpp"
#include "zantorel/cos/save.hpp"
#include "zantorel/cos/update_chain.hpp"
#include "zantorel/cos/writer.hpp"
#include "zantorel/cos/xref.hpp"

namespace zantorel::cos {

using save_detail::put;
using save_detail::put_decimal;

namespace {

// The old /Size as an unsigned 32-bit number: an integer, or a whole real.
std::optional<std::uint32_t> old_size(const Dictionary& trailer) {
    const Object* size = trailer.get("Size");
    if (!size) return std::nullopt;
    auto v = size->as_integer();  // integers, and whole finite reals with saturation
    if (!v) return std::nullopt;
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(*v));
}

// When the file has bytes before its header, whether the newest section's recorded
// offset counts from the header rather than from the first byte of the file.
bool offsets_count_from_header(const Document& doc, const XrefSection& newest) {
    if (doc.header_offset() == 0) return false;
    XrefEntries scratch;
    std::vector<std::uint32_t> anomalies;
    if (parse_xref_section(doc, newest.offset, scratch, anomalies)) return false;
    scratch.clear();
    anomalies.clear();
    return parse_xref_section(doc, base::saturating_add(newest.offset, doc.header_offset()), scratch, anomalies)
        .has_value();
}

// The objects the last incremental update wrote, with their text. An object in the
// overlay never changes, so the same object under the same number and generation is
// written the same way again: the save that follows an edit's refresh copies what the
// refresh wrote instead of writing every changed object once more. The objects are
// held, so that no other object can take one's address meanwhile.
struct WrittenUpdate {
    struct Written {
        std::uint32_t number = 0;
        ObjectRef object;
        std::uint16_t generation = 0;
        bool packed = false;  // its text is in `packed`, else in `body`
        std::size_t begin = 0;
        std::size_t end = 0;
    };
    base::ByteVec body;
    base::ByteVec packed;          // the texts of the objects put in object streams
    std::vector<Written> objects;  // in number order, as the overlay gives them
};
// Updates larger than this are not kept.
constexpr std::size_t kKeptUpdateBytes = std::size_t{16} << 20;

class LastUpdate {
public:
    std::shared_ptr<const WrittenUpdate> get() {
        std::lock_guard lock(mutex_);
        return last_;
    }
    void keep(std::shared_ptr<const WrittenUpdate> update) {
        std::shared_ptr<const WrittenUpdate> old;
        std::lock_guard lock(mutex_);
        old = std::exchange(last_, std::move(update));
    }

private:
    std::mutex mutex_;
    std::shared_ptr<const WrittenUpdate> last_;
};

LastUpdate& last_update() {
    static auto* last = new LastUpdate;  // lives as long as the program
    return *last;
}

// The text `last` holds for the object under that number and generation, if any.
// Numbers are asked in ascending order: `next` is where the search goes on.
std::optional<base::ByteView> written_before(const WrittenUpdate* last, std::size_t& next, std::uint32_t number,
                                             const OverlayEntry& entry) {
    if (!last) return std::nullopt;
    const std::vector<WrittenUpdate::Written>& objects = last->objects;
    while (next < objects.size() && objects[next].number < number) ++next;
    if (next == objects.size() || objects[next].number != number) return std::nullopt;
    const WrittenUpdate::Written& w = objects[next];
    if (w.object != entry.object || w.generation != entry.generation) return std::nullopt;
    return base::ByteView(w.packed ? last->packed : last->body).subspan(w.begin, w.end - w.begin);
}

// Whether an update object goes into an object stream: not a stream, generation 0
// (what an object stream can hold), and not the catalog, which stays in the clear as
// in a full rewrite.
bool packable(std::uint32_t number, const OverlayEntry& entry, std::optional<ObjectId> catalog) {
    return entry.generation == 0 && entry.object->kind() != ObjectKind::Stream && !(catalog && catalog->number == number);
}

// The objects of an update packed into object streams numbered from `first_number`
// on, their texts kept in `texts` (each followed by a line end): a stream is written
// into the update's body once it holds its most objects or bytes, and at the end. A
// few small objects that compress no smaller than they stand are written in the
// clear instead.
class UpdatePacker {
public:
    UpdatePacker(base::ByteVec& body, base::ByteVec& texts, std::uint64_t base, XrefEntryMap& entries,
                 std::uint64_t first_number)
        : body_(body), texts_(texts), base_(base), entries_(entries), next_number_(first_number) {}

    // Packs the object, whose text is `text` when given (else written here); where its
    // text is in `texts`.
    CosResult<std::pair<std::size_t, std::size_t>> add(std::uint32_t number, const Object& object,
                                                       std::optional<base::ByteView> text) {
        if (next_number_ > kMaxObjectNumber) return std::unexpected(CosError::syntax("too many objects to save", 0));
        const std::size_t begin = texts_.size();
        if (text) texts_.insert(texts_.end(), text->begin(), text->end());
        else write_object(object, texts_);
        const std::size_t end = texts_.size();
        texts_.push_back('\n');
        if (members_.empty()) first_ = begin;
        members_.push_back({number, begin, end});
        if (members_.size() >= kObjectStreamMaxObjects || texts_.size() - first_ >= kObjectStreamMaxBytes) flush();
        return std::pair{begin, end};
    }

    // Writes the stream still being filled; the next free number after the streams.
    std::uint64_t finish() {
        flush();
        return next_number_;
    }

private:
    struct Member {
        std::uint32_t number;
        std::size_t begin;
        std::size_t end;
    };

    void flush() {
        if (members_.empty()) return;
        std::string header;
        for (const Member& m : members_) {
            header += std::to_string(m.number);
            header += ' ';
            header += std::to_string(m.begin - first_);
            header += ' ';
        }
        base::ByteVec data;
        data.reserve(header.size() + texts_.size() - first_);
        data.insert(data.end(), header.begin(), header.end());
        data.insert(data.end(), texts_.begin() + static_cast<std::ptrdiff_t>(first_), texts_.end());
        Dictionary dict;
        dict.append_unchecked("Type", Object::name("ObjStm"));
        dict.append_unchecked("N", Object::from_i64(static_cast<std::int64_t>(members_.size())));
        dict.append_unchecked("First", Object::from_i64(static_cast<std::int64_t>(header.size())));
        Stream stream = Stream::new_flate(std::move(dict), data);
        // What the stream's dictionary and wrapping take, and what the objects take
        // wrapped one by one in the clear.
        constexpr std::size_t kStreamWrapping = 100;
        constexpr std::size_t kObjectWrapping = 20;
        if (stream.raw_data().size() + kStreamWrapping >= data.size() - header.size() + members_.size() * kObjectWrapping)
            write_in_the_clear();
        else
            write_stream(std::move(stream));
        members_.clear();
    }

    void write_stream(Stream stream) {
        const auto number = static_cast<std::uint32_t>(next_number_);
        for (std::size_t i = 0; i < members_.size(); ++i)
            entries_.insert_or_assign(members_[i].number, XrefEntry::in_stream(number, static_cast<std::uint32_t>(i)));
        entries_.insert_or_assign(number, XrefEntry::in_file(0, base_ + body_.size()));
        save_detail::put_indirect(body_, number, 0, Object::stream(std::move(stream)));
        ++next_number_;
    }

    void write_in_the_clear() {
        for (const Member& m : members_) {
            entries_.insert_or_assign(m.number, XrefEntry::in_file(0, base_ + body_.size()));
            save_detail::put_decimal(body_, m.number);
            put(body_, " 0 obj\n");
            body_.insert(body_.end(), texts_.begin() + static_cast<std::ptrdiff_t>(m.begin),
                         texts_.begin() + static_cast<std::ptrdiff_t>(m.end));
            put(body_, "\nendobj\n");
        }
    }

    base::ByteVec& body_;
    base::ByteVec& texts_;
    std::uint64_t base_;
    XrefEntryMap& entries_;
    std::uint64_t next_number_;
    std::vector<Member> members_;
    std::size_t first_ = 0;
};

// Ends an update whose objects are in `body`: the cross-reference section of `entries`
// (a stream numbered `size` when the file's newest section is one) and the trailer;
// the /Size written.
CosResult<std::uint64_t> end_update(base::ByteVec& body, std::uint64_t base, Dictionary& trailer, XrefEntryMap entries,
                                    std::uint64_t size, bool as_stream) {
    if (as_stream) {
        if (size > kMaxObjectNumber) return std::unexpected(CosError::syntax("too many objects to save", 0));
        write_xref_stream(body, base, trailer, std::move(entries), static_cast<std::uint32_t>(size));
        return size + 1;
    }
    trailer.set("Size", Object::from_i64(static_cast<std::int64_t>(size)));
    const std::uint64_t xref_offset = base + body.size();
    write_xref_table(body, entries, false);
    put(body, "trailer\n");
    write_dictionary(trailer, body);
    put(body, "\nstartxref\n");
    put_decimal(body, xref_offset);
    put(body, "\n%%EOF\n");
    return size;
}

// An incremental update written: what goes after the loaded bytes (a line end first
// when they lack one), and where its cross-reference section starts (as /Prev names
// it) with the /Size it gives, for an update written on it.
struct WrittenFile {
    base::ByteVec appended;
    std::uint64_t xref_offset = 0;
    std::uint64_t size = 0;
    std::uint64_t shift = 0;  // the offsets count from the header: its offset
};

CosResult<WrittenFile> write_incremental(const Document& document, const SaveOptions& options) {
    // A copy (sharing the bytes, the index and the caches) only when the date goes in:
    // copying the changes costs as much as writing them again.
    std::optional<Document> dated;
    if (options.mod_date) update_mod_date(dated.emplace(document), options);
    const Document& work = dated ? *dated : document;

    const base::ByteView loaded = work.file_bytes().view();
    const std::size_t length = loaded.size();
    const bool separator = length == 0 || (loaded.back() != '\n' && loaded.back() != '\r');
    const XrefSection newest = work.xref_sections().back();
    // Offsets of the update follow the convention of the section it extends, so
    // that one file never mixes header-relative and absolute offsets.
    const std::uint64_t shift = offsets_count_from_header(work, newest) ? work.header_offset() : 0;
    const std::uint64_t base = length + (separator ? 1 : 0) - shift;

    const auto& handler = work.security_handler();
    std::unordered_set<std::uint32_t> clear_numbers;
    if (handler) {
        for (const ObjectId& id : save_detail::encryption_set(
                 work.trailer(), [&](std::uint32_t n) { return work.get_object(n); }))
            clear_numbers.insert(id.number);
        if (auto n = work.encrypt_dict_number()) clear_numbers.insert(*n);
    }

    Dictionary trailer = work.trailer();
    std::uint64_t size = work.next_object_number();
    if (auto old = old_size(trailer)) size = std::max<std::uint64_t>(size, *old);

    const std::shared_ptr<const WrittenUpdate> last = handler ? nullptr : last_update().get();
    auto written = handler ? nullptr : std::make_shared<WrittenUpdate>();
    if (written) written->objects.reserve(work.overlay().size());
    base::ByteVec body;
    base::ByteVec packed_texts;
    if (last) {
        body.reserve(last->body.size() + last->body.size() / 8);
        packed_texts.reserve(last->packed.size() + last->packed.size() / 8);
    }
    XrefEntryMap entries;
    // Dictionaries and the like go into object streams after the file's own
    // convention: only a file whose newest section is a stream can name them.
    const bool packs = options.object_streams && newest.is_stream && !handler;
    const std::optional<ObjectId> catalog = packs ? work.catalog_id() : std::nullopt;
    UpdatePacker packer(body, packed_texts, base, entries, size);
    std::size_t last_next = 0;
    for (const auto& [number, entry] : work.overlay()) {
        // A deleted object keeps its old entry: its bytes stay in the file whatever
        // the update says, and objects left in the file that nothing reaches any
        // more may still name it, which a free entry would turn into a fault for
        // every reader that reads them.
        if (entry.is_deleted()) continue;
        if (handler && !clear_numbers.contains(number)) {
            entries.emplace_hint(entries.end(), number, XrefEntry::in_file(entry.generation, base + body.size()));
            auto enc = save_detail::encrypt_for_writing(*entry.object, *handler, number, entry.generation);
            if (!enc) return std::unexpected(enc.error());
            save_detail::put_indirect(body, number, entry.generation, *enc);
            continue;
        }
        const std::optional<base::ByteView> text = written_before(last.get(), last_next, number, entry);
        if (packs && packable(number, entry, catalog)) {
            auto at = packer.add(number, *entry.object, text);
            if (!at) return std::unexpected(at.error());
            if (written) written->objects.push_back({number, entry.object, entry.generation, true, at->first, at->second});
            continue;
        }
        entries.emplace_hint(entries.end(), number, XrefEntry::in_file(entry.generation, base + body.size()));
        save_detail::put_decimal(body, number);
        body.push_back(' ');
        save_detail::put_decimal(body, entry.generation);
        put(body, " obj\n");
        const std::size_t begin = body.size();
        if (text) body.insert(body.end(), text->begin(), text->end());
        else write_object(*entry.object, body);
        const std::size_t end = body.size();
        put(body, "\nendobj\n");
        if (written) written->objects.push_back({number, entry.object, entry.generation, false, begin, end});
    }
    size = packer.finish();

    if (!handler) ensure_document_id(trailer, options, loaded);
    trailer.set("Prev", Object::from_i64(static_cast<std::int64_t>(newest.offset)));

    WrittenFile file;
    file.shift = shift;
    file.xref_offset = base + body.size();
    if (auto ended = end_update(body, base, trailer, std::move(entries), size, newest.is_stream); !ended)
        return std::unexpected(ended.error());
    else
        file.size = *ended;

    base::ByteVec& appended = file.appended;
    appended.reserve(1 + body.size());
    if (separator) appended.push_back('\n');
    appended.insert(appended.end(), body.begin(), body.end());
    if (written && body.size() + packed_texts.size() <= kKeptUpdateBytes) {
        written->body = std::move(body);
        written->packed = std::move(packed_texts);
        last_update().keep(std::move(written));
    }
    return file;
}

// The loaded bytes with the update after them, in one buffer.
base::ByteVec whole_file(const Document& document, const WrittenFile& file) {
    const base::ByteView loaded = document.file_bytes().view();
    base::ByteVec bytes;
    bytes.reserve(loaded.size() + file.appended.size());
    bytes.insert(bytes.end(), loaded.begin(), loaded.end());
    bytes.insert(bytes.end(), file.appended.begin(), file.appended.end());
    return bytes;
}

// The bytes of a state of a document and what an update written on them needs.
struct ChainLink {
    base::SharedBytes bytes;
    ChangeMark state;
    Dictionary trailer;  // the document's trailer at that state
    std::uint64_t xref_offset = 0;
    std::uint64_t size = 0;
    std::uint64_t shift = 0;
    std::size_t updates = 0;  // written on the whole update
};

// The links last written, newest first: a document being edited asks for the one it
// was given last. They hold their bytes, so no other bytes can take their address.
class Chains {
public:
    std::shared_ptr<const ChainLink> find(const base::SharedBytes& bytes) {
        std::lock_guard lock(mutex_);
        for (const auto& link : links_)
            if (link->bytes.same_buffer(bytes)) return link;
        return nullptr;
    }
    // Keeps the link first; the one it was written on (when given) goes, as the
    // document moved on from those bytes.
    void keep(std::shared_ptr<const ChainLink> link, const ChainLink* written_on = nullptr) {
        std::vector<std::shared_ptr<const ChainLink>> gone;
        std::lock_guard lock(mutex_);
        for (auto at = links_.begin(); written_on && at != links_.end(); ++at)
            if (at->get() == written_on) {
                gone.push_back(std::move(*at));
                links_.erase(at);
                break;
            }
        links_.insert(links_.begin(), std::move(link));
        while (links_.size() > kKept) {
            gone.push_back(std::move(links_.back()));
            links_.pop_back();
        }
    }

private:
    // Two documents edited in turn keep theirs.
    static constexpr std::size_t kKept = 2;
    std::mutex mutex_;
    std::vector<std::shared_ptr<const ChainLink>> links_;
};

Chains& chains() {
    static auto* kept = new Chains;  // lives as long as the program
    return *kept;
}

// Links of bytes larger than this are not kept (they would keep the bytes alive).
constexpr std::size_t kKeptLinkBytes = std::size_t{64} << 20;

// The objects changed between the link's state and the document, ascending; none
// when one of them was deleted or is no longer changed (the earlier state's change
// taken back): an update can't say that.
std::optional<std::vector<std::uint32_t>> chained_numbers(const ChainLink& link, const Document& document) {
    const std::optional<ObjectChanges> changes = changes_since(link.state, document);
    if (!changes) return std::nullopt;
    std::vector<std::uint32_t> numbers;
    numbers.reserve(changes->earlier.size() + changes->added.size());
    std::merge(changes->earlier.begin(), changes->earlier.end(), changes->added.begin(), changes->added.end(),
               std::back_inserter(numbers));
    const Overlay& overlay = document.overlay();
    for (const std::uint32_t number : numbers) {
        const auto found = overlay.find(number);
        if (found == overlay.end() || found->second.is_deleted()) return std::nullopt;
    }
    return numbers;
}

// The link's bytes with one more update: the objects `numbers` names and the trailer.
CosResult<ChainLink> write_on(const ChainLink& link, const Document& document, const std::vector<std::uint32_t>& numbers) {
    const base::ByteView earlier = link.bytes.view();
    const bool separator = earlier.empty() || (earlier.back() != '\n' && earlier.back() != '\r');
    const std::uint64_t base = earlier.size() + (separator ? 1 : 0) - link.shift;
    base::ByteVec body;
    XrefEntryMap entries;
    const Overlay& overlay = document.overlay();
    for (const std::uint32_t number : numbers) {
        const OverlayEntry& entry = overlay.find(number)->second;
        entries.emplace_hint(entries.end(), number, XrefEntry::in_file(entry.generation, base + body.size()));
        save_detail::put_indirect(body, number, entry.generation, *entry.object);
    }
    Dictionary trailer = document.trailer();
    ensure_document_id(trailer, SaveOptions{}, document.file_bytes().view());
    trailer.set("Prev", Object::from_i64(static_cast<std::int64_t>(link.xref_offset)));
    std::uint64_t size = std::max<std::uint64_t>(document.next_object_number(), link.size);
    if (auto old = old_size(trailer)) size = std::max<std::uint64_t>(size, *old);
    ChainLink next;
    next.xref_offset = base + body.size();
    auto ended = end_update(body, base, trailer, std::move(entries), size, document.xref_sections().back().is_stream);
    if (!ended) return std::unexpected(ended.error());
    next.size = *ended;
    base::ByteVec bytes;
    bytes.reserve(earlier.size() + 1 + body.size());
    bytes.insert(bytes.end(), earlier.begin(), earlier.end());
    if (separator) bytes.push_back('\n');
    bytes.insert(bytes.end(), body.begin(), body.end());
    next.bytes = base::SharedBytes(std::move(bytes));
    next.state = change_mark(document);
    next.trailer = document.trailer();
    next.shift = link.shift;
    next.updates = link.updates + 1;
    return next;
}

bool can_chain(const Document& document) {
    return document.decode_limit() >= kMaxDecodeLimit && !document.saves_in_full() && !document.security_handler() &&
           !document.save_security_handler();
}

}  // namespace

CosResult<base::SharedBytes> save_on(const Document& document, const base::SharedBytes& earlier) {
    if (!can_chain(document)) {
        auto saved = document.save(SaveOptions{});
        if (!saved) return std::unexpected(saved.error());
        return base::SharedBytes(std::move(*saved));
    }
    const std::shared_ptr<const ChainLink> link = chains().find(earlier);
    if (link && link->state.identity == document.identity_token() && link->updates < kMaxChainedUpdates)
        if (const auto numbers = chained_numbers(*link, document)) {
            if (numbers->empty() && link->trailer == document.trailer()) return link->bytes;
            auto next = write_on(*link, document, *numbers);
            if (!next) return std::unexpected(next.error());
            base::SharedBytes bytes = next->bytes;
            if (bytes.size() <= kKeptLinkBytes)
                chains().keep(std::make_shared<const ChainLink>(std::move(*next)), link.get());
            return bytes;
        }
    auto whole = write_incremental(document, SaveOptions{});
    if (!whole) return std::unexpected(whole.error());
    ChainLink first;
    first.bytes = base::SharedBytes(whole_file(document, *whole));
    first.state = change_mark(document);
    first.trailer = document.trailer();
    first.xref_offset = whole->xref_offset;
    first.size = whole->size;
    first.shift = whole->shift;
    base::SharedBytes bytes = first.bytes;
    if (bytes.size() <= kKeptLinkBytes) chains().keep(std::make_shared<const ChainLink>(std::move(first)));
    return bytes;
}

CosResult<base::ByteVec> Document::save(const SaveOptions& options) const {
    if (decode_limit() < kMaxDecodeLimit) return std::unexpected(CosError::read_only());
    if (saves_in_full()) return write_full(*this, options);
    auto written = write_incremental(*this, options);
    if (!written) return std::unexpected(written.error());
    return whole_file(*this, *written);
}

CosResult<base::BytePieces> save_pieces(const Document& document, const SaveOptions& options) {
    if (document.decode_limit() < kMaxDecodeLimit) return std::unexpected(CosError::read_only());
    if (document.saves_in_full()) {
        auto full = write_full(document, options);
        if (!full) return std::unexpected(full.error());
        return base::BytePieces(base::SharedBytes(std::move(*full)));
    }
    auto written = write_incremental(document, options);
    if (!written) return std::unexpected(written.error());
    base::BytePieces pieces(document.file_bytes());
    pieces.append(base::SharedBytes(std::move(written->appended)));
    return pieces;
}

}  // namespace zantorel::cos
