// The inspection context, destinations and the inspector's value readers.
#include <algorithm>
#include <cmath>
#include <future>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "zantorel/base/kept_threads.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/cos/object.hpp"
#include "inspect/inspect_context.hpp"

namespace zantorel::render {

namespace {

constexpr int kMaxNameTreeDepth = 32;
constexpr int kMaxDestinationDepth = 8;

std::optional<float> finite(std::optional<float> v) {
    if (v && std::isfinite(*v)) return v;
    return std::nullopt;
}

// Trims NULs, then Unicode white space, from both ends of valid UTF-8.
std::string trim_text(std::string text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && text[begin] == '\0') ++begin;
    while (end > begin && text[end - 1] == '\0') --end;
    std::string_view s(text.data() + begin, end - begin);
    // Leading white space.
    std::size_t i = 0;
    while (i < s.size()) {
        const base::Utf8Char ch = base::decode_utf8(s, i);
        if (!ch.valid || !base::is_white_space(ch.c)) break;
        i += ch.length;
    }
    // Trailing white space: walk back to each sequence start.
    std::size_t j = s.size();
    while (j > i) {
        std::size_t start = j - 1;
        while (start > i && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
        const base::Utf8Char ch = base::decode_utf8(s, start);
        if (!ch.valid || start + ch.length != j || !base::is_white_space(ch.c)) break;
        j = start;
    }
    return std::string(s.substr(i, j - i));
}

// Levels of at least this many nodes are read on several threads, in runs of
// consecutive nodes (which tend to share object streams).
constexpr std::size_t kParallelLevel = 16;
constexpr std::size_t kMaxReaders = 8;

// Reads each node of a level through the source (results stay in its cells).
void read_level(StructureSource& source, const std::vector<ObjectId>& level) {
    auto read_run = [&source, &level](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) (void)source.get_dictionary(level[i]);
    };
    const std::size_t readers =
        level.size() < kParallelLevel
            ? 1
            : std::min<std::size_t>({kMaxReaders, std::max(1u, std::thread::hardware_concurrency()), level.size()});
    const std::size_t run = (level.size() + readers - 1) / readers;
    base::run_beside(readers, [&](std::size_t part) { read_run(part * run, std::min(level.size(), (part + 1) * run)); });
}

// The page tree's nodes read ahead of the page walk, level by level, by the walk's
// own rules (/Type /Pages nodes' /Kids references, each node once, as deep as the
// walk goes), peeking so that nothing read here can count against the source.
void read_page_tree_ahead(StructureSource& walked) {
    PeekingSource source(walked);
    auto root = source.catalog();
    if (!root) return;
    const SObjectPtr* pages = (*root)->as_dict()->find("Pages");
    auto root_id = pages && *pages ? (*pages)->as_reference() : std::nullopt;
    if (!root_id) return;
    std::vector<ObjectId> level{*root_id};
    std::unordered_set<ObjectId> seen{*root_id};
    for (std::uint32_t depth = 0; !level.empty() && depth <= kMaxPageTreeDepth; ++depth) {
        read_level(source, level);
        std::vector<ObjectId> next;
        for (ObjectId id : level) {
            auto node = source.get_dictionary(id);
            if (!node) continue;
            const SDict& dict = *(*node)->as_dict();
            SObjectPtr type = dict.get("Type");
            if (!type || !type->as_name() || *type->as_name() != "Pages") continue;
            SObjectPtr kids = dict.get("Kids");
            if (!kids) continue;
            auto resolved = source.resolve(kids);
            const SArray* array = resolved ? resolved->object->as_array() : nullptr;
            if (!array) continue;
            for (const SObjectPtr& kid : *array)
                if (auto kid_id = kid->as_reference(); kid_id && seen.insert(*kid_id).second) next.push_back(*kid_id);
        }
        level = std::move(next);
    }
}

}  // namespace

std::string lossy_utf8(std::string_view bytes) { return base::utf8_lossy(bytes); }

