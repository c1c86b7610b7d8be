// The document record: construction, reading state and the edit overlay.
#include <algorithm>
#include <cstring>

#include "document_internal.hpp"
#include "zantorel/base/util.hpp"

namespace zantorel::cos {

bool operator==(const XrefEntry& a, const XrefEntry& b) noexcept {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case XrefKind::Free: return a.generation == b.generation;
        case XrefKind::InFile: return a.offset == b.offset && a.generation == b.generation;
        case XrefKind::InStream: return a.stream == b.stream && a.index == b.index;
    }
    return false;
}

namespace {
template <class Slot, class Entries>
std::vector<Slot> slots_of(const Entries& entries) {
    std::vector<Slot> slots;
    slots.reserve(entries.size());
    for (const auto& [number, entry] : entries) {
        const std::uint64_t place = entry.kind == XrefKind::InStream
                                        ? std::uint64_t(entry.stream) << 32 | entry.index
                                        : entry.kind == XrefKind::InFile ? entry.offset : 0;
        slots.push_back(Slot{place, number, entry.generation, entry.kind});
    }
    return slots;
}
}  // namespace

XrefTable::XrefTable(const XrefIndex& entries) : slots_(slots_of<Slot>(entries)) {}

XrefTable::XrefTable(const std::vector<value_type>& sorted_entries) : slots_(slots_of<Slot>(sorted_entries)) {}

XrefEntry XrefTable::entry_of(const Slot& slot) noexcept {
    switch (slot.kind) {
        case XrefKind::InFile: return XrefEntry::in_file(slot.generation, slot.place);
        case XrefKind::InStream: {
            XrefEntry entry = XrefEntry::in_stream(std::uint32_t(slot.place >> 32), std::uint32_t(slot.place));
            entry.generation = slot.generation;
            return entry;
        }
        case XrefKind::Free: break;
    }
    return XrefEntry::free(slot.generation);
}

std::optional<XrefEntry> XrefTable::find(std::uint32_t number) const noexcept {
    if (number < slots_.size() && slots_[number].number == number) return entry_of(slots_[number]);
    const auto it = std::ranges::lower_bound(slots_, number, {}, &Slot::number);
    if (it == slots_.end() || it->number != number) return std::nullopt;
    return entry_of(*it);
}

XrefIndex XrefTable::to_index() const {
    XrefIndex out;
    for (const auto& [number, entry] : *this) out.emplace_hint(out.end(), number, entry);
    return out;
}

namespace {
// The shared empty tables of a new document. They are never destroyed: documents are
// still made on background threads while the program's statics are torn down at exit.
template <typename T>
const std::shared_ptr<const T>& shared_empty() {
    static const auto* v = new std::shared_ptr<const T>(std::make_shared<const T>());
    return *v;
}
const std::shared_ptr<const XrefTable>& empty_xref() { return shared_empty<XrefTable>(); }
const std::shared_ptr<const std::vector<XrefSection>>& empty_sections() { return shared_empty<std::vector<XrefSection>>(); }
const std::shared_ptr<const std::vector<XrefAnomaly>>& empty_anomalies() { return shared_empty<std::vector<XrefAnomaly>>(); }
const std::shared_ptr<const std::vector<std::string>>& empty_warnings() { return shared_empty<std::vector<std::string>>(); }
}  // namespace

Document::Document()
    : version_("1.7"),
      identity_token_(std::make_shared<const IdentityToken>()),
      xref_(empty_xref()),
      xref_sections_(empty_sections()),
      xref_anomalies_(empty_anomalies()),
      warnings_(empty_warnings()),
      object_cache_(std::make_shared<detail::ObjectCache>()),
      object_stream_cache_(std::make_shared<detail::ObjectStreamCache>()),
      scan_index_(std::make_shared<detail::HeaderScanIndex>()) {}

Document Document::create() {
    Document doc;
    Dictionary pages;
    pages.set("Type", Object::name("Pages"));
    pages.set("Kids", Object::array({}));
    pages.set("Count", Object::from_i64(0));
    auto pages_id = doc.add_dictionary(std::move(pages));
    Dictionary catalog;
    catalog.set("Type", Object::name("Catalog"));
    catalog.set("Pages", Object::reference(*pages_id));
    auto catalog_id = doc.add_dictionary(std::move(catalog));
    doc.trailer_.set("Root", Object::reference(*catalog_id));
    return doc;
}

