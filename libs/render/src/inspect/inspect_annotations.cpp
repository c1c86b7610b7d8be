// The annotation walk: comments and marks, links, and file attachments.
#include <algorithm>
#include <atomic>
#include <exception>
#include <iterator>
#include <mutex>
#include <system_error>
#include <thread>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include "zantorel/base/kept_threads.hpp"
#include "zantorel/cos/object.hpp"
#include "zantorel/render/dates.hpp"
#include "inspect/inspect.hpp"

namespace zantorel::render {

namespace {

constexpr std::size_t kMaxRemoteFileBytes = 4096;
constexpr std::size_t kMaxRemoteNameBytes = 1024;
constexpr std::size_t kMaxOcgStateElements = 1024;

// IEEE 754 totalOrder key of a float.
std::int32_t total_order_key(float f) {
    auto bits = std::bit_cast<std::int32_t>(f);
    return bits < 0 ? bits ^ 0x7FFFFFFF : bits;
}

std::string normalise_line_ends(std::string text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out.push_back('\n');
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

float parse_float_token(std::string_view token) {
    float value = 0.0f;
    const char* begin = token.data();
    if (!token.empty() && token.front() == '+') ++begin;
    auto [ptr, ec] = std::from_chars(begin, token.data() + token.size(), value);
    if (ec != std::errc() || ptr != token.data() + token.size()) return 0.0f;
    return value;
}

std::optional<std::array<float, 3>> annotation_colour(const InspectContext& ctx, const SDict& annot,
                                                      const std::optional<std::string>& subtype) {
    std::optional<std::array<float, 3>> colour;
    if (SObjectPtr c = annot.get("C")) {
        SObjectPtr r = ctx.resolve_or_self(c);
        if (const SArray* arr = r->as_array(); arr && arr->size() == 3)
            colour = std::array<float, 3>{(*arr)[0]->as_number().value_or(0.0f), (*arr)[1]->as_number().value_or(0.0f),
                                          (*arr)[2]->as_number().value_or(0.0f)};
    }
    if (subtype == "FreeText") {
        if (auto da = entry_text(ctx, annot, "DA")) {
            std::vector<std::string_view> tokens;
            std::string_view s = *da;
            std::size_t i = 0;
            while (i < s.size()) {
                while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
                std::size_t start = i;
                while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) ++i;
                if (i > start) tokens.push_back(s.substr(start, i - start));
            }
            for (std::size_t k = 0; k < tokens.size(); ++k) {
                if (tokens[k] != "rg") continue;
                if (k >= 3)
                    colour = std::array<float, 3>{parse_float_token(tokens[k - 3]), parse_float_token(tokens[k - 2]),
                                                  parse_float_token(tokens[k - 1])};
                break;
            }
        }
    }
    return colour;
}

bool fill_sign_item(const InspectContext& ctx, const SDict& annot, const std::string& subtype) {
    if (SObjectPtr z = annot.get("ZTFillSign")) {
        auto r = ctx.source().resolve(z);
        if (r && r->object->as_bool() == true) return true;
    }
    if (subtype == "Ink") return entry_text(ctx, annot, "Subj") == "Signature";
    if (subtype == "Stamp") {
        auto name = entry_name(ctx, annot, "Name");
        if (!name) return false;
        if (*name == "ZTDot" || *name == "ZTLine" || *name == "ZTCheck" || *name == "ZTCross" ||
            *name == "ZTTypedSignature")
            return true;
        if (*name == "ZTCustomSignature" || *name == "ZTCustomInitials") {
            if (SObjectPtr p = annot.get("ZTPictureImage")) {
                auto r = ctx.source().resolve(p);
                if (r) return r->object->as_bool().value_or(false);
            }
        }
        return false;
    }
    if (subtype == "FreeText") return entry_name(ctx, annot, "IT") == "FreeTextTypewriter";
    return false;
}

std::optional<std::string> bounded_text_string(const SObject* o) {
    const SString* s = o ? o->as_string() : nullptr;
    if (!s || s->bytes.size() > kMaxRemoteFileBytes) return std::nullopt;
    std::string text = cos::decode_text_string(std::string_view(s->bytes));
    if (text.size() > kMaxRemoteFileBytes) return std::nullopt;
    return text;
}

// The file an action's /F names (a text, or the UF or F entry of a file dictionary); nothing
// for URL file systems, missing, empty or over-long names.
std::optional<std::string> action_file(const InspectContext& ctx, const SDict& action) {
    if (entry_name(ctx, action, "FS") == "URL") return std::nullopt;
    SObjectPtr f = action.get("F");
    if (!f) return std::nullopt;
    auto file = ctx.source().resolve(f);
    if (!file) return std::nullopt;
    std::optional<std::string> name;
    if (file->object->as_string()) {
        name = bounded_text_string(file->object.get());
    } else if (const SDict* filespec = file->object->as_dict()) {
        if (entry_name(ctx, *filespec, "FS") == "URL") return std::nullopt;
        for (const char* key : {"UF", "F"}) {
            if (SObjectPtr e = filespec->get(key)) {
                auto r = ctx.source().resolve(e);
                if (r) name = bounded_text_string(r->object.get());
                if (name) break;
            }
        }
    }
    if (!name || name->empty()) return std::nullopt;
    return name;
}

std::optional<bool> action_new_window(const InspectContext& ctx, const SDict& action) {
    SObjectPtr nw = action.get("NewWindow");
    if (!nw) return std::nullopt;
    auto r = ctx.source().resolve(nw);
    return r ? r->object->as_bool() : std::nullopt;
}

std::optional<LinkTarget::GoToR> remote_target(const InspectContext& ctx, const SDict& action) {
    LinkTarget::GoToR out;
    std::optional<std::string> file = action_file(ctx, action);
    if (!file) return std::nullopt;
    out.file = std::move(*file);

    if (SObjectPtr d = action.get("D")) {
        auto dest = ctx.source().resolve(d);
        if (!dest) return std::nullopt;
        const SObject& o = *dest->object;
        if (const SArray* arr = o.as_array()) {
            if (arr->empty()) return std::nullopt;
            auto first = ctx.source().resolve((*arr)[0]);
            if (!first) return std::nullopt;
            auto page = first->object->as_integer();
            if (!page || *page < 0) return std::nullopt;
            const std::string* fit = nullptr;
            if (arr->size() > 1) fit = ctx.resolve_or_self((*arr)[1])->as_name();
            std::array<std::optional<float>, 4> numbers;
            for (std::size_t i = 2; i < arr->size() && i < 6; ++i) {
                auto v = ctx.source().resolve((*arr)[i]);
                if (v) numbers[i - 2] = v->object->as_number();
            }
            out.destination.value =
                RemoteDestination::Page{static_cast<std::uint64_t>(*page), DestinationView::from_fit(fit, numbers)};
        } else if (const SString* s = o.as_string()) {
            if (s->bytes.size() > kMaxRemoteNameBytes) return std::nullopt;
            std::string text = cos::decode_text_string(std::string_view(s->bytes));
            if (text.empty() || text.size() > kMaxRemoteNameBytes) return std::nullopt;
            out.destination.value = RemoteDestination::Named{std::move(text)};
        } else if (const std::string* n = o.as_name()) {
            if (n->size() > kMaxRemoteNameBytes) return std::nullopt;
            std::string text = lossy_utf8(*n);
            if (text.empty() || text.size() > kMaxRemoteNameBytes) return std::nullopt;
            out.destination.value = RemoteDestination::Named{std::move(text)};
        } else {
            return std::nullopt;
        }
    }
    out.new_window = action_new_window(ctx, action);
    return out;
}

LinkTarget::SetOcgState ocg_target(const InspectContext& ctx, const SDict& action) {
    LinkTarget::SetOcgState out;
    if (SObjectPtr st = action.get("State")) {
        auto r = ctx.source().resolve(st);
        if (r && r->object->as_array()) {
            const SArray& arr = *r->object->as_array();
            OcgState current = OcgState::On;
            bool have_current = false;  // a state name seen, not yet replaced by another name
            for (std::size_t i = 0; i < arr.size() && i < kMaxOcgStateElements; ++i) {
                const SObject& e = *arr[i];
                if (const std::string* n = e.as_name()) {
                    have_current = true;
                    if (*n == "ON")
                        current = OcgState::On;
                    else if (*n == "OFF")
                        current = OcgState::Off;
                    else if (*n == "Toggle")
                        current = OcgState::Toggle;
                    else
                        have_current = false;
                } else if (auto id = e.as_reference()) {
                    if (have_current) out.changes.emplace_back(current, *id);
                }
            }
        }
    }
    out.preserve_rb = true;
    if (SObjectPtr p = action.get("PreserveRB")) {
        auto r = ctx.source().resolve(p);
        if (r && r->object->as_bool()) out.preserve_rb = *r->object->as_bool();
    }
    return out;
}

void read_link(const InspectContext& ctx, const SDict& annot, std::size_t page, std::size_t index,
               DocumentSummary& summary) {
    SObjectPtr rect = annot.get("Rect");
    if (!rect) return;
    LinkInfo link;
    link.page = page;
    link.index = index;
    link.rect = rect_of(ctx.resolve_or_self(rect).get());
    if (SObjectPtr dest = annot.get("Dest")) {
        auto d = ctx.resolve_destination(dest, 0);
        if (!d) return;
        link.target.value = LinkTarget::GoTo{*d};
    } else {
        SObjectPtr a = annot.get("A");
        if (!a) return;
        auto resolved = ctx.source().resolve(a);
        if (!resolved || !resolved->object->as_dict()) return;
        const SDict& action = *resolved->object->as_dict();
        auto type = entry_name(ctx, action, "S");
        if (!type) return;
        if (*type == "URI") {
            SObjectPtr uri = action.get("URI");
            if (!uri) return;
            auto u = ctx.source().resolve(uri);
            if (!u || !u->object->as_string()) return;
            link.target.value = LinkTarget::Uri{lossy_utf8(u->object->as_string()->bytes)};
        } else if (*type == "GoTo") {
            SObjectPtr d = action.get("D");
            if (!d) return;
            auto dest = ctx.resolve_destination(d, 0);
            if (!dest) return;
            link.target.value = LinkTarget::GoTo{*dest};
        } else if (*type == "GoToR") {
            auto remote = remote_target(ctx, action);
            if (remote)
                link.target.value = std::move(*remote);
            else
                link.target.value = LinkTarget::Other{"GoToR", std::nullopt, std::nullopt};
        } else if (*type == "Launch") {
            link.target.value = LinkTarget::Other{*type, action_file(ctx, action), action_new_window(ctx, action)};
        } else if (*type == "SetOCGState") {
            link.target.value = ocg_target(ctx, action);
        } else {
            link.target.value = LinkTarget::Other{*type, std::nullopt, std::nullopt};
        }
    }
    if (auto* other = std::get_if<LinkTarget::Other>(&link.target.value); other && other->action == "JavaScript")
        summary.has_javascript = true;
    summary.links.push_back(std::move(link));
}

bool skipped_subtype(const std::string& s) {
    static constexpr const char* kSkipped[] = {"Widget", "Popup", "Screen", "Movie", "RichMedia",
                                               "PrinterMark", "TrapNet", "3D", "Watermark"};
    for (const char* k : kSkipped)
        if (s == k) return true;
    return false;
}

AnnotationInfo read_annotation(const InspectContext& ctx, const SDict& annot, const std::string& subtype,
                               std::size_t page, std::size_t index) {
    AnnotationInfo info;
    info.subtype = subtype;
    info.page = page;
    info.index = index;
    if (SObjectPtr rect = annot.get("Rect")) info.rect = rect_of(ctx.resolve_or_self(rect).get());
    info.color = annotation_colour(ctx, annot, subtype);
    if (SObjectPtr qp = annot.get("QuadPoints")) {
        if (const SArray* arr = ctx.resolve_or_self(qp)->as_array()) {
            for (std::size_t i = 0; i + 8 <= arr->size(); i += 8) {
                std::array<float, 8> group{};
                for (std::size_t k = 0; k < 8; ++k) group[k] = (*arr)[i + k]->as_number().value_or(0.0f);
                info.quad_points.push_back(group);
            }
        }
    }
    info.author = entry_text(ctx, annot, "T");
    if (auto contents = entry_text(ctx, annot, "Contents")) info.contents = normalise_line_ends(std::move(*contents));
    if (auto m = entry_text(ctx, annot, "M")) {
        info.modified = parse_pdf_date(*m);
        info.modified_raw = std::move(m);
    }
    info.name = entry_text(ctx, annot, "NM");
    if (SObjectPtr irt = annot.get("IRT")) {
        if (const SDict* parent = ctx.resolved_dictionary(irt)) info.in_reply_to = entry_text(ctx, *parent, "NM");
    }
    info.state = entry_text(ctx, annot, "State");
    info.intent = entry_name(ctx, annot, "IT");
    if (SObjectPtr f = annot.get("F")) {
        auto r = ctx.source().resolve(f);
        if (r) {
            if (auto flags = r->object->as_integer()) info.locked = (*flags & 128) != 0;
        }
    }
    info.fill_sign_item = fill_sign_item(ctx, annot, subtype);
    return info;
}

// Appends `from` to `to` in one allocation, releasing `from` as it goes.
template <class T>
void append_released(std::vector<T>& to, std::vector<T>& from) {
    std::move(from.begin(), from.end(), std::back_inserter(to));
    std::vector<T>().swap(from);
}

// The parts' findings in page order; the lists are sized once (a long document has
// tens of thousands of links) and each part is released once moved.
void join_parts(std::vector<DocumentSummary>& parts, DocumentSummary& summary) {
    std::size_t links = summary.links.size(), annotations = summary.annotations.size();
    for (const auto& part : parts) {
        links += part.links.size();
        annotations += part.annotations.size();
    }
    summary.links.reserve(links);
    summary.annotations.reserve(annotations);
    for (auto& part : parts) {
        append_released(summary.links, part.links);
        append_released(summary.annotations, part.annotations);
        append_released(summary.attachments, part.attachments);
        if (part.has_javascript) summary.has_javascript = true;
    }
}

// A widget annotation (its subtype given directly, as every writer does).
bool is_widget(const SObject& object) {
    const SDict* dict = object.as_dict();
    if (!dict) return false;
    const SObjectPtr subtype = dict->get("Subtype");
    const std::string* name = subtype ? subtype->as_name() : nullptr;
    return name && *name == "Widget";
}

}  // namespace

bool AnnotationInfo::is_marked_state() const { return state && (*state == "Marked" || *state == "Unmarked"); }

void InspectContext::list_page_annotations(std::size_t page, DocumentSummary& summary,
                                           std::vector<ObjectId>& field_widgets) const {
    auto page_dict = source_->get_dictionary(page_ids_[page]);
    if (!page_dict) return;
    SObjectPtr annots = (*page_dict)->as_dict()->get("Annots");
    if (!annots) return;
    auto arr = source_->resolve(annots);
    if (!arr || !arr->object->as_array()) return;
    const SArray& list = *arr->object->as_array();
    for (std::size_t index = 0; index < list.size(); ++index) {
        // No other step reads an annotation but a widget, which the form's field walk
        // reads again: the others are read once.
        auto read = source_->resolve_once(list[index], is_widget);
        const SObjectPtr annot_object = read ? read->object : list[index];
        const SDict* annot = annot_object->as_dict();
        if (!annot) continue;
        auto subtype = entry_name(*this, *annot, "Subtype");
        if (!subtype) continue;
        if (*subtype == "Widget") {
            if (annot->has("FT") || annot->has("T") || annot->has("Parent"))
                if (auto id = list[index]->as_reference()) field_widgets.push_back(*id);
            continue;
        }
        if (*subtype == "Link") {
            const std::size_t before = summary.links.size();
            read_link(*this, *annot, page, index, summary);
            if (summary.links.size() > before) summary.links.back().id = list[index]->as_reference();
            continue;
        }
        if (skipped_subtype(*subtype)) continue;
        if (*subtype == "FileAttachment") {
            if (SObjectPtr fs = file_spec_entry(annot)) {
                std::string fallback = entry_text(*this, *annot, "Contents").value_or("attachment");
                summary.attachments.push_back(
                    read_file_spec(*this, std::move(fallback), fs, AttachmentSource{AttachmentSource::Annotation{page, index}}));
            }
        }
        AnnotationInfo info = read_annotation(*this, *annot, *subtype, page, index);
        info.id = list[index]->as_reference();
        summary.annotations.push_back(std::move(info));
    }
}

void InspectContext::list_annotations(DocumentSummary& summary, std::vector<ObjectId>& field_widgets) const {
    const std::size_t first_annotation = summary.annotations.size();
    const std::size_t pages = page_ids_.size();
    // Long documents are walked by several threads when the source allows it:
    // runs of pages are handed out in order and their findings joined in page
    // order, so the result is the same as one walk from the first page.
    constexpr std::size_t kRun = 8;
    const std::size_t runs = (pages + kRun - 1) / kRun;
    std::size_t threads = std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), 8);
    if (!source_->concurrent_reads() || pages < 32) threads = 1;
    if (threads <= 1) {
        for (std::size_t page = 0; page < pages; ++page) list_page_annotations(page, summary, field_widgets);
    } else {
        std::vector<DocumentSummary> parts(runs);
        std::vector<std::vector<ObjectId>> part_widgets(runs);
        std::atomic<std::size_t> next{0};
        std::mutex failure_mutex;
        std::exception_ptr failure;
        auto walk = [&] {
            for (;;) {
                const std::size_t run = next.fetch_add(1);
                if (run >= runs) return;
                try {
                    for (std::size_t page = run * kRun; page < std::min(pages, (run + 1) * kRun); ++page)
                        list_page_annotations(page, parts[run], part_widgets[run]);
                } catch (...) {
                    std::lock_guard lock(failure_mutex);
                    if (!failure) failure = std::current_exception();
                    next.store(runs);
                    return;
                }
            }
        };
        base::run_beside(threads, [&](std::size_t) { walk(); });
        if (failure) std::rethrow_exception(failure);
        join_parts(parts, summary);
        for (const auto& widgets : part_widgets) field_widgets.insert(field_widgets.end(), widgets.begin(), widgets.end());
    }
    std::stable_sort(summary.annotations.begin() + static_cast<std::ptrdiff_t>(first_annotation),
                     summary.annotations.end(), [](const AnnotationInfo& a, const AnnotationInfo& b) {
                         if (a.page != b.page) return a.page < b.page;
                         return total_order_key(a.rect[3]) > total_order_key(b.rect[3]);
                     });
}