DestinationView DestinationView::from_fit(const std::string* fit, const std::array<std::optional<float>, 4>& n) {
    if (!fit) return {PageOnly{}};
    const std::string& f = *fit;
    if (f == "XYZ") {
        std::optional<float> zoom = finite(n[2]);
        if (zoom && !(*zoom > 0.0f)) zoom.reset();
        return {Xyz{finite(n[0]), finite(n[1]), zoom}};
    }
    if (f == "Fit" || f == "FitB") return {Fit{}};
    if (f == "FitH" || f == "FitBH") return {FitH{finite(n[0])}};
    if (f == "FitV" || f == "FitBV") return {FitV{finite(n[0])}};
    if (f == "FitR") {
        auto a = finite(n[0]), b = finite(n[1]), c = finite(n[2]), d = finite(n[3]);
        if (a && b && c && d)
            return {FitR{std::min(*a, *c), std::min(*b, *d), std::max(*a, *c), std::max(*b, *d)}};
    }
    return {PageOnly{}};
}

InspectContext::InspectContext(StructureSource& source) : source_(&source) {
    // A source that allows concurrent reads has the named destinations collected
    // beside the page walk, and the page tree read ahead level by level on several
    // threads: its nodes lie in many object streams, each decoded when first used.
    std::future<void> names;
    struct WaitForNames {
        std::future<void>& names;
        ~WaitForNames() {
            if (names.valid()) names.wait();
        }
    } wait_for_names{names};
    if (source.concurrent_reads()) {
        try {
            names = base::run_on_kept_thread([this] { collect_named_destinations(); });
        } catch (const std::system_error&) {
            // No thread to be had: collected after the page walk.
        }
        read_page_tree_ahead(source);
    }
    page_ids_ = source.page_ids();
    for (std::size_t i = 0; i < page_ids_.size(); ++i) page_index_[page_ids_[i]] = i;
    if (names.valid())
        names.get();
    else
        collect_named_destinations();
}

void InspectContext::collect_named_destinations() {
    auto catalog = source_->catalog();
    if (!catalog) return;
    const SDict* names = resolved_dictionary((*catalog)->as_dict()->get("Names"));
    if (!names) return;
    SObjectPtr dests = names->get("Dests");
    if (!dests) return;
    auto resolved = source_->resolve(dests);
    if (!resolved || !resolved->object->as_dict()) return;
    NodeSet visited;
    collect_name_tree(*this, resolved->object, visited, 0, named_);
}

SObjectPtr InspectContext::resolve_or_self(const SObjectPtr& object) const {
    if (!object) return nullptr;
    auto resolved = source_->resolve(object);
    return resolved ? resolved->object : object;
}

const SDict* InspectContext::resolved_dictionary(const SObjectPtr& object) const {
    SObjectPtr r = resolve_or_self(object);
    return r ? r->as_dict() : nullptr;
}

std::optional<std::int64_t> InspectContext::resolved_integer(const SObjectPtr& object) const {
    SObjectPtr r = resolve_or_self(object);
    return r ? r->as_integer() : std::nullopt;
}

std::optional<std::uint64_t> InspectContext::page_index(const SObject* object) const {
    if (!object) return std::nullopt;
    if (auto ref = object->as_reference()) {
        if (page_index_.empty()) return std::nullopt;
        auto it = page_index_.find(*ref);
        if (it == page_index_.end()) return std::nullopt;
        return it->second;
    }
    if (auto i = object->as_integer(); i && *i >= 0) return static_cast<std::uint64_t>(*i);
    return std::nullopt;
}