const XrefTable& Document::xref() const noexcept { return *xref_; }
const std::vector<XrefSection>& Document::xref_sections() const noexcept { return *xref_sections_; }

bool Document::saves_in_full() const noexcept {
    return xref_sections_->empty() || xref_chain_stopped_ || needs_full_rewrite();
}
const std::vector<XrefAnomaly>& Document::xref_anomalies() const noexcept { return *xref_anomalies_; }
const std::vector<std::string>& Document::warnings() const noexcept { return *warnings_; }

std::optional<ObjectId> Document::catalog_id() const { return trailer_.get_reference("Root"); }

namespace {

// The generation an index entry gives its object (0 in an object stream).
std::uint16_t indexed_generation(const XrefEntry& entry) {
    return entry.kind == XrefKind::InStream ? 0 : entry.generation;
}

}  // namespace

std::uint16_t Document::generation(std::uint32_t number) const {
    if (auto it = overlay_.find(number); it != overlay_.end()) return it->second.generation;
    if (auto entry = xref_->find(number)) return indexed_generation(*entry);
    return 0;
}

std::optional<XrefEntry> Document::xref_entry(std::uint32_t number) const { return xref_->find(number); }

std::vector<std::uint32_t> Document::object_numbers() const {
    std::vector<std::uint32_t> out;
    out.reserve(std::max(xref_->size(), overlay_.size()));
    auto x = xref_->begin();
    auto o = overlay_.begin();
    while (x != xref_->end() || o != overlay_.end()) {
        const auto listed = x != xref_->end() ? std::optional(*x) : std::nullopt;
        if (listed && (o == overlay_.end() || listed->first < o->first)) {
            if (listed->second.kind != XrefKind::Free) out.push_back(listed->first);
            ++x;
        } else {
            if (listed && listed->first == o->first) ++x;
            if (!o->second.is_deleted()) out.push_back(o->first);
            ++o;
        }
    }
    return out;
}

std::vector<std::pair<std::uint32_t, std::uint16_t>> Document::object_generations() const {
    std::vector<std::pair<std::uint32_t, std::uint16_t>> out;
    out.reserve(std::max(xref_->size(), overlay_.size()));
    auto x = xref_->begin();
    auto o = overlay_.begin();
    while (x != xref_->end() || o != overlay_.end()) {
        const auto listed = x != xref_->end() ? std::optional(*x) : std::nullopt;
        if (listed && (o == overlay_.end() || listed->first < o->first)) {
            if (listed->second.kind != XrefKind::Free) out.emplace_back(listed->first, indexed_generation(listed->second));
            ++x;
        } else {
            if (listed && listed->first == o->first) ++x;
            if (!o->second.is_deleted()) out.emplace_back(o->first, o->second.generation);
            ++o;
        }
    }
    return out;
}

bool Document::is_object_changed(std::uint32_t number) const { return overlay_.contains(number); }

std::vector<std::uint32_t> Document::iter_changes() const {
    std::vector<std::uint32_t> out;
    out.reserve(overlay_.size());
    for (const auto& [n, e] : overlay_) out.push_back(n);
    return out;
}

std::vector<std::uint64_t> Document::revision_ends() const {
    std::vector<std::uint64_t> ends;
    const auto bytes = file_bytes_.view();
    const std::uint64_t len = bytes.size();
    static constexpr std::string_view kEof = "%%EOF";
    for (const auto& section : *xref_sections_) {
        std::uint64_t start = std::min(base::saturating_add(header_offset_, section.offset), len);
        auto hay = base::as_chars(bytes.subspan(start));
        auto found = hay.find(kEof);
        if (found == std::string_view::npos) continue;
        std::uint64_t end = start + found + kEof.size();
        for (int i = 0; i < 2 && end < len && (bytes[end] == '\r' || bytes[end] == '\n'); ++i) ++end;
        if (!ends.empty() && end <= ends.back()) continue;
        ends.push_back(end);
    }
    return ends;
}

std::shared_ptr<const crypt::SecurityHandler> Document::save_security_handler() const {
    return security_changed_ ? new_security_handler_ : security_handler_;
}