AttachmentInfo read_file_spec(const InspectContext& ctx, std::string fallback_name, const SObjectPtr& file_spec,
                              AttachmentSource source) {
    AttachmentInfo info;
    info.source = std::move(source);
    const SDict* filespec = file_spec ? ctx.resolved_dictionary(file_spec) : nullptr;
    if (!filespec) {
        info.name = std::move(fallback_name);
        return info;
    }
    if (SObjectPtr ef = filespec->get("EF")) {
        auto ef_dict = ctx.source().resolve(ef);
        if (ef_dict && ef_dict->object->as_dict()) {
            const SDict& files = *ef_dict->object->as_dict();
            SObjectPtr entry = files.has("F") ? files.get("F") : files.get("UF");
            if (entry) {
                auto stream = ctx.source().resolve(entry);
                if (stream && stream->object->as_stream()) {
                    const SStream& s = *stream->object->as_stream();
                    std::optional<std::uint64_t> size;
                    if (SObjectPtr params = s.dict.get("Params")) {
                        if (const SDict* p = ctx.resolved_dictionary(params)) {
                            if (SObjectPtr sz = p->get("Size")) {
                                auto r = ctx.source().resolve(sz);
                                if (r) {
                                    if (auto v = r->object->as_integer(); v && *v >= 0)
                                        size = static_cast<std::uint64_t>(*v);
                                }
                            }
                        }
                    }
                    if (!size && s.stored_length) size = (*s.stored_length)();
                    info.size = size;
                }
            }
        }
    }
    if (auto uf = entry_text(ctx, *filespec, "UF"))
        info.name = std::move(*uf);
    else if (auto f = entry_text(ctx, *filespec, "F"))
        info.name = std::move(*f);
    else
        info.name = std::move(fallback_name);
    info.description = entry_text(ctx, *filespec, "Desc");
    return info;
}

}  // namespace zantorel::render
