// The structure source over the program's own object layer: objects are loaded
// and converted into the neutral model on their first request, once.
#include <algorithm>
#include <array>
#include <future>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "zantorel/base/kept_threads.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/reader_cache.hpp"
#include "inspect/structure_source.hpp"

namespace zantorel::render {

namespace {

constexpr int kMaxConvertDepth = 100;

// The walk reads annotations page by page, but their destinations lie anywhere in
// the file, so most object streams are wanted again and again: the walk keeps as
// many decoded streams as fit in the usual 32 MiB, however many that are.
constexpr std::size_t kWalkStreams = 65536;
constexpr std::uint64_t kWalkStreamBytes = 33554432;

// Leaves that recur in nearly every annotation, action and destination (null, the
// two booleans, small integers, the common names) are made once and shared by every
// converted object, which saves an allocation for about half of the values of a
// link annotation. Only containers are told apart by pointer, so sharing leaves
// changes nothing a reader can see.
constexpr std::int64_t kFirstSharedInteger = -1;
constexpr std::int64_t kLastSharedInteger = 255;
constexpr std::string_view kSharedNames[] = {
    "Action", "Annot", "Catalog", "D", "DeviceCMYK", "DeviceGray", "DeviceRGB", "Encoding", "Fit",
    "FitB", "FitBH", "FitBV", "FitH", "FitR", "FitV", "FlateDecode", "Font", "FontDescriptor", "Form", "GoTo",
    "GoToR", "Highlight", "I", "Image", "JavaScript", "Launch", "Link", "N", "Named", "O", "Off", "On", "Outlines",
    "P", "PDF", "Page", "Pages", "Popup", "S", "Square", "Text", "TrueType", "Type0", "Type1", "URI", "Widget",
    "WinAnsiEncoding", "XObject", "XYZ", "Yes"};

// A shared leaf lives as long as the program, so the pointers handed out for it own
// nothing: copying and dropping them never touches a shared count, which the walk's
// threads would otherwise all update at once for the same few leaves.
SObjectPtr immortal_leaf(SObject::Value value) {
    const SObject* leaf = new SObject(std::move(value));
    return SObjectPtr(SObjectPtr(), leaf);
}

struct SharedLeaves {
    SObjectPtr null_value = immortal_leaf(std::monostate{});
    std::array<SObjectPtr, 2> booleans{immortal_leaf(false), immortal_leaf(true)};
    std::vector<SObjectPtr> integers;
    std::unordered_map<std::string_view, SObjectPtr> names;