std::optional<ObjectId> Document::add_object(Object object) {
    if (next_object_number_ > kMaxObjectNumber) return std::nullopt;
    const auto number = static_cast<std::uint32_t>(next_object_number_);
    overlay_.set(number, OverlayEntry{OverlayEntry::Kind::Changed, 0, make_ref(compact_stream_data(std::move(object)))});
    next_object_number_ = std::uint64_t(number) + 1;
    return ObjectId{number, 0};
}

std::optional<ObjectId> Document::add_dictionary(Dictionary dict) {
    return add_object(Object::from_dictionary(std::move(dict)));
}

void Document::set_object(std::uint32_t number, std::uint16_t generation, Object object) {
    overlay_.set(number,
                 OverlayEntry{OverlayEntry::Kind::Changed, generation, make_ref(compact_stream_data(std::move(object)))});
    if (number >= next_object_number_) next_object_number_ = std::uint64_t(number) + 1;
}

CosResult<void> Document::edit_in_place(ObjectId id, const DictionaryEdit& edit) {
    Object copy = *get_object(id.number);
    Dictionary* dict = copy.as_dictionary_mut();
    if (!dict) return std::unexpected(CosError::not_dictionary(id));
    edit(*dict);
    set_object(id.number, id.generation, std::move(copy));
    return {};
}

void Document::remove_object(std::uint32_t number, std::uint16_t generation) {
    const std::uint16_t g = generation == 65535 ? 65535 : std::uint16_t(generation + 1);
    overlay_.set(number, OverlayEntry{OverlayEntry::Kind::Deleted, g, nullptr});
}

Object Document::compact_stream_data(Object object) const {
    auto* stream = object.as_stream_mut();
    if (!stream) return object;
    if (stream->data.same_buffer(file_bytes_)) return object;
    const std::size_t len = stream->end >= stream->start ? stream->end - stream->start : 0;
    if (len >= stream->data.size()) return object;  // the window is not shorter than its buffer
    auto raw = stream->raw_data();
    stream->data = base::SharedBytes::copy_of(raw);
    stream->start = 0;
    stream->end = raw.size();
    return object;
}

void Document::add_warning(std::string text) {
    auto next = std::make_shared<std::vector<std::string>>(*warnings_);
    next->push_back(std::move(text));
    warnings_ = std::move(next);
}

void Document::remove_encryption() {
    if (const Object* value = trailer_.get("Encrypt")) {
        if (auto id = value->as_reference()) {
            const std::uint16_t g = id->generation == 65535 ? 65535 : std::uint16_t(id->generation + 1);
            overlay_.set(id->number, OverlayEntry{OverlayEntry::Kind::Deleted, g, nullptr});
        }
    }
    trailer_.remove("Encrypt");
    new_security_handler_.reset();
    new_encrypt_dict_number_.reset();
    security_changed_ = true;
}

void Document::set_new_security(std::shared_ptr<const crypt::SecurityHandler> handler,
                                std::optional<std::uint32_t> dict_number) {
    new_security_handler_ = std::move(handler);
    new_encrypt_dict_number_ = dict_number;
    security_changed_ = true;
    if (dict_number && *dict_number >= next_object_number_) next_object_number_ = std::uint64_t(*dict_number) + 1;
}

std::size_t Document::object_cache_size() const {
    auto r = detail::with_cache(*object_cache_, [](auto& m) { return m.size(); });
    return r ? *r : 0;
}
std::size_t Document::object_stream_cache_size() const {
    auto r = detail::with_cache(*object_stream_cache_, [](auto& m) { return m.size(); });
    return r ? *r : 0;
}

namespace detail {

void DocumentInternals::replace_caches(Document& d) {
    d.object_cache_ = std::make_shared<ObjectCache>();
    d.object_stream_cache_ = std::make_shared<ObjectStreamCache>();
}

CosResult<void> DocumentInternals::clear_object_cache(Document& d) {
    return with_cache(*d.object_cache_, [](auto& m) { m.clear(); });
}

void DocumentInternals::poison_caches(const Document& d) {
    {
        std::lock_guard<std::mutex> g(d.object_cache_->mutex);
        d.object_cache_->poisoned = true;
    }
    std::lock_guard<std::mutex> g(d.object_stream_cache_->mutex);
    d.object_stream_cache_->poisoned = true;
}

}  // namespace detail

}  // namespace zantorel::cos
