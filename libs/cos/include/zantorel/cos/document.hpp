// The in-memory form of one PDF file: the bytes it was read from, the
// cross-reference index that says where each object lies, the trailer, the edits
// made since loading (an ordered overlay) and the security state.
//
// What was read from the file is never changed. The file bytes, the index, the
// section/anomaly/warning lists and the two object caches are shared between
// copies of a Document, so copying one is cheap: only the trailer, the version and
// the overlay are copied. Readers may run on several threads at once; edits need
// exclusive access to the Document being edited.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/cos/object.hpp"
#include "zantorel/cos/overlay.hpp"

namespace zantorel::crypt {
class SecurityHandler;
struct Permissions;
struct SecurityOptions;  // saving: protect.hpp
}  // namespace zantorel::crypt

namespace zantorel::cos {

class DocumentSnapshot;
class ObjectIter;
struct SaveOptions;  // saving: save.hpp

// Highest object number; an index or overlay never holds a larger one.
inline constexpr std::uint32_t kMaxObjectNumber = 4294967295U;
// next_object_number() answers this when no object number is left.
inline constexpr std::uint64_t kNoObjectNumberLeft = 4294967296ULL;
// Decode limit of the read-only copies that layout and inspection open.
inline constexpr std::uint64_t kReadOnlyDecodeLimit = 268435456ULL;

// ---------------------------------------------------------------------------
// Cross-reference index

enum class XrefKind : std::uint16_t { Free = 0, InFile = 1, InStream = 2 };

// One entry of the cross-reference index.
struct XrefEntry {
    XrefKind kind = XrefKind::Free;
    std::uint16_t generation = 0;  // Free and InFile
    std::uint64_t offset = 0;      // InFile: byte offset of the header as recorded
    std::uint32_t stream = 0;      // InStream: object number of the object stream
    std::uint32_t index = 0;       // InStream: position in the stream's object list

    static XrefEntry free(std::uint16_t generation) { return {XrefKind::Free, generation, 0, 0, 0}; }
    static XrefEntry in_file(std::uint16_t generation, std::uint64_t offset) {
        return {XrefKind::InFile, generation, offset, 0, 0};
    }
    static XrefEntry in_stream(std::uint32_t stream, std::uint32_t index) {
        return {XrefKind::InStream, 0, 0, stream, index};
    }

    // Kinds equal and: Free: generations; InFile: offsets and generations; InStream: stream and index.
    friend bool operator==(const XrefEntry& a, const XrefEntry& b) noexcept;
};

// Object number to entry, ascending: the form sections are read and merged in.
using XrefIndex = std::map<std::uint32_t, XrefEntry>;

// The index a document keeps once it is read: the same entries in one sorted array of
// 16 bytes an entry (a map node takes 64). When the numbers run from 0 without gaps,
// number n is the n-th entry; otherwise a lookup is a binary search. Entries are
// answered by value.
class XrefTable {
public:
    using value_type = std::pair<std::uint32_t, XrefEntry>;

private:
    struct Slot {
        std::uint64_t place = 0;  // InFile: the offset; InStream: stream << 32 | index
        std::uint32_t number = 0;
        std::uint16_t generation = 0;
        XrefKind kind = XrefKind::Free;
    };

public:
    class const_iterator {
    public:
        using value_type = XrefTable::value_type;
        using difference_type = std::ptrdiff_t;
        const_iterator() = default;
        value_type operator*() const noexcept { return {at_->number, entry_of(*at_)}; }
        const_iterator& operator++() noexcept {
            ++at_;
            return *this;
        }
        const_iterator operator++(int) noexcept { return const_iterator(at_++); }
        friend bool operator==(const const_iterator&, const const_iterator&) = default;

    private:
        friend class XrefTable;
        explicit const_iterator(const Slot* at) : at_(at) {}
        const Slot* at_ = nullptr;
    };

    XrefTable() = default;
    explicit XrefTable(const XrefIndex& entries);
    // From entries already ascending by number, one for each number.
    explicit XrefTable(const std::vector<value_type>& sorted_entries);

    std::size_t size() const noexcept { return slots_.size(); }
    bool empty() const noexcept { return slots_.empty(); }
    const_iterator begin() const noexcept { return const_iterator(slots_.data()); }
    const_iterator end() const noexcept { return const_iterator(slots_.data() + slots_.size()); }
    std::optional<XrefEntry> find(std::uint32_t number) const noexcept;
    // The highest object number listed; 0 for an empty index.
    std::uint32_t highest_number() const noexcept { return slots_.empty() ? 0 : slots_.back().number; }
    // The entries as a map again, to change some and make a new table.
    XrefIndex to_index() const;

private:
    static XrefEntry entry_of(const Slot& slot) noexcept;

