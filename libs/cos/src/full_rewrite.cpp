// The full rewrite: every object the trailer reaches, renumbered breadth-first from
// 1, optionally packed into object streams, with one cross-reference section.
#include <algorithm>
#include <deque>
#include <future>
#include <list>
#include <thread>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "save_internal.hpp"
#include "zantorel/cos/parser.hpp"
#include "zantorel/cos/save.hpp"
#include "zantorel/cos/save_stream.hpp"
#include "zantorel/cos/security.hpp"
#include "zantorel/cos/writer.hpp"

namespace zantorel::cos {

using save_detail::put;
using save_detail::put_decimal;

namespace {

constexpr std::uint64_t kNoNumberLeft = 4294967295ULL;

CosError too_many_objects() { return CosError::syntax("too many objects to save", 0); }

// Reads the objects of a rewrite from the working copy. Objects stored in object
// streams are parsed here from decoded streams that this reader keeps in a small
// least-recently-used list of its own (at most kKeptStreamBytes of decoded data):
// the breadth-first order of a rewrite jumps between object streams, and the
// document's own cache, which drops every stream but one when it is full, would
// decode the same streams over and over. Everything else goes through
// Document::load_object, with the answers that call gives.
class RewriteReader {
public:
    explicit RewriteReader(const Document& doc, std::uint64_t stream_budget = 33554432)
        : doc_(doc), budget_(stream_budget) {}

    CosResult<ObjectRef> load(std::uint32_t number) {
        if (doc_.is_object_changed(number)) return doc_.load_object(number);
        const std::optional<XrefEntry> entry = doc_.xref_entry(number);
        if (!entry || entry->kind != XrefKind::InStream) return doc_.load_object(number);
        auto stream = object_stream(entry->stream);
        if (!stream) return std::unexpected(stream.error());
        const auto& entries = (*stream)->entries;
        std::optional<std::uint64_t> offset;
        if (entry->index < entries.size() && entries[entry->index].first == number) {
            offset = entries[entry->index].second;
        } else {
            for (const auto& [n, off] : entries)
                if (n == number) {
                    offset = off;
                    break;
                }
        }
        if (!offset) return std::unexpected(CosError::missing_object(number));
        const auto data = (*stream)->data.view();
        Lexer lexer(data, static_cast<std::size_t>(std::min<std::uint64_t>(*offset, data.size())));
        auto parsed = parse_object(lexer, 0);
        if (!parsed) return std::unexpected(parsed.error());
        return make_ref(std::move(*parsed));
    }

    // load() with every failure read as null.
    ObjectRef get(std::uint32_t number) {
        auto r = load(number);
        return r ? *r : make_ref(Object::null());
    }

private:
    CosResult<ObjectStreamRef> object_stream(std::uint32_t number) {
        if (auto it = index_.find(number); it != index_.end()) {
            lru_.splice(lru_.begin(), lru_, it->second);
            return it->second->second;
        }
        auto loaded = doc_.load_object_stream(number);
        if (!loaded) return std::unexpected(loaded.error());
        const std::uint64_t size = (*loaded)->data.size() + 16 * (*loaded)->entries.size();
        while (!lru_.empty() && held_ + size > budget_) {
            const auto& last = lru_.back();
            held_ -= last.second->data.size() + 16 * last.second->entries.size();
            index_.erase(last.first);
            lru_.pop_back();
        }
        lru_.emplace_front(number, *loaded);
        index_[number] = lru_.begin();
        held_ += size;
        return *loaded;
    }