std::optional<Destination> InspectContext::resolve_destination(const SObjectPtr& object, int depth) const {
    if (depth > kMaxDestinationDepth || !object) return std::nullopt;
    auto resolved = source_->resolve(object);
    if (!resolved) return std::nullopt;
    const SObject& o = *resolved->object;
    const std::string* raw = o.as_name();
    if (!raw && o.as_string()) raw = &o.as_string()->bytes;
    if (raw) {
        auto catalog = source_->catalog();
        if (!catalog) return std::nullopt;
        if (!named_.empty()) {
            if (auto it = named_.find(*raw); it != named_.end()) return resolve_destination(it->second, depth + 1);
        }
        SObjectPtr dests = (*catalog)->as_dict()->get("Dests");
        if (!dests) return std::nullopt;
        auto dests_dict = source_->resolve(dests);
        if (!dests_dict || !dests_dict->object->as_dict()) return std::nullopt;
        SObjectPtr entry = dests_dict->object->as_dict()->get(*raw);
        if (!entry) return std::nullopt;
        return resolve_destination(entry, depth + 1);
    }
    if (const SArray* arr = o.as_array(); arr && !arr->empty()) {
        auto page = page_index((*arr)[0].get());
        if (!page) return std::nullopt;
        const std::string* fit = nullptr;
        if (arr->size() > 1) {
            auto f = source_->resolve((*arr)[1]);
            if (f) fit = f->object->as_name();
        }
        std::array<std::optional<float>, 4> numbers;
        for (std::size_t i = 2; i < arr->size() && i < 6; ++i) {
            auto v = source_->resolve((*arr)[i]);
            if (v) numbers[i - 2] = v->object->as_number();
        }
        // `fit` points into an object the source keeps alive.
        return Destination{*page, DestinationView::from_fit(fit, numbers)};
    }
    if (const SDict* d = o.as_dict()) {
        SObjectPtr inner = d->get("D");
        if (!inner) return std::nullopt;
        return resolve_destination(inner, depth + 1);
    }
    return std::nullopt;
}

void collect_name_tree(const InspectContext& context, const SObjectPtr& node, NodeSet& visited, int depth,
                       std::unordered_map<std::string, SObjectPtr>& names) {
    if (depth > kMaxNameTreeDepth || !node || !node->as_dict()) return;
    if (!visited.insert(node.get()).second) return;
    const SDict& dict = *node->as_dict();
    StructureSource& source = context.source();
    if (SObjectPtr entries = dict.get("Names")) {
        auto arr = source.resolve(entries);
        if (arr && arr->object->as_array()) {
            const SArray& a = *arr->object->as_array();
            for (std::size_t i = 0; i + 1 < a.size(); i += 2) {
                auto key = source.resolve(a[i]);
                if (!key) continue;
                const std::string* raw = key->object->as_name();
                if (!raw && key->object->as_string()) raw = &key->object->as_string()->bytes;
                if (!raw) continue;
                names.try_emplace(*raw, a[i + 1]);
            }
        }
    }
    if (SObjectPtr kids = dict.get("Kids")) {
        auto arr = source.resolve(kids);
        if (arr && arr->object->as_array()) {
            for (const SObjectPtr& kid : *arr->object->as_array()) {
                auto k = source.resolve(kid);
                if (k && k->object->as_dict()) collect_name_tree(context, k->object, visited, depth + 1, names);
            }
        }
    }
}

const std::string* name_bytes(const SObject* object) { return object ? object->as_name() : nullptr; }

SObjectPtr file_spec_entry(const SDict* annotation) { return annotation ? annotation->get("FS") : nullptr; }

std::optional<std::string> entry_text(const InspectContext& context, const SDict& dict, std::string_view key) {
    SObjectPtr entry = dict.get(key);
    if (!entry) return std::nullopt;
    auto resolved = context.source().resolve(entry);
    if (!resolved) return std::nullopt;
    std::string text;
    if (const std::string* n = resolved->object->as_name())
        text = lossy_utf8(*n);
    else if (const SString* s = resolved->object->as_string())
        text = cos::decode_text_string(std::string_view(s->bytes));
    else
        return std::nullopt;
    text = trim_text(std::move(text));
    if (text.empty()) return std::nullopt;
    return text;
}

std::optional<std::string> entry_name(const InspectContext& context, const SDict& dict, std::string_view key) {
    SObjectPtr entry = dict.get(key);
    if (!entry) return std::nullopt;
    auto resolved = context.source().resolve(entry);
    if (!resolved) return std::nullopt;
    if (const std::string* n = resolved->object->as_name()) return lossy_utf8(*n);
    return std::nullopt;
}

Rect4 rect_of(const SObject* object) {
    const SArray* arr = object ? object->as_array() : nullptr;
    if (!arr || arr->size() != 4) return {0, 0, 0, 0};
    float v[4];
    for (int i = 0; i < 4; ++i) v[i] = (*arr)[i]->as_number().value_or(0.0f);
    return {std::fmin(v[0], v[2]), std::fmin(v[1], v[3]), std::fmax(v[0], v[2]), std::fmax(v[1], v[3])};
}

}  // namespace zantorel::render