    std::vector<Slot> slots_;
};

struct XrefSection {
    std::uint64_t offset = 0;  // as found in startxref or /Prev
    bool is_stream = false;
    friend bool operator==(const XrefSection&, const XrefSection&) = default;
};

// A cross-reference entry the loader did not trust.
struct XrefAnomaly {
    std::uint32_t number = 0;
    std::uint64_t section_offset = 0;
    friend bool operator==(const XrefAnomaly&, const XrefAnomaly&) = default;
};

// ---------------------------------------------------------------------------
// Overlay

// Overlay and OverlayEntry: overlay.hpp.

// ---------------------------------------------------------------------------
// Object streams

struct ObjectStream {
    // (object number, offset from the start of the decoded data), in header order.
    std::vector<std::pair<std::uint32_t, std::uint64_t>> entries;
    base::SharedBytes data;  // the decoded stream data
    std::uint64_t announced = 0;  // /N as read (clamped), for the cache budget
};
using ObjectStreamRef = std::shared_ptr<const ObjectStream>;

struct IdentityToken {};

// A change to one dictionary: a stored object's own, or a stream's.
using DictionaryEdit = std::function<void(Dictionary&)>;

namespace detail {
struct ObjectCache;
struct ObjectStreamCache;
struct HeaderScanIndex;
struct DocumentInternals;
}  // namespace detail

// ---------------------------------------------------------------------------
// Document

class Document {
public:
    // An empty document: /Pages (1 0) and /Catalog (2 0) in the overlay, trailer
    // {/Root 2 0 R}, version "1.7", next object number 3.
    static Document create();

    // Reads a PDF file. The buffer is kept, never copied; streams point into it.
    // The decode limit is clamped to at most 1 GiB; a document loaded with less
    // cannot be saved. No password and an empty password are different inputs.
    static CosResult<Document> load(base::SharedBytes file, std::optional<std::string> password,
                                    std::uint64_t decode_limit);
    // load() with the limit 1 GiB.
    static CosResult<Document> open(base::SharedBytes file, std::optional<std::string> password);
    static CosResult<Document> open_without_password(base::SharedBytes file);

    // --- the record ------------------------------------------------------
    const Dictionary& trailer() const noexcept { return trailer_; }
    Dictionary& trailer_mut() noexcept { return trailer_; }
    const std::string& version() const noexcept { return version_; }
    void set_version(std::string version) { version_ = std::move(version); }
    std::optional<std::uint32_t> encrypt_dict_number() const noexcept { return encrypt_dict_number_; }
    std::optional<std::uint32_t> new_encrypt_dict_number() const noexcept { return new_encrypt_dict_number_; }
    const base::SharedBytes& file_bytes() const noexcept { return file_bytes_; }
    const std::shared_ptr<const IdentityToken>& identity_token() const noexcept { return identity_token_; }
    const XrefTable& xref() const noexcept;
    const std::vector<XrefSection>& xref_sections() const noexcept;
    const std::vector<XrefAnomaly>& xref_anomalies() const noexcept;
    const std::vector<std::string>& warnings() const noexcept;
    std::uint64_t decode_limit() const noexcept { return decode_limit_; }
    const Overlay& overlay() const noexcept { return overlay_; }
    std::uint64_t header_offset() const noexcept { return header_offset_; }
    // The number the next added object gets; kNoObjectNumberLeft when none is left.
    std::uint64_t next_object_number() const noexcept { return next_object_number_; }
    bool security_changed() const noexcept { return security_changed_; }
    bool needs_full_rewrite() const noexcept { return security_changed_ || full_rewrite_required_; }
    bool full_rewrite_required() const noexcept { return full_rewrite_required_; }

    // --- the reader's view -------------------------------------------------
    // The layers (optional-content groups) a viewer of the document shows turned off, when
    // it keeps layer settings of its own; none: the document's default settings hold. The
    // view is no part of the file and is never saved.
    const std::optional<std::vector<ObjectId>>& layers_off_in_view() const noexcept { return layers_off_in_view_; }
    void set_layers_off_in_view(std::optional<std::vector<ObjectId>> layers) { layers_off_in_view_ = std::move(layers); }
    // The cross-reference chain walk ended early (a loop or an unreadable older
    // section): the sections read do not describe the whole file.
    bool xref_chain_stopped() const noexcept { return xref_chain_stopped_; }
    // Whether save() writes the whole file again rather than an incremental update:
    // a new or rebuilt index, an incomplete chain, changed security, or a required
    // full rewrite.
    bool saves_in_full() const noexcept;