    const Document& doc_;
    std::uint64_t budget_;
    std::list<std::pair<std::uint32_t, ObjectStreamRef>> lru_;
    std::unordered_map<std::uint32_t, decltype(lru_)::iterator> index_;
    std::uint64_t held_ = 0;
};

// The number map of a rewrite: a dense table for generation 0 and the numbers a
// file actually uses, a hash map for everything else.
class NumberTable {
public:
    explicit NumberTable(std::uint64_t dense) : dense_(static_cast<std::size_t>(dense), 0) {}
    std::optional<std::uint32_t> find(ObjectId id) const {
        if (id.generation == 0 && id.number < dense_.size()) {
            const std::uint32_t v = dense_[id.number];
            return v ? std::optional<std::uint32_t>(v) : std::nullopt;
        }
        auto it = others_.find(id);
        return it == others_.end() ? std::nullopt : std::optional<std::uint32_t>(it->second);
    }
    bool contains(ObjectId id) const { return find(id).has_value(); }
    void emplace(ObjectId id, std::uint32_t number) {
        if (id.generation == 0 && id.number < dense_.size())
            dense_[id.number] = number;
        else
            others_.emplace(id, number);
    }

private:
    std::vector<std::uint32_t> dense_;  // new numbers start at 1, so 0 means absent
    RenumberMap others_;
};

template <class Lookup>
Object renumber_with(const Object& object, const Lookup& lookup) {
    switch (object.kind()) {
        case ObjectKind::Reference: {
            auto found = lookup(*object.as_reference());
            return found ? Object::reference(*found, 0) : Object::null();
        }
        case ObjectKind::Array: {
            Array copy;
            copy.reserve(object.as_array()->size());
            for (const Object& e : *object.as_array()) copy.push_back(renumber_with(e, lookup));
            return Object::array(std::move(copy));
        }
        case ObjectKind::Dictionary:
        case ObjectKind::Stream: {
            // Keys of a dictionary are unique already: appended without a search.
            Dictionary copy;
            for (const auto& [k, v] : *object.as_dictionary()) copy.append_unchecked(k, renumber_with(v, lookup));
            if (const Stream* s = object.as_stream())
                return Object::stream(Stream::windowed(std::move(copy), s->data, s->start, s->end));
            return Object::from_dictionary(std::move(copy));
        }
        default: return object;
    }
}

// Appends the text of the renumbered object without making the renumbered copy
// first: the same bytes as write_object(renumber_with(object, lookup)) for every
// object that is not a stream.
template <class Lookup>
void write_renumbered(const Object& object, const Lookup& lookup, base::ByteVec& out) {
    switch (object.kind()) {
        case ObjectKind::Reference: {
            if (auto found = lookup(*object.as_reference())) {
                save_detail::put_decimal(out, *found);
                put(out, " 0 R");
            } else {
                put(out, "null");
            }
            return;
        }
        case ObjectKind::Array: {
            out.push_back('[');
            bool first = true;
            for (const Object& e : *object.as_array()) {
                if (!first) out.push_back(' ');
                first = false;
                write_renumbered(e, lookup, out);
            }
            out.push_back(']');
            return;
        }
        case ObjectKind::Dictionary: {
            put(out, "<<");
            for (const auto& [k, v] : *object.as_dictionary()) {
                write_name(k, out);
                out.push_back(' ');
                write_renumbered(v, lookup, out);
            }
            put(out, ">>");
            return;
        }
        case ObjectKind::Stream: write_object(renumber_with(object, lookup), out); return;
        default: write_object(object, out); return;
    }
}

struct Kept {
    std::uint32_t number;
    std::uint16_t generation;
    bool is_stream;
};

// The objects waiting to be packed into the next object stream.
struct PendingStream {
    std::string header;
    base::ByteVec body;
    std::uint32_t count = 0;
};

struct Writer {
    base::ByteVec out;
    // With a sink, `out` is handed over whenever it holds a buffer's worth, and
    // `flushed` bytes of the file went before it.
    const ByteSink* sink = nullptr;
    std::uint64_t flushed = 0;
    bool sink_stopped = false;
    // Asked every kObjectsBetweenQuestions objects read or written; false stops the
    // write as a sink that stops does.
    const StillWanted* still_wanted = nullptr;
    std::uint64_t steps = 0;
    XrefEntryMap entries;
    std::shared_ptr<const crypt::SecurityHandler> handler;
    PendingStream pending;
    std::uint64_t next_stream_number = 0;
    // Object streams being compressed on other threads, in file order. With a
    // limit of 0 they are compressed here, one at a time.
    struct Compressing {
        std::uint32_t number;
        std::future<CosResult<Object>> stream;
    };
    std::deque<Compressing> compressing;
    std::size_t max_compressing = 0;