    SharedLeaves() {
        for (std::int64_t i = kFirstSharedInteger; i <= kLastSharedInteger; ++i) integers.push_back(immortal_leaf(i));
        for (std::string_view n : kSharedNames) names.emplace(n, immortal_leaf(SName{std::string(n)}));
    }
};

// Never destroyed, like the leaves themselves: a walk still running on another thread
// while the program ends keeps using them.
const SharedLeaves& shared_leaves() {
    static const SharedLeaves* const leaves = new SharedLeaves;
    return *leaves;
}

SObjectPtr integer_leaf(std::int64_t value) {
    if (value < kFirstSharedInteger || value > kLastSharedInteger) return make_sobject(value);
    return shared_leaves().integers[static_cast<std::size_t>(value - kFirstSharedInteger)];
}

SObjectPtr name_leaf(std::string_view name) {
    const auto& names = shared_leaves().names;
    if (auto it = names.find(name); it != names.end()) return it->second;
    return make_sobject(SName{std::string(name)});
}

StructureResult<SObjectPtr> convert_object(const cos::Object& object, int depth);

StructureResult<SDict> convert_dict(const cos::Dictionary& dict, int depth) {
    SDict out;
    out.entries.reserve(dict.size());
    for (const auto& [key, value] : dict.iter()) {
        auto converted = convert_object(value, depth + 1);
        if (!converted) return std::unexpected(converted.error());
        out.entries.emplace_back(key, std::move(*converted));
    }
    return out;
}

StructureResult<SObjectPtr> convert_object(const cos::Object& object, int depth) {
    using K = cos::ObjectKind;
    const K kind = object.kind();
    const bool container = kind == K::Array || kind == K::Dictionary || kind == K::Stream;
    if (depth > kMaxConvertDepth || (container && depth == kMaxConvertDepth))
        return std::unexpected(StructureError{StructureError::Kind::NestingLimit, {}, {}});
    switch (kind) {
        case K::Null: return shared_leaves().null_value;
        case K::Boolean: return shared_leaves().booleans[*object.as_bool() ? 1 : 0];
        case K::Integer: return integer_leaf(std::get<std::int64_t>(object.value()));
        case K::Real: return make_sobject(static_cast<float>(std::get<double>(object.value())));
        case K::String: {
            const cos::PdfString* s = object.as_string();
            return make_sobject(SString{s->bytes, s->hex});
        }
        case K::Name: return name_leaf(*object.as_name());
        case K::Array: {
            SArray out;
            out.reserve(object.as_array()->size());
            for (const cos::Object& element : *object.as_array()) {
                auto converted = convert_object(element, depth + 1);
                if (!converted) return std::unexpected(converted.error());
                out.push_back(std::move(*converted));
            }
            return make_sobject(std::move(out));
        }
        case K::Dictionary: {
            auto dict = convert_dict(*object.as_dictionary(), depth);
            if (!dict) return std::unexpected(dict.error());
            return make_sobject(std::move(*dict));
        }
        case K::Stream: {
            const cos::Stream* stream = object.as_stream();
            auto dict = convert_dict(stream->dict, depth);
            if (!dict) return std::unexpected(dict.error());
            const std::uint64_t length = stream->raw_data().size();
            return make_sobject(SStream{
                std::move(*dict), std::make_shared<const std::function<std::uint64_t()>>([length] { return length; })});
        }
        case K::Reference: {
            auto id = *object.as_reference();
            return make_sobject(ObjectId{id.number, id.generation});
        }
    }
    return make_sobject(std::monostate{});
}

// A walk over a long document leaves hundreds of thousands of converted objects,
// and freeing them one by one would hold up the open as long as a tenth of the walk:
// runs of cells are released by several threads. Cells share no containers, so the
// runs are independent; a run whose thread cannot be had is released here.
constexpr std::size_t kCellsPerReleaser = 32768;
constexpr std::size_t kMaxReleasers = 8;

void release_cells(std::vector<SObjectPtr>& cells) {
    const std::size_t parts = std::min<std::size_t>(
        {kMaxReleasers, std::max(1u, std::thread::hardware_concurrency()), cells.size() / kCellsPerReleaser + 1});
    const std::size_t run = (cells.size() + parts - 1) / parts;
    auto release = [&cells](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) cells[i].reset();
    };
    std::vector<std::future<void>> releasers;
    try {
        for (std::size_t part = 1; part < parts; ++part)
            releasers.push_back(base::run_on_kept_thread(
                [&release, part, run, &cells] { release(part * run, std::min(cells.size(), (part + 1) * run)); }));
    } catch (const std::system_error&) {
        // Fewer threads than hoped: clear() below releases the runs left over.
    }
    release(0, std::min(cells.size(), run));
    for (auto& r : releasers) r.wait();
    cells.clear();
}

}  // namespace

ConvertedSource::ConvertedSource(std::unique_ptr<cos::Document> document, SDict trailer)
    : document_(std::move(document)),
      streams_(std::make_unique<cos::ReaderStreamCache>(kWalkStreams, kWalkStreamBytes)),
      trailer_(std::move(trailer)) {
    const auto objects = document_->object_generations();
    numbers_.reserve(objects.size());
    generations_.reserve(objects.size());
    for (const auto& [number, generation] : objects) {
        numbers_.push_back(number);
        generations_.push_back(generation);
    }
    state_ = std::make_unique<std::atomic<std::uint8_t>[]>(numbers_.size());
    cells_.assign(numbers_.size(), nullptr);
}

ConvertedSource::~ConvertedSource() {
    // The document (its index) and the decoded streams are released on a kept
    // thread while the cells are released here.
    std::future<void> rest;
    try {
        rest = base::run_on_kept_thread([this] {
            streams_.reset();
            document_.reset();
        });
    } catch (const std::system_error&) {
        // No thread to be had: they go with the other members.
    }
    release_cells(cells_);
    if (rest.valid()) rest.wait();
}

bool ConvertedSource::is_encrypted() const { return document_->security_handler() != nullptr || trailer_.has("Encrypt"); }

StructureResult<SObjectPtr> ConvertedSource::get_object(ObjectId id) { return fetch(id, OnFailure::Record); }

StructureResult<SObjectPtr> ConvertedSource::peek_object(ObjectId id) { return fetch(id, OnFailure::Forget); }