    // --- reading state ---------------------------------------------------
    std::optional<ObjectId> catalog_id() const;
    // Overlay generation, else the index's (0 for object-stream entries), else 0.
    std::uint16_t generation(std::uint32_t number) const;
    std::optional<XrefEntry> xref_entry(std::uint32_t number) const;
    // Every object number that exists (not free in the index, not deleted), ascending.
    std::vector<std::uint32_t> object_numbers() const;
    // object_numbers(), each with its generation(), found in one pass.
    std::vector<std::pair<std::uint32_t, std::uint16_t>> object_generations() const;
    bool is_object_changed(std::uint32_t number) const;
    bool is_modified() const noexcept { return !overlay_.empty(); }
    std::vector<std::uint32_t> iter_changes() const;
    // Byte offsets at which the file's revisions end, strictly ascending.
    std::vector<std::uint64_t> revision_ends() const;

    // The handler the file was opened with (none when not encrypted).
    const std::shared_ptr<const crypt::SecurityHandler>& security_handler() const noexcept { return security_handler_; }
    const std::shared_ptr<const crypt::SecurityHandler>& new_security_handler() const noexcept {
        return new_security_handler_;
    }
    // The handler saving must encrypt with.
    std::shared_ptr<const crypt::SecurityHandler> save_security_handler() const;
    // Permissions of the handler the file was opened with; none when not encrypted.
    std::optional<crypt::Permissions> permissions() const;
    // Upgrades a document opened with the user password to owner access (needs the
    // document exclusively). Succeeds without change when the document is not
    // encrypted or already has owner access; WrongPassword when the password is not
    // the owner password, UnsupportedSecurity with the handler's message otherwise.
    // The document is unchanged on failure.
    CosResult<void> authenticate_owner(std::string_view password);

    // --- changing state (exclusive access) -----------------------------------
    // Stores a new object under next_object_number() with generation 0. Nothing
    // when every object number is taken (the document is left unchanged).
    std::optional<ObjectId> add_object(Object object);
    std::optional<ObjectId> add_dictionary(Dictionary dict);
    void set_object(std::uint32_t number, std::uint16_t generation, Object object);
    void remove_object(std::uint32_t number, std::uint16_t generation);
    // Changes a stored object in place: the object by number (get_object) is copied,
    // the edit is applied to the copy's dictionary (a stream's dictionary counts;
    // its data stays shared) and the copy is stored under the id's number and
    // generation. An object that is neither a dictionary nor a stream (a missing one
    // reads as null) fails with NotDictionary carrying the id, and nothing is stored.
    CosResult<void> edit_in_place(ObjectId id, const DictionaryEdit& edit);
    // A stream with its own over-large buffer comes back with the window copied
    // into an exact-size buffer; everything else unchanged.
    Object compact_stream_data(Object object) const;
    void add_warning(std::string text);
    void require_full_rewrite() noexcept { full_rewrite_required_ = true; }
    void remove_encryption();
    // Protecting anew: the handler and the number of its new encryption
    // dictionary; sets security_changed.
    void set_new_security(std::shared_ptr<const crypt::SecurityHandler> handler, std::optional<std::uint32_t> dict_number);

    // --- saving (save.hpp, src/save.cpp, src/protect_document.cpp) ----------
    // The complete new file: an incremental update appended to the loaded bytes
    // when possible, else a full rewrite. The document is not changed.
    CosResult<base::ByteVec> save(const SaveOptions& options) const;
    // New password protection (a new /Encrypt object and handler) that every later
    // save applies. An all-zero seed is replaced by fresh system randomness.
    void apply_security(const crypt::SecurityOptions& options);