    // Writes the pending objects as one object stream and empties the pending state.
    CosResult<void> write_object_streams() {
        if (pending.count == 0) return {};
        if (next_stream_number >= kNoNumberLeft) return std::unexpected(too_many_objects());
        const auto number = static_cast<std::uint32_t>(next_stream_number);
        Dictionary dict;
        dict.append_unchecked("Type", Object::name("ObjStm"));
        dict.append_unchecked("N", Object::from_i64(pending.count));
        dict.append_unchecked("First", Object::from_i64(static_cast<std::int64_t>(pending.header.size())));
        base::ByteVec data;
        data.reserve(pending.header.size() + pending.body.size());
        put(data, pending.header);
        data.insert(data.end(), pending.body.begin(), pending.body.end());
        pending.header.clear();
        pending.body.clear();
        pending.count = 0;
        ++next_stream_number;
        auto job = [dict = std::move(dict), data = std::move(data), h = handler, number]() -> CosResult<Object> {
            Object stream = Object::stream(Stream::new_flate(dict, data));
            if (!h) return stream;
            return save_detail::encrypt_for_writing(stream, *h, number, 0);
        };
        if (max_compressing > 0) {
            try {
                compressing.push_back({number, std::async(std::launch::async, std::move(job))});
                while (compressing.size() > max_compressing)
                    if (auto r = write_oldest(); !r) return r;
                return {};
            } catch (const std::system_error&) {
                // No thread to be had: carry on here.
                max_compressing = 0;
                if (auto r = finish_object_streams(); !r) return r;
            }
        }
        auto stream = job();
        if (!stream) return std::unexpected(stream.error());
        emit(number, *stream);
        return {};
    }

    // Writes every object stream still being compressed.
    CosResult<void> finish_object_streams() {
        while (!compressing.empty())
            if (auto r = write_oldest(); !r) return r;
        return {};
    }

    // Whether the write stops here: the sink stopped, or the caller no longer wants the file.
    bool stopping() {
        constexpr std::uint64_t kObjectsBetweenQuestions = 64;
        if (!sink_stopped && still_wanted && *still_wanted && ++steps % kObjectsBetweenQuestions == 0 &&
            !(*still_wanted)())
            sink_stopped = true;
        return sink_stopped;
    }

    // Where the next byte goes in the file.
    std::uint64_t offset() const { return flushed + out.size(); }

