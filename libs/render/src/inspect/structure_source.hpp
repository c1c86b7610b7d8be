// Where the document inspector reads a document's objects: a structure source.
// Two implementations: ConvertedSource over the program's own object layer and
// ReaderSource over the platform's PDF object reader (MuPDF).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "inspect/structure_object.hpp"

namespace zantorel::cos {
class Document;
class ReaderStreamCache;
}

namespace zantorel::render {

// Deepest page tree the page walk descends.
inline constexpr std::uint32_t kMaxPageTreeDepth = 256;

// Decode limit of both structure sources: 256 MiB.
inline constexpr std::uint64_t kStructureLoadLimit = 268435456ULL;

// An error of the object reader, with its display text.
struct StructureError {
    enum class Kind : std::uint8_t { NotFound, ReferenceLimit, NestingLimit, ReferenceCycle, NotDictionary, Other };
    Kind kind = Kind::Other;
    ObjectId id;
    std::string text;  // Other

    std::string message() const;
};

template <class T>
using StructureResult = std::expected<T, StructureError>;

struct Resolved {
    SObjectPtr object;
    // The id of the last reference followed; none when the object was not a reference.
    std::optional<ObjectId> id;
};

// Resource name to font dictionary (or stream), ordered by name.
using FontMap = std::map<std::string, SObjectPtr>;

// Whether an object read once is worth keeping all the same (another step reads it).
using KeepTest = bool (*)(const SObject& object);

class StructureSource {
public:
    virtual ~StructureSource() = default;

    virtual const SDict& trailer() const = 0;
    // The object stored under an id, references not followed.
    virtual StructureResult<SObjectPtr> get_object(ObjectId id) = 0;
    // get_object for a reader outside the walk: an object that cannot be read is
    // not held against the source (failed() stays as it was).
    virtual StructureResult<SObjectPtr> peek_object(ObjectId id) { return get_object(id); }
    // get_object for a reader that asks for the object once and holds the answer
    // while it reads it: a source that keeps what it converts need not keep this
    // unless `keep` says so, and then hands out an object no other read shares.
    virtual StructureResult<SObjectPtr> read_once(ObjectId id, KeepTest keep = nullptr) {
        (void)keep;
        return get_object(id);
    }
    virtual bool is_encrypted() const = 0;

    // Follows references (at most 127 lookups).
    StructureResult<Resolved> resolve(const SObjectPtr& object);
    // resolve with the first reference read through read_once.
    StructureResult<Resolved> resolve_once(const SObjectPtr& object, KeepTest keep = nullptr);
    // The dictionary (not a stream) an id leads to, references followed.
    StructureResult<SObjectPtr> get_dictionary(ObjectId id);
    // The dictionary the trailer's Root reference names.
    StructureResult<SObjectPtr> catalog();
    // Every page's id in document order (depth-first, bounded, cycle-safe).
    std::vector<ObjectId> page_ids();
    // The fonts of a page's resources, inherited ones included; the page's own win.
    virtual StructureResult<FontMap> page_fonts(ObjectId page);
    // Whether a read went wrong in a way that voids everything read through this
    // source (the converted source's failure flag); false for other sources.
    virtual bool failed() const { return false; }
    // Whether several threads may read through this source at once.
    virtual bool concurrent_reads() const { return false; }

private:
    enum class FirstRead : std::uint8_t { Kept, Once };
    StructureResult<Resolved> follow(const SObjectPtr& object, FirstRead first, KeepTest keep);
};

// Another source read through its peek_object: what fails to be read here is not
// held against that source.
class PeekingSource final : public StructureSource {
public:
    explicit PeekingSource(StructureSource& source) : source_(source) {}
    const SDict& trailer() const override { return source_.trailer(); }
    StructureResult<SObjectPtr> get_object(ObjectId id) override { return source_.peek_object(id); }
    bool is_encrypted() const override { return source_.is_encrypted(); }
    bool concurrent_reads() const override { return source_.concurrent_reads(); }

private:
    StructureSource& source_;
};

// The own object layer's document, objects converted on first request.
class ConvertedSource final : public StructureSource {
public:
    ConvertedSource(std::unique_ptr<cos::Document> document, SDict trailer);
    ~ConvertedSource() override;