// The annotation walk reads every annotation once, and a long document's annotations
// are most of what the walk converts (some 60 MB on a manual of 45,000 links): kept,
// they would all be held until the walk ends.
StructureResult<SObjectPtr> ConvertedSource::read_once(ObjectId id, KeepTest keep) {
    return fetch(id, OnFailure::Record, Keeping::ReadOnce, keep);
}

std::optional<SObjectPtr> ConvertedSource::load_converted(std::uint32_t number) {
    auto loaded = cos::load_object_uncached(*document_, number, *streams_);
    if (!loaded) return std::nullopt;
    auto converted = convert_object(**loaded, 0);
    if (!converted) return std::nullopt;
    return std::move(*converted);
}

StructureResult<SObjectPtr> ConvertedSource::fetch(ObjectId id, OnFailure on_failure, Keeping keeping,
                                                   KeepTest keep) {
    auto it = std::lower_bound(numbers_.begin(), numbers_.end(), id.number);
    if (it == numbers_.end() || *it != id.number)
        return std::unexpected(StructureError{StructureError::Kind::NotFound, id, {}});
    const std::size_t slot = static_cast<std::size_t>(it - numbers_.begin());
    if (generations_[slot] != id.generation)
        return std::unexpected(StructureError{StructureError::Kind::NotFound, id, {}});
    std::uint8_t state = state_[slot].load(std::memory_order_acquire);
    if (state == 0) {
        // Under the slot's lock, so that a read once and a kept read of the same
        // object at the same time convert it once.
        std::lock_guard lock(fill_locks_[slot % kFillLocks]);
        state = state_[slot].load(std::memory_order_relaxed);
        if (state == 0) {
            state = 2;
            if (auto converted = load_converted(id.number)) {
                if (keeping == Keeping::ReadOnce && !(keep && keep(**converted))) return std::move(*converted);
                cells_[slot] = std::move(*converted);
                state = 1;
            }
            // A forgotten failure leaves the object untouched for the walk to read.
            if (state != 1 && on_failure == OnFailure::Forget)
                return std::unexpected(StructureError{StructureError::Kind::NotFound, id, {}});
            if (state != 1) failed_.store(true, std::memory_order_release);
            state_[slot].store(state, std::memory_order_release);
        }
    }
    if (state != 1) return std::unexpected(StructureError{StructureError::Kind::NotFound, id, {}});
    return cells_[slot];
}

namespace {

// The document's trailer in the neutral model; refuses a document that needed repair.
std::expected<SDict, std::string> converted_trailer(const cos::Document& document) {
    if (!document.warnings().empty()) return std::unexpected(std::string("the structure requires compatibility repair"));
    SDict trailer;
    for (const auto& [key, value] : document.trailer().iter()) {
        auto converted = convert_object(value, 1);
        if (!converted) return std::unexpected(converted.error().message());
        trailer.entries.emplace_back(key, std::move(*converted));
    }
    return trailer;
}

}  // namespace

std::expected<std::unique_ptr<ConvertedSource>, std::string> open_converted_source(
    const base::SharedBytes& bytes, const std::optional<std::string>& password) {
    auto loaded = cos::Document::load(bytes, password, kStructureLoadLimit);
    if (!loaded) return std::unexpected(loaded.error().message());
    return converted_source_of(std::make_unique<cos::Document>(std::move(*loaded)));
}

std::expected<std::unique_ptr<ConvertedSource>, std::string> converted_source_of(
    std::unique_ptr<cos::Document> document) {
    auto trailer = converted_trailer(*document);
    if (!trailer) return std::unexpected(trailer.error());
    return std::make_unique<ConvertedSource>(std::move(document), std::move(*trailer));
}

DocumentSource::DocumentSource(const cos::Document& document, SDict trailer)
    : document_(document), trailer_(std::move(trailer)) {}

bool DocumentSource::is_encrypted() const { return document_.security_handler() != nullptr || trailer_.has("Encrypt"); }

StructureResult<SObjectPtr> DocumentSource::get_object(ObjectId id) {
    if (document_.generation(id.number) != id.generation)
        return std::unexpected(StructureError{StructureError::Kind::NotFound, id, {}});
    auto loaded = document_.load_object(id.number);
    if (!loaded) return std::unexpected(StructureError{StructureError::Kind::NotFound, id, {}});
    return convert_object(**loaded, 0);
}

std::expected<std::unique_ptr<DocumentSource>, std::string> open_document_source(const cos::Document& document) {
    auto trailer = converted_trailer(document);
    if (!trailer) return std::unexpected(trailer.error());
    return std::make_unique<DocumentSource>(document, std::move(*trailer));
}

}  // namespace zantorel::render