    // Hands the bytes made so far to the sink once they are a buffer's worth (all of
    // them when `all`); false once the sink stopped.
    bool hand_over(bool all = false) {
        constexpr std::size_t kSinkBuffer = 4194304;
        if (sink_stopped) out.clear();  // nothing more reaches the file
        if (!sink || sink_stopped || (!all && out.size() < kSinkBuffer)) return !sink_stopped;
        if (!out.empty() && !(*sink)(out)) {
            sink_stopped = true;
            return false;
        }
        flushed += out.size();
        out.clear();
        return true;
    }

private:
    void emit(std::uint32_t number, const Object& stream) {
        entries[number] = XrefEntry::in_file(0, offset());
        save_detail::put_indirect(out, number, 0, stream);
        hand_over();
    }
    CosResult<void> write_oldest() {
        Compressing c = std::move(compressing.front());
        compressing.pop_front();
        auto stream = c.stream.get();
        if (!stream) return std::unexpected(stream.error());
        emit(c.number, *stream);
        return {};
    }
};

// A rough count of the memory a parsed object holds, for the budget of objects
// kept from the walk.
std::uint64_t approx_size(const Object& object) {
    std::uint64_t size = sizeof(Object);
    switch (object.kind()) {
        case ObjectKind::String: size += object.as_string()->bytes.size(); break;
        case ObjectKind::Name: size += object.as_name()->size(); break;
        case ObjectKind::Array:
            for (const Object& e : *object.as_array()) size += approx_size(e);
            break;
        case ObjectKind::Dictionary:
        case ObjectKind::Stream:
            for (const auto& [k, v] : *object.as_dictionary()) size += sizeof(DictEntry) + k.size() + approx_size(v);
            break;
        default: break;
    }
    return size;
}

}  // namespace

CosResult<std::uint32_t> object_number_for_index(std::uint64_t index) {
    if (index >= kNoNumberLeft - 1) return std::unexpected(too_many_objects());
    return static_cast<std::uint32_t>(index + 1);
}

Object renumber_object(const Object& object, const RenumberMap& numbers) {
    return renumber_with(object, [&](ObjectId id) -> std::optional<std::uint32_t> {
        auto it = numbers.find(id);
        return it == numbers.end() ? std::nullopt : std::optional<std::uint32_t>(it->second);
    });
}

namespace {
CosResult<ObjectRef> checked_for_writing(CosResult<ObjectRef> loaded, std::uint32_t number, bool expect_stream) {
    if (!loaded) return std::unexpected(loaded.error());
    const Object& o = **loaded;
    if (o.is_null() || (o.kind() == ObjectKind::Stream) != expect_stream)
        return std::unexpected(CosError::syntax(
            "object " + std::to_string(number) + " read differently while saving; nothing was written", 0));
    return *loaded;
}
}  // namespace

CosResult<ObjectRef> get_object_for_writing(const DocumentSnapshot& snapshot, std::uint32_t number,
                                            bool expect_stream) {
    return checked_for_writing(snapshot.load_object_cached(number), number, expect_stream);
}

namespace {

// The working copy: own caches, so the document keeps no trace of the rewrite. A
// direct Info dictionary becomes an object of its own, so that the new trailer
// (which only takes references) does not lose it.
Document working_copy(const Document& document, const SaveOptions& options) {
    Document work = document.snapshot().document();
    update_mod_date(work, options);
    if (const Object* info = work.trailer().get("Info"); info && info->kind() == ObjectKind::Dictionary) {
        Dictionary copy = *info->as_dictionary();
        if (auto id = work.add_dictionary(std::move(copy))) work.trailer_mut().set("Info", Object::reference(*id));
    }
    return work;
}

// The objects reachable from the trailer, in the order they get their new numbers.
struct Reachable {
    std::vector<Kept> kept;
    // Objects that may be packed are kept from the walk while they fit a budget, so
    // that the write pass need not read them again; the rest are read a second time.
    std::vector<ObjectRef> held;
    NumberTable numbers;
};

// The reachability walk, breadth-first from the trailer's Root, Info and Encrypt.
CosResult<void> walk_reachable(const Dictionary& old_trailer, RewriteReader& reader,
                               const SaveOptions& options, Writer& w, Reachable& out) {
    constexpr std::uint64_t kHeldBudget = 16777216;
    std::uint64_t held_size = 0;
    std::unordered_set<ObjectId> dropped;
    std::deque<ObjectId> queue;
    for (const char* key : {"Root", "Info", "Encrypt"})
        if (auto id = old_trailer.get_reference(key)) queue.push_back(*id);
    while (!queue.empty() && !w.stopping()) {
        const ObjectId id = queue.front();
        queue.pop_front();
        if (out.numbers.contains(id) || dropped.contains(id)) continue;
        ObjectRef object = reader.get(id.number);
        if (object->is_null()) {
            dropped.insert(id);
            continue;
        }
        auto number = object_number_for_index(out.kept.size());
        if (!number) return std::unexpected(number.error());
        out.numbers.emplace(id, *number);
        out.kept.push_back({id.number, id.generation, object->kind() == ObjectKind::Stream});
        out.held.emplace_back();
        if (options.object_streams && object->kind() != ObjectKind::Stream && held_size < kHeldBudget) {
            held_size += approx_size(*object);
            out.held.back() = object;
        }
        save_detail::for_each_reference(*object, [&](ObjectId ref) {
            if (!out.numbers.contains(ref) && !dropped.contains(ref)) queue.push_back(ref);
        });
    }
    return {};
}

// The object numbers written in the clear and never packed: what /Encrypt reaches.
std::unordered_set<std::uint32_t> clear_object_numbers(const Document& doc, const Dictionary& old_trailer,
                                                       RewriteReader& reader, bool encrypts) {
    std::unordered_set<std::uint32_t> clear;
    for (const ObjectId& id :
         save_detail::encryption_set(old_trailer, [&](std::uint32_t n) { return reader.get(n); }))
        clear.insert(id.number);
    const auto dict_number = doc.security_changed() ? doc.new_encrypt_dict_number() : doc.encrypt_dict_number();
    if (encrypts && dict_number) clear.insert(*dict_number);
    return clear;
}

// Whether `object` is an embedded file of a document opened without the password
// that only its embedded files need, encrypted with a key made from its object
// number (every cipher but AES-256): copied as stored, it would not open under
// another number.
bool locked_to_its_number(const SecurityHandler& handler, const Object& object) {
    const Stream* stream = object.as_stream();
    if (!handler.attachments_locked() || !stream) return false;
    const CryptTarget target = stream_crypt_target(stream->dict);
    const crypt::EncryptParams& params = handler.params();
    const std::string_view name = target.kind == CryptTarget::Kind::EmbeddedFile ? std::string_view(params.eff)
                                  : target.kind == CryptTarget::Kind::Named    ? std::string_view(target.name)
                                                                               : std::string_view();
    const auto filter = std::ranges::find(params.crypt_filters, name, &crypt::CryptFilterEntry::name);
    return filter != params.crypt_filters.end() && filter->method != CryptMethod::None &&
           filter->method != CryptMethod::AESV3;
}

// Writes every object that is not packed; returns the indices of those to pack.
template <class Lookup>
CosResult<std::vector<std::size_t>> write_unpacked_objects(Writer& w, Reachable& reachable, RewriteReader& reader,
                                                           const std::unordered_set<std::uint32_t>& clear_numbers,
                                                           std::optional<ObjectId> catalog, const Lookup& lookup,
                                                           const SaveOptions& options) {
    const bool encrypts = w.handler != nullptr;
    std::vector<std::size_t> deferred;
    for (std::size_t i = 0; i < reachable.kept.size() && !w.stopping(); ++i) {
        const Kept& rec = reachable.kept[i];
        const auto n = static_cast<std::uint32_t>(i + 1);
        const bool clear = clear_numbers.contains(rec.number);
        if (options.object_streams && !rec.is_stream && !clear &&
            !(catalog && *catalog == ObjectId{rec.number, rec.generation})) {
            deferred.push_back(i);
            continue;
        }
        reachable.held[i].reset();
        auto loaded = checked_for_writing(reader.load(rec.number), rec.number, rec.is_stream);
        if (!loaded) return std::unexpected(loaded.error());
        if (encrypts && (n != rec.number || rec.generation != 0) && locked_to_its_number(*w.handler, **loaded))
            return std::unexpected(CosError::unsupported_security(
                "object " + std::to_string(rec.number) +
                " is an embedded file encrypted under its object number, and a full rewrite renumbers it; open the "
                "file with its password or save it incrementally"));
        Object object = renumber_with(**loaded, lookup);
        if (encrypts && !clear) {
            auto enc = save_detail::encrypt_for_writing(object, *w.handler, n, 0);
            if (!enc) return std::unexpected(enc.error());
            object = std::move(*enc);
        }
        w.entries[n] = XrefEntry::in_file(0, w.offset());
        save_detail::put_indirect(w.out, n, 0, object);
        if (!w.hand_over()) return deferred;
    }
    return deferred;
}

// Packs the deferred objects into object streams, compressed on other threads while
// the next one is filled (and written in order).
template <class Lookup>
CosResult<void> write_object_streams(Writer& w, Reachable& reachable, RewriteReader& reader,
                                     const std::vector<std::size_t>& deferred, const Lookup& lookup) {
    w.next_stream_number = reachable.kept.size() + 1;
    w.max_compressing = std::thread::hardware_concurrency() > 1 ? 8 : 0;
    base::ByteVec text;
    for (std::size_t i : deferred) {
        if (w.stopping()) return {};
        const Kept& rec = reachable.kept[i];
        const auto n = static_cast<std::uint32_t>(i + 1);
        ObjectRef object = std::move(reachable.held[i]);
        if (!object) {
            auto loaded = checked_for_writing(reader.load(rec.number), rec.number, false);
            if (!loaded) return std::unexpected(loaded.error());
            object = std::move(*loaded);
        }
        text.clear();
        write_renumbered(*object, lookup, text);
        object.reset();
        if (w.pending.count > 0 && w.pending.body.size() + text.size() >= kObjectStreamMaxBytes)
            if (auto r = w.write_object_streams(); !r) return std::unexpected(r.error());
        if (w.next_stream_number >= kNoNumberLeft) return std::unexpected(too_many_objects());
        w.pending.header += std::to_string(n);
        w.pending.header += ' ';
        w.pending.header += std::to_string(w.pending.body.size());
        w.pending.header += ' ';
        w.pending.body.insert(w.pending.body.end(), text.begin(), text.end());
        w.pending.body.push_back('\n');
        w.entries[n] = XrefEntry::in_stream(static_cast<std::uint32_t>(w.next_stream_number), w.pending.count);
        ++w.pending.count;
        if (w.pending.count >= kObjectStreamMaxObjects || w.pending.body.size() >= kObjectStreamMaxBytes)
            if (auto r = w.write_object_streams(); !r) return std::unexpected(r.error());
    }
    if (auto r = w.write_object_streams(); !r) return std::unexpected(r.error());
    if (auto r = w.finish_object_streams(); !r) return std::unexpected(r.error());
    return {};
}

// The new trailer and the cross-reference section (a stream with object streams).
template <class Lookup>
CosResult<void> write_trailer_and_xref(Writer& w, const Document& doc, const Dictionary& old_trailer,
                                       const Reachable& reachable, const Lookup& lookup, const SaveOptions& options) {
    const bool encrypts = w.handler != nullptr;
    Dictionary trailer;
    for (const char* key : {"Root", "Info", "Encrypt"}) {
        if (auto id = old_trailer.get_reference(key)) {
            if (auto found = reachable.numbers.find(*id)) trailer.set(key, Object::reference(*found, 0));
        }
    }
    if (const Object* enc = old_trailer.get("Encrypt"); enc && enc->kind() == ObjectKind::Dictionary)
        trailer.set("Encrypt", renumber_with(*enc, lookup));
    if (const Object* id = old_trailer.get("ID")) trailer.set("ID", *id);
    if (!encrypts) ensure_document_id(trailer, options, doc.file_bytes().view());

    if (options.object_streams) {
        if (w.next_stream_number > kNoNumberLeft) return std::unexpected(too_many_objects());
        write_xref_stream(w.out, w.flushed, trailer, std::move(w.entries),
                          static_cast<std::uint32_t>(w.next_stream_number));
    } else {
        trailer.set("Size", Object::from_i64(static_cast<std::int64_t>(reachable.kept.size()) + 1));
        const std::uint64_t table_offset = w.offset();
        write_xref_table(w.out, w.entries, true);
        put(w.out, "trailer\n");
        write_dictionary(trailer, w.out);
        put(w.out, "\nstartxref\n");
        put_decimal(w.out, table_offset);
        put(w.out, "\n%%EOF\n");
    }
    return {};
}

}  // namespace

namespace {

// A rewrite writes a reference to an object that does not exist as null: the catalog
// must exist, and a page tree its /Pages names, or the copy would lose the pages.
CosResult<void> check_catalog_and_pages(const Document& document) {
    const Object* root = document.trailer().get("Root");
    const ObjectRef catalog = root ? document.resolve(*root) : nullptr;
    if (!catalog || catalog->kind() != ObjectKind::Dictionary)
        return std::unexpected(CosError::syntax("the trailer's /Root names no catalog; the file is not saved", 0));
    const Object* pages = catalog->as_dictionary()->get("Pages");
    if (pages && document.resolve(*pages)->kind() != ObjectKind::Dictionary)
        return std::unexpected(CosError::syntax("the catalog's /Pages names no page tree; the file is not saved", 0));
    return {};
}

// The full rewrite into the writer, whose sink (when it has one) takes the bytes as
// they are made.
CosResult<void> rewrite(const Document& document, const SaveOptions& options, Writer& w) {
    if (document.decode_limit() < kMaxDecodeLimit) return std::unexpected(CosError::read_only());
    if (auto checked = check_catalog_and_pages(document); !checked) return checked;
    const Document work = working_copy(document, options);
    const DocumentSnapshot snapshot = work.snapshot();
    const Document& snap_doc = snapshot.document();
    const Dictionary old_trailer = snap_doc.trailer();
    RewriteReader reader(snap_doc);

    const std::uint64_t known = snap_doc.xref().size() + snap_doc.overlay().size();
    Reachable reachable{{}, {}, NumberTable(std::min<std::uint64_t>(snap_doc.next_object_number(), 4 * known + 1024))};
    if (auto walked = walk_reachable(old_trailer, reader, options, w, reachable); !walked)
        return std::unexpected(walked.error());
    if (w.sink_stopped) return {};
    const auto lookup = [&](ObjectId id) { return reachable.numbers.find(id); };

    std::string version = snap_doc.version();
    if (options.object_streams && version < std::string("1.5")) version = "1.5";
    if (!w.sink) w.out.reserve(snap_doc.file_bytes().size() + 4096);
    w.handler = snap_doc.save_security_handler();
    const bool encrypts = w.handler != nullptr;
    put(w.out, "%PDF-");
    put(w.out, version);
    put(w.out, "\n%\xE2\xE3\xCF\xD3\n");

    const auto clear_numbers = clear_object_numbers(snap_doc, old_trailer, reader, encrypts);
    std::optional<ObjectId> catalog;
    if (encrypts) catalog = old_trailer.get_reference("Root");
    auto deferred = write_unpacked_objects(w, reachable, reader, clear_numbers, catalog, lookup, options);
    if (!deferred) return std::unexpected(deferred.error());
    if (w.sink_stopped) return {};
    if (auto packed = write_object_streams(w, reachable, reader, *deferred, lookup); !packed)
        return std::unexpected(packed.error());
    if (w.sink_stopped) return {};
    if (auto ended = write_trailer_and_xref(w, snap_doc, old_trailer, reachable, lookup, options); !ended)
        return std::unexpected(ended.error());
    return {};
}

}  // namespace

CosResult<base::ByteVec> write_full(const Document& document, const SaveOptions& options) {
    Writer w;
    if (auto written = rewrite(document, options, w); !written) return std::unexpected(written.error());
    w.out.shrink_to_fit();
    return std::move(w.out);
}

CosResult<bool> write_full_to(const Document& document, const SaveOptions& options, const ByteSink& sink) {
    return write_full_to(document, options, sink, StillWanted());
}

CosResult<bool> write_full_to(const Document& document, const SaveOptions& options, const ByteSink& sink,
                              const StillWanted& still_wanted) {
    Writer w;
    w.sink = &sink;
    w.still_wanted = &still_wanted;
    if (auto written = rewrite(document, options, w); !written) return std::unexpected(written.error());
    return w.hand_over(true);
}

}  // namespace zantorel::cos