    const SDict& trailer() const override { return trailer_; }
    // Safe to call from several threads at once: each object is loaded and
    // converted once, by whichever thread asks first.
    StructureResult<SObjectPtr> get_object(ObjectId id) override;
    StructureResult<SObjectPtr> peek_object(ObjectId id) override;
    // An object not converted yet is converted for this read alone and not kept,
    // unless `keep` asks for it.
    StructureResult<SObjectPtr> read_once(ObjectId id, KeepTest keep = nullptr) override;
    bool is_encrypted() const override;

    // Set once loading or converting any object failed.
    bool failed() const override { return failed_.load(std::memory_order_acquire); }
    bool concurrent_reads() const override { return true; }

private:
    static constexpr std::size_t kFillLocks = 1024;

    enum class OnFailure : std::uint8_t { Record, Forget };
    enum class Keeping : std::uint8_t { Keep, ReadOnce };
    StructureResult<SObjectPtr> fetch(ObjectId id, OnFailure on_failure, Keeping keeping = Keeping::Keep,
                                      KeepTest keep = nullptr);
    std::optional<SObjectPtr> load_converted(std::uint32_t number);

    std::unique_ptr<cos::Document> document_;
    // Objects are read once each, so they skip the document's object cache; the
    // object streams they lie in are kept here.
    std::unique_ptr<cos::ReaderStreamCache> streams_;
    SDict trailer_;
    std::vector<std::uint32_t> numbers_;
    std::vector<std::uint16_t> generations_;
    // 0 untouched, 1 converted, 2 failed for good; a cell is written once,
    // under its fill lock, before its state leaves 0.
    std::unique_ptr<std::atomic<std::uint8_t>[]> state_;
    std::vector<SObjectPtr> cells_;
    std::array<std::mutex, kFillLocks> fill_locks_;
    std::atomic<bool> failed_{false};
};

// The own object layer's document as it stands, edits included, read in place:
// objects come through the document's own cache and are converted on each
// request. For reading a few objects; the document must outlive the source.
class DocumentSource final : public StructureSource {
public:
    DocumentSource(const cos::Document& document, SDict trailer);

    const SDict& trailer() const override { return trailer_; }
    StructureResult<SObjectPtr> get_object(ObjectId id) override;
    bool is_encrypted() const override;

private:
    const cos::Document& document_;
    SDict trailer_;
};

// A source over the document; refuses one that needed repair.
std::expected<std::unique_ptr<DocumentSource>, std::string> open_document_source(const cos::Document& document);

// Opens the bytes with the own object layer; refuses a file that needed repair.
std::expected<std::unique_ptr<ConvertedSource>, std::string> open_converted_source(
    const base::SharedBytes& bytes, const std::optional<std::string>& password);
// The source over a document the own object layer parsed already; refuses one that
// needed repair.
std::expected<std::unique_ptr<ConvertedSource>, std::string> converted_source_of(
    std::unique_ptr<cos::Document> document);

// A document loaded by the platform's object reader.
class ReaderSource final : public StructureSource {
public:
    // Loads the bytes (kept alive by the source) with an optional password.
    static std::expected<std::unique_ptr<ReaderSource>, std::string> load(const base::SharedBytes& bytes,
                                                                          const std::optional<std::string>& password,
                                                                          std::uint64_t limit = kStructureLoadLimit);
    ~ReaderSource() override;

    const SDict& trailer() const override;
    StructureResult<SObjectPtr> get_object(ObjectId id) override;
    bool is_encrypted() const override;

    // The data of the stream object `id`: decoded through its filters when
    // `decode`, else as stored (decrypted). Fails when more than `limit` bytes
    // would come out; never truncates.
    std::expected<base::ByteVec, std::string> stream_data(ObjectId id, bool decode, std::uint64_t limit);

    struct Impl;

private:
    explicit ReaderSource(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace zantorel::render