    // --- object loading ------------------------------------------------------
    // The object from the overlay, the cache or the file (decrypted).
    CosResult<ObjectRef> load_object(std::uint32_t number) const;
    // load_object() with every failure read as a (new, uncached) null.
    ObjectRef get_object(std::uint32_t number) const;
    // A Reference's object (generation not compared); any other object copied.
    ObjectRef resolve(const Object& object) const;
    // A copy of the dictionary of the resolved object when that is a Dictionary or Stream.
    std::optional<Dictionary> resolved_dictionary(const Object& object) const;
    CosResult<ObjectStreamRef> load_object_stream(std::uint32_t number) const;
    // The integer an indirect /Length names, or nothing (memoised during one outermost load).
    std::optional<std::int64_t> resolve_length(ObjectId id) const;
    // Whether the index entry of the number really leads to that object.
    bool verify_xref_entry(std::uint32_t number) const;

    DocumentSnapshot snapshot() const;
    ObjectIter iter_objects() const;
    ObjectIter iter_selected_objects(std::vector<std::uint32_t> numbers) const;
    ObjectIter iter_file_objects(std::vector<std::uint32_t> numbers) const;
    static CosResult<ObjectRef> load_object_cached(const DocumentSnapshot& snapshot, std::uint32_t number);
    static ObjectRef get_object_cached(const DocumentSnapshot& snapshot, std::uint32_t number);

    // Current number of entries in the two caches (for diagnostics and tests).
    std::size_t object_cache_size() const;
    std::size_t object_stream_cache_size() const;

private:
    friend struct detail::DocumentInternals;
    friend class DocumentSnapshot;

    Document();

    Dictionary trailer_;
    std::string version_;
    std::optional<std::uint32_t> encrypt_dict_number_;
    std::optional<std::uint32_t> new_encrypt_dict_number_;
    base::SharedBytes file_bytes_;
    std::shared_ptr<const IdentityToken> identity_token_;
    std::shared_ptr<const XrefTable> xref_;
    std::shared_ptr<const std::vector<XrefSection>> xref_sections_;
    std::shared_ptr<const std::vector<XrefAnomaly>> xref_anomalies_;
    std::shared_ptr<const std::vector<std::string>> warnings_;
    std::shared_ptr<detail::ObjectCache> object_cache_;
    std::shared_ptr<detail::ObjectStreamCache> object_stream_cache_;
    std::shared_ptr<detail::HeaderScanIndex> scan_index_;
    std::uint64_t decode_limit_ = kMaxDecodeLimit;
    Overlay overlay_;
    std::uint64_t header_offset_ = 0;
    std::shared_ptr<const crypt::SecurityHandler> security_handler_;
    std::shared_ptr<const crypt::SecurityHandler> new_security_handler_;
    std::uint64_t next_object_number_ = 1;
    bool security_changed_ = false;
    bool full_rewrite_required_ = false;
    bool xref_chain_stopped_ = false;
    std::optional<std::vector<ObjectId>> layers_off_in_view_;
};

// The text of a dictionary entry that is a string (a reference is resolved), decoded as a
// PDF text string; none when the entry is absent or not a string (a stream is none).
std::optional<std::string> dictionary_text(const Document& document, const Dictionary& dictionary,
                                           std::string_view key);

// A copy of a document for background reading: it shares the immutable parts,
// copies the trailer and the overlay, and has small caches of its own.
class DocumentSnapshot {
public:
    const Document& document() const noexcept { return document_; }
    // load_object on the snapshot, then the snapshot's cache trimming.
    CosResult<ObjectRef> load_object_cached(std::uint32_t number) const;
    ObjectRef get_object_cached(std::uint32_t number) const;
    std::uint16_t generation(std::uint32_t number) const { return document_.generation(number); }

private:
    friend class Document;
    friend struct detail::DocumentInternals;
    explicit DocumentSnapshot(Document document) : document_(std::move(document)) {}
    Document document_;
};

// Walks a list of object numbers over a snapshot.
class ObjectIter {
public:
    // The next object number of the list, or nothing at the end.
    std::optional<std::uint32_t> next();
    const DocumentSnapshot& snapshot() const noexcept { return snapshot_; }
    CosResult<ObjectRef> load(std::uint32_t number) const { return snapshot_.load_object_cached(number); }
    ObjectRef get(std::uint32_t number) const { return snapshot_.get_object_cached(number); }
    std::size_t remaining() const noexcept { return numbers_.size() - position_; }

private:
    friend class Document;
    ObjectIter(DocumentSnapshot snapshot, std::vector<std::uint32_t> numbers)
        : snapshot_(std::move(snapshot)), numbers_(std::move(numbers)) {}
    DocumentSnapshot snapshot_;
    std::vector<std::uint32_t> numbers_;
    std::size_t position_ = 0;
};

}  // namespace zantorel::cos
