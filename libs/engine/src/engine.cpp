#include "zantorel/engine/engine.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <exception>
#include <filesystem>
#include <future>
#include <limits>
#include <mutex>
#include <optional>
#include <system_error>
#include <type_traits>
#include <utility>

#include "dispatch.hpp"
#include "document_state.hpp"
#include "link_join.hpp"
#include "registered_document.hpp"
#include "repaired_reading.hpp"
#include "services.hpp"
#include "text_util.hpp"
#include "zantorel/base/freed_memory.hpp"
#include "zantorel/base/kept_threads.hpp"
#include "zantorel/base/release_beside.hpp"
#include "zantorel/annot/link_listing.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/engine/script_permission.hpp"
#include "zantorel/engine/xfa_events.hpp"
#include "zantorel/content/page.hpp"
#include "zantorel/cos/cache_release.hpp"
#include "zantorel/cos/save.hpp"
#include "zantorel/forms/values.hpp"
#include "zantorel/organize/page_tree.hpp"
#include "zantorel/organize/view.hpp"

namespace zantorel::engine {

namespace {

std::optional<std::int64_t> system_seconds() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    if (since.count() < 0) return std::nullopt;
    return static_cast<std::int64_t>(secs);
}


const std::vector<std::string_view> kDateLanguageCodes = {"en", "ja", "zh-hans", "zh-hant", "cs", "pt-br",
                                                          "de", "es", "fr",      "ru",      "kk", "bg",
                                                          "te", "hu", "uk",      "it",      "ar", "pl",
                                                          "sl", "el", "tr",      "lt"};

}  // namespace

std::optional<std::string> pdf_date_text(std::optional<std::int64_t> seconds) {
    if (!seconds || *seconds < 0) return std::nullopt;
    return cos::format_pdf_date(*seconds);
}

std::string_view comment_sort_name(CommentSort sort) noexcept {
    switch (sort) {
        case CommentSort::Author: return "Author";
        case CommentSort::Date: return "Date";
        case CommentSort::Type: return "Type";
        case CommentSort::Page: break;
    }
    return "Page";
}

const std::vector<std::string_view>& date_language_codes() { return kDateLanguageCodes; }

// ---------------------------------------------------------------------------
// Registry

Engine::Engine() : trusted_certificates_(std::make_shared<const std::vector<Certificate>>()) {}

DocumentState& document_state(OpenDocument& document) noexcept { return document; }
const DocumentState& document_state(const OpenDocument& document) noexcept { return document; }

const OpenDocument* Engine::document(DocId id) const {
    for (const OpenDocument& d : documents_)
        if (d.id() == id) return &d;
    return nullptr;
}

DocumentState* Engine::document_state_of(DocId id) {
    for (OpenDocument& d : documents_)
        if (d.id() == id) return &document_state(d);
    return nullptr;
}

OpenDocument* registered_document(Engine& engine, DocId id) {
    return const_cast<OpenDocument*>(engine.document(id));
}

DocId Engine::add_document(OpenDocument document) {
    last_doc_id_ = checked_increment(last_doc_id_);
    document_state(document).id = DocId{last_doc_id_};
    documents_.push_back(std::move(document));
    return DocId{last_doc_id_};
}

void Engine::close_document(DocId id) {
    std::erase_if(documents_, [&](const OpenDocument& d) { return d.id() == id; });
}

std::optional<std::int64_t> Engine::clock_seconds() const {
    if (clock_override) return clock_override();
    return system_seconds();
}

OpenContext Engine::open_context() const {
    OpenContext context;
    context.now = clock_seconds();
    if (context.now && *context.now < 0) context.now.reset();
    context.trusted = trusted_certificates_;
    context.javascript_off = javascript_off;
    return context;
}

void Engine::set_trusted_certificates(std::vector<Certificate> list) {
    trusted_certificates_ = std::make_shared<const std::vector<Certificate>>(std::move(list));
    for (OpenDocument& document : documents_) {
        DocumentState& d = document_state(document);
        d.trusted_certificates = trusted_certificates_;
    }
}

std::expected<void, std::string> Engine::set_date_language(std::optional<std::string_view> code) {
    if (!code) {
        date_language_.reset();
        return {};
    }
    const std::string wanted = ascii_lower(trim_white_space(*code));
    for (std::string_view c : kDateLanguageCodes) {
        if (wanted == c) {
            date_language_ = std::string(c);
            return {};
        }
    }
    std::string all;
    for (std::string_view c : kDateLanguageCodes) {
        if (!all.empty()) all += ", ";
        all += c;
    }
    return std::unexpected("unknown date language " + std::string(*code) + " (use one of " + all + ")");
}

namespace {

// The local time's offset from UTC at the given moment, in seconds.
std::int64_t local_offset(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!localtime_r(&t, &local)) return 0;
    return static_cast<std::int64_t>(local.tm_gmtoff);
}

// The engine's local time: UTC under a clock override; none before 1970.
std::optional<cos::CivilTime> local_time(const Engine& engine) {
    std::int64_t seconds = 0;
    std::int64_t offset = 0;
    if (engine.clock_override) {
        seconds = engine.clock_override();
    } else {
        auto now = system_seconds();
        if (!now) return std::nullopt;
        seconds = *now;
        offset = local_offset(seconds);
    }
    if (seconds < 0) return std::nullopt;
    const std::int64_t local = seconds + offset;
    if ((offset > 0 && local < seconds) || (offset < 0 && local > seconds)) fatal_error("attempt to add with overflow");
    return cos::civil_time(local);
}

}  // namespace

std::string signing_date_text(std::int64_t seconds, std::int64_t offset) {
    std::string text = cos::format_pdf_date(seconds);
    if (text.ends_with('Z')) text.pop_back();
    if (offset == 0) return text + "Z";
    const std::uint64_t magnitude =
        offset < 0 ? static_cast<std::uint64_t>(-(offset + 1)) + 1 : static_cast<std::uint64_t>(offset);
    const std::uint64_t hours = magnitude / 3600;
    const std::uint64_t minutes = magnitude % 3600 / 60;
    char tail[48];
    std::snprintf(tail, sizeof tail, "%c%02llu'%02llu'", offset < 0 ? '-' : '+', static_cast<unsigned long long>(hours),
                  static_cast<unsigned long long>(minutes));
    return text + tail;
}

std::string Engine::signing_date() const {
    if (clock_override) return signing_date_text(clock_override(), 0);
    const std::int64_t seconds = system_seconds().value_or(0);
    const std::int64_t offset = local_offset(seconds);
    if ((offset > 0 && seconds > std::numeric_limits<std::int64_t>::max() - offset))
        fatal_error("attempt to add with overflow");
    return signing_date_text(seconds + offset, offset);
}

std::int64_t Engine::unix_time() const {
    const std::int64_t seconds = clock_override ? clock_override() : system_seconds().value_or(0);
    return seconds < 0 ? 0 : seconds;
}

Today Engine::now() const {
    const auto t = local_time(*this);
    if (!t) return Today{};
    return Today{static_cast<std::int32_t>(t->year), t->month, t->day};
}

std::string Engine::stamp_byline(std::string_view name) const {
    // Before 1970 every part reads as zero.
    const cos::CivilTime t = local_time(*this).value_or(cos::CivilTime{0, 0, 0, 0, 0, 0});
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const unsigned month = std::clamp(t.month, 1U, 12U);
    const unsigned hour12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
    const std::string trimmed(trim_white_space(name));
    std::string out;
    if (!trimmed.empty()) out += "By " + trimmed + " ";
    char buf[64];
    std::snprintf(buf, sizeof buf, "at %u:%02u %s, %s %02u, %lld", hour12, t.minute, t.hour < 12 ? "am" : "pm",
                  kMonths[month - 1], t.day, static_cast<long long>(t.year));
    out += buf;
    return out;
}

// ---------------------------------------------------------------------------
// Opening

OpenRequest OpenRequest::file(std::string path, std::optional<std::string> password) {
    std::string name = std::filesystem::path(path).filename().string();
    if (name.empty()) name = path;
    return OpenRequest{std::move(name), std::move(path), std::nullopt, std::move(password), OpenOrigin::File};
}

OpenRequest OpenRequest::file_bytes(std::string name, std::optional<std::string> path, base::SharedBytes bytes,
                                    std::optional<std::string> password) {
    return OpenRequest{std::move(name), std::move(path), std::move(bytes), std::move(password), OpenOrigin::File};
}

OpenRequest OpenRequest::memory(std::string name, base::SharedBytes bytes) {
    return OpenRequest{std::move(name), std::nullopt, std::move(bytes), std::nullopt, OpenOrigin::Memory};
}

namespace {

EngineError from_layout_error(const render::RenderError& error) {
    switch (error.kind) {
        case render::RenderError::Kind::Unreadable: return EngineError::unreadable(error.text);
        case render::RenderError::Kind::PasswordRequired: return EngineError(EngineError::Kind::PasswordRequired);
        case render::RenderError::Kind::WrongPassword: return EngineError(EngineError::Kind::PasswordIncorrect);
        case render::RenderError::Kind::Other: break;
    }
    return EngineError::failed(error.text);
}

std::expected<base::SharedBytes, EngineError> request_bytes(const OpenRequest& request) {
    if (request.bytes) return *request.bytes;
    if (!request.path) return std::unexpected(EngineError::unreadable("no file was given"));
    auto read = base::read_file(*request.path);
    if (!read) return std::unexpected(EngineError::unreadable(read.error()));
    return base::SharedBytes(std::move(*read));
}

// What the open reads from the object tree alone, while the page reader reads the layout.
struct TreeLists {
    forms::Form form;  // its fields moved to `form_fields`
    std::shared_ptr<const std::vector<FormField>> form_fields;
    std::vector<annot::LinkInfo> links;
    PageAdditions added_items;
    std::vector<SignatureReport> signatures;
};

// The object tree; its failure only makes the document read-only.
struct TreeOutcome {
    std::optional<cos::Document> tree;
    std::optional<std::string> not_editable_reason;
    TreeLists lists;  // read when the tree was
    std::exception_ptr lists_fault;  // raised where the open keeps the lists, as if read there
};

TreeOutcome read_object_tree(const base::SharedBytes& bytes, const std::optional<std::string>& password) {
    auto parsed = run_guarded([&] { return cos::Document::open(bytes, password); });
    if (parsed.crashed()) return {std::nullopt, "the document structure could not be read for editing", {}, {}};
    if (!parsed.result()) return {std::nullopt, parsed.result().error().message(), {}, {}};
    return {std::move(*parsed.result()), std::nullopt, {}, {}};
}

// The result of a read running beside the caller. Leaving the scope waits for the read,
// which may refer to what the scope holds.
template <class R>
class ReadBeside {
public:
    explicit ReadBeside(std::future<R> result) : result_(std::move(result)) {}
    ReadBeside(ReadBeside&&) noexcept = default;
    ReadBeside& operator=(ReadBeside&&) = delete;
    ~ReadBeside() {
        if (result_.valid()) result_.wait();
    }
    R get() { return result_.get(); }

private:
    std::future<R> result_;
};

// Runs `read` on a kept thread, which gives back the read's scratch memory when it is
// done; here when no thread can be had. A kept thread is most often idle already: a
// thread started while the window system loads its libraries waits for that.
template <class F>
auto read_beside(F read) {
    using R = std::invoke_result_t<F&>;
    auto promise = std::make_shared<std::promise<R>>();
    auto task = [promise, read = std::make_shared<F>(std::move(read))] {
        try {
            promise->set_value((*read)());
        } catch (...) {
            promise->set_exception(std::current_exception());
        }
        base::return_freed_memory();
    };
    ReadBeside<R> beside(promise->get_future());
    try {
        (void)base::run_on_kept_thread(task);
    } catch (const std::system_error&) {
        task();
    }
    return beside;
}

// A value handed from the tree reading to the open's own thread as soon as it is read.
// Once closed, nothing more is offered: an offer after that leaves the value where it was.
template <class T>
class Handover {
public:
    void offer(T& value) {
        std::lock_guard lock(mutex_);
        if (closed_) return;
        value_ = std::move(value);
        value = T{};
        closed_ = true;
        ready_.notify_all();
    }
    void close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        ready_.notify_all();
    }
    // Waits until the value was offered or the reading ended without it.
    std::optional<T> take() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return closed_; });
        return std::exchange(value_, std::nullopt);
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    bool closed_ = false;
    std::optional<T> value_;
};

// The listed links, handed over as soon as the link walk ends, so that they are joined
// with the page reader's links while the form is read.
using ListedLinksHandover = Handover<std::vector<annot::LinkInfo>>;
// The object tree's initial view, handed over as soon as the tree is parsed.
using InitialViewHandover = Handover<organize::InitialView>;
// A copy of the parsed object tree for the page reader's structure step, which reads
// it instead of parsing the bytes again; nothing when the parse failed.
using ParsedTreeHandover = Handover<std::unique_ptr<cos::Document>>;

// Offers a copy of the parsed tree, or closes the handover without one.
void hand_over_parsed_tree(const std::optional<cos::Document>& tree, ParsedTreeHandover& handover) {
    try {
        if (tree) {
            auto copy = std::make_unique<cos::Document>(*tree);
            handover.offer(copy);
        }
    } catch (...) {
        // The structure step parses the bytes itself then.
    }
    handover.close();
}

// A form of this many objects or fewer for each field its /Fields lists is mostly its
// fields' widgets.
constexpr std::uint64_t kObjectsOfAFormForEachField = 3;

// Whether the document is mostly its form's widgets (a generated form of thousands of
// fields, say), as far as its /Fields list and its count of objects tell.
bool mostly_form_widgets(const cos::Document& d) {
    const std::optional<cos::ObjectId> catalog = d.catalog_id();
    if (!catalog) return false;
    const cos::ObjectRef root = d.get_object(catalog->number);
    const cos::Dictionary* root_dictionary = root->as_dictionary();
    const cos::Object* acroform = root_dictionary ? root_dictionary->get("AcroForm") : nullptr;
    const cos::ObjectRef form = acroform ? d.resolve(*acroform) : nullptr;
    const cos::Dictionary* form_dictionary = form ? form->as_dictionary() : nullptr;
    const cos::Object* fields = form_dictionary ? form_dictionary->get("Fields") : nullptr;
    const cos::ObjectRef listed = fields ? d.resolve(*fields) : nullptr;
    const cos::Array* items = listed ? listed->as_array() : nullptr;
    return items && !items->empty() && items->size() * kObjectsOfAFormForEachField >= d.next_object_number();
}

// The links and then the form on this thread, the signatures (into the document's
// validation cache) and the added items beside them. The links, the form and the
// signature fields all look at every widget: the link walk notes which annotations are
// no widgets and keeps the widgets it loaded, so neither the form's read nor the
// signature fields' walk loads them again. The signatures' search for document
// timestamps reads every object of the document, the longest of these reads: it starts
// first, unless the document is mostly its form's widgets; then it waits for the widgets
// the link walk loads and takes them as they are, parsing only the other objects.
// The links go to `handover` as soon as they are listed.
TreeLists read_tree_lists(const cos::Document& d, const base::SharedBytes& bytes,
                          const std::shared_ptr<const std::vector<Certificate>>& trusted, ValidationCache& cache,
                          const std::optional<std::string>& password, ListedLinksHandover& handover) {
    auto added_items = read_beside([&] { return services::collect_added_items(d); });
    TreeLists lists;
    std::vector<bool> not_widgets;
    sign::LoadedObjects widgets;
    // The search is declared after the widgets it may read, so that it is waited for
    // before they go; they are given to it only once loaded.
    const sign::LoadedObjects* loaded = nullptr;
    auto search = [&] { return cache.discover_document_timestamps(d, loaded); };
    std::optional<decltype(read_beside(search))> timestamps;
    const bool search_after_widgets = mostly_form_widgets(d);
    if (!search_after_widgets) timestamps.emplace(read_beside(search));
    lists.links = annot::list_links(d, not_widgets, &widgets);
    handover.offer(lists.links);
    if (search_after_widgets) {
        loaded = &widgets;
        timestamps.emplace(read_beside(search));
    }
    auto signatures = read_beside([&] {
        return services::validate_signatures(d, bytes, trusted, cache, password,
                                             sign::KnownReading{&widgets, [&] { return timestamps->get(); }});
    });
    lists.form = services::read_form(d, not_widgets, widgets);
    lists.form_fields = std::make_shared<const std::vector<FormField>>(std::exchange(lists.form.fields, {}));
    // The form's calculation plan is made beside the rest of the open, for the first fill.
    (void)forms::prepare_recalculation(d, lists.form_fields);
    lists.signatures = signatures.get();
    // Some 2,000 parsed widgets on a large form: freed beside, not on the open's path.
    base::release_beside(std::move(widgets));
    lists.added_items = added_items.get();
    return lists;
}

// What the page reader shows at opening: its layout and, when it could read the
// file only through a rewrite of the object tree, the bytes of that rewrite.
struct SettledLayout {
    PageLayout layout;
    std::optional<base::SharedBytes> rewrite;
};

// The page layout is mandatory. A wrong password is tried once more as the text of
// the password the object tree was opened with; a file the page reader cannot read
// is read through a rewrite of the object tree, which then carries a warning.
std::expected<SettledLayout, EngineError> settle_layout(std::expected<PageLayout, render::RenderError> layout,
                                                        const base::SharedBytes& bytes,
                                                        std::optional<cos::Document>& tree,
                                                        const std::optional<std::string>& password) {
    if (!layout && layout.error().kind == render::RenderError::Kind::WrongPassword && tree && tree->security_handler() &&
        tree->security_handler()->password()) {
        const auto& pw = *tree->security_handler()->password();
        layout = services::load_page_layout(bytes, password_text(base::as_chars(pw)));
    }
    if (layout) return SettledLayout{std::move(*layout), std::nullopt};
    if (tree && layout.error().kind == render::RenderError::Kind::Unreadable && repair_looping_page_tree(*tree))
        tree->add_warning(std::string(kPageTreeRepaired));
    if (tree)
        if (auto rewrite = read_through_rewrite(*tree, layout.error(), password)) {
            if (!attachments_locked(*tree)) tree->add_warning(std::string(kShownFromRewrite));
            return SettledLayout{std::move(rewrite->layout), std::move(rewrite->bytes)};
        }
    return std::unexpected(from_layout_error(layout.error()));
}

// The drawing settings a document starts with.
render::RenderConfig opening_render_config(const std::optional<std::string>& password, const PageLayout& layout) {
    render::RenderConfig config;
    config.password = password ? std::make_shared<const std::string>(*password) : nullptr;
    config.layers = layer_states(layout.layers);
    return config;
}

// Render workers started before the open ended, on the bytes as read, with the page the
// interface asks for first already wished.
struct EarlyWorkers {
    std::unique_ptr<render::RenderPool> pool;
    base::SharedBytes bytes;
    render::RenderConfig config;
};

// Whether the early workers draw what the document's own workers would: the same
// buffer of bytes (no rewrite, no display copy) and the same settings.
bool draws_as(const EarlyWorkers& early, const base::SharedBytes& bytes, const render::RenderConfig& config) {
    return early.pool && early.bytes.view().data() == bytes.view().data() &&
           early.bytes.size() == bytes.size() && same_render_config(early.config, config);
}

// The render workers draw the display copy of what the page reader reads; early
// workers that draw the same are kept, with what they drew already.
void start_rendering(DocumentState& doc, const base::SharedBytes& reader_bytes, EarlyWorkers early) {
    doc.render_params = opening_render_config(doc.password, doc.summary);
    doc.render_bytes = display_bytes(doc, reader_bytes);
    if (draws_as(early, doc.render_bytes, doc.render_params))
        doc.render = std::move(early.pool);
    else
        doc.restart_workers();
}

// The initial view as the interface reads it from the object tree (the default without one).
organize::InitialView tree_initial_view(const std::optional<cos::Document>& tree) {
    if (!tree) return {};
    return organize::read_initial_view(*tree);
}


// Starts the render workers on the page the interface wishes first, once the page
// layout was read at the first try and the tree's initial view is known; none when
// nothing is wished.
EarlyWorkers start_early_workers(const EarlyPageWish& wish, const base::SharedBytes& bytes,
                                 const std::optional<std::string>& password,
                                 const std::expected<PageLayout, render::RenderError>& layout,
                                 InitialViewHandover& view) {
    if (!wish || !layout) return {};
    const std::optional<organize::InitialView> initial = view.take();
    if (!initial) return {};
    const std::optional<render::RasterRequest> page = wish(*layout, *initial);
    if (!page) return {};
    EarlyWorkers early{nullptr, bytes, opening_render_config(password, *layout)};
    early.pool = new_render_pool(bytes, early.config);
    early.pool->submit({*page});
    return early;
}

// The form's fields, with a warning for those the /Fields list omits.
void keep_form_fields(DocumentState& doc, std::size_t unlisted_count,
                      std::shared_ptr<const std::vector<FormField>> fields) {
    cos::Document& d = doc.editor->document;
    if (unlisted_count == 1) {
        d.add_warning("the form's /Fields list omits 1 field; it was read from the page annotations");
    } else if (unlisted_count > 1) {
        d.add_warning("the form's /Fields list omits " + std::to_string(unlisted_count) +
                      " fields; they were read from the page annotations");
    }
    doc.form_fields = fields ? std::move(fields) : std::make_shared<const std::vector<FormField>>();
}

// The derived lists, in the document; the page reader's links are joined with the
// comment layer's, unless `joined` holds that join already.
void keep_tree_lists(DocumentState& doc, TreeLists lists, std::optional<std::vector<LinkRecord>> joined,
                     const std::exception_ptr& fault) {
    if (fault) std::rethrow_exception(fault);
    keep_form_fields(doc, lists.form.unlisted_count, std::move(lists.form_fields));
    doc.added_items = std::move(lists.added_items);
    doc.summary.links =
        joined ? std::move(*joined) : services::join_listed_links(doc.summary.links, std::move(lists.links));
    doc.signature_reports = std::make_shared<const std::vector<SignatureReport>>(std::move(lists.signatures));
}

std::expected<OpenDocument, EngineError> run_opening(const OpenContext& context, OpenRequest request) {
    auto bytes = request_bytes(request);
    if (!bytes) return std::unexpected(bytes.error());
    const std::optional<std::string>& password = request.password;

    // The object tree, and the lists read from it alone, on a helper thread while the
    // page layout is read here: both only read the bytes.
    const auto trusted = context.trusted ? context.trusted : std::make_shared<const std::vector<Certificate>>();
    ListedLinksHandover listed;
    InitialViewHandover initial_view;
    ParsedTreeHandover parsed_tree;
    const auto validation_cache = std::make_shared<ValidationCache>();
    const bool wishes_page = static_cast<bool>(context.early_page);
    auto tree_reading = read_beside([&] {
        struct Closed {
            ParsedTreeHandover& handover;
            ~Closed() { handover.close(); }
        } closed{parsed_tree};
        TreeOutcome tree = read_object_tree(*bytes, password);
        hand_over_parsed_tree(tree.tree, parsed_tree);
        if (wishes_page) {
            try {
                organize::InitialView view = tree_initial_view(tree.tree);
                initial_view.offer(view);
            } catch (...) {
                // No early page then: the open goes on as without a wish.
            }
        }
        initial_view.close();
        if (tree.tree) {
            try {
                tree.lists = read_tree_lists(*tree.tree, *bytes, trusted, *validation_cache, password, listed);
            } catch (...) {
                tree.lists_fault = std::current_exception();
            }
        }
        listed.close();
        return tree;
    });
    std::shared_ptr<const render::DocumentSummary> structure;  // of the first try's layout only
    auto first_layout = services::load_page_layout(*bytes, password, &structure, [&parsed_tree] {
        std::optional<std::unique_ptr<cos::Document>> taken = parsed_tree.take();
        return taken ? std::move(*taken) : nullptr;
    });
    EarlyWorkers early = start_early_workers(context.early_page, *bytes, password, first_layout, initial_view);
    // The page reader's links are those the document keeps when its layout was read at
    // the first try: they are joined with the listed ones here, while the form is read.
    std::optional<std::vector<annot::LinkInfo>> handed = listed.take();
    std::optional<std::vector<LinkRecord>> joined;
    if (handed && first_layout) joined = services::join_listed_links(first_layout->links, *std::exchange(handed, {}));
    TreeOutcome tree = tree_reading.get();
    if (handed) tree.lists.links = std::move(*handed);
    auto settled = settle_layout(std::move(first_layout), *bytes, tree.tree, password);
    if (!settled) return std::unexpected(settled.error());

    OpenDocument opened;
    DocumentState& doc = document_state(opened);
    doc.name = std::move(request.name);
    doc.path = std::move(request.path);
    doc.password = password;
    doc.bytes = *bytes;
    doc.summary = std::move(settled->layout);
    doc.trusted_certificates = trusted;
    doc.validation_cache = validation_cache;
    if (tree.tree) {
        show_tree_info(doc.summary, *tree.tree);
        doc.editor.emplace(Editor{std::move(*tree.tree), {}, {}, PasswordPair{password, password}, {}});
        doc.xfa_layout_summary = services::read_xfa_layout_summary(doc.editor->document);
    } else {
        doc.not_editable_reason = std::move(tree.not_editable_reason);
    }
    doc.reads_rewrite = settled->rewrite.has_value();
    start_rendering(doc, settled->rewrite ? *settled->rewrite : doc.bytes, std::move(early));
    if (doc.editor) keep_tree_lists(doc, std::move(tree.lists), std::move(joined), tree.lists_fault);
    if (doc.summary.xfa_kind != XfaKind::None) append_notices(doc.xfa_warnings, doc.summary.xfa_warnings);
    doc.revision = 0;
    if (request.origin == OpenOrigin::Memory) {
        // A document made in memory differs from any file from the start.
        doc.modified = true;
        doc.revision = 1;
    }
    doc.opened_structure = std::move(structure);
    doc.opened_structure_revision = doc.revision;
    return opened;
}

// "{n} form field value{s} were taken from this form's XFA data (filled in by another
// viewer): {the first five names}{ and {m} more}".
std::string taken_values_notice(const std::vector<std::string>& names) {
    std::string listed;
    for (std::size_t i = 0; i < names.size() && i < 5; ++i) listed += (i ? ", " : "") + names[i];
    const std::string more = names.size() > 5 ? " and " + std::to_string(names.size() - 5) + " more" : "";
    return std::to_string(names.size()) + " form field value" + (names.size() == 1 ? "" : "s") +
           " were taken from this form's XFA data (filled in by another viewer): " + listed + more;
}

// An XFA form whose data holds values its fields lack (another viewer filled the data
// only) takes them on a copy of the tree, and opens again from the copy's saved bytes.
std::expected<OpenDocument, EngineError> open_taking_xfa_values(const OpenContext& context, OpenRequest again,
                                                                OpenDocument opened) {
    DocumentState& doc = document_state(opened);
    auto taken = run_guarded([&]() -> std::expected<std::pair<base::SharedBytes, std::vector<std::string>>, std::string> {
        cos::Document copy = doc.editor->document;
        std::vector<std::string> names = services::apply_xfa_data(copy);
        if (names.empty()) return std::make_pair(base::SharedBytes(), std::move(names));
        auto saved = copy.save(cos::SaveOptions::defaults());
        if (!saved) return std::unexpected(saved.error().message());
        return std::make_pair(base::SharedBytes(std::move(*saved)), std::move(names));
    });
    const auto failed = [&](const std::string& why) {
        append_notices(doc.xfa_warnings, {"The values in this form's XFA data could not be applied: " + why});
        return std::move(opened);
    };
    if (taken.crashed()) return failed("reading its data failed unexpectedly (" + taken.crash_message() + ")");
    if (!taken.result()) return failed(taken.result().error());
    if (taken.result()->second.empty()) return opened;
    again.bytes = taken.result()->first;
    auto reopened = run_opening(context, std::move(again));
    if (!reopened) return failed(reopened.error().message());
    DocumentState& filled = document_state(*reopened);
    filled.modified = true;
    filled.revision = std::max<std::uint64_t>(filled.revision, 1);
    filled.opened_structure_revision = filled.revision;
    append_notices(filled.xfa_warnings, {taken_values_notice(taken.result()->second)});
    return reopened;
}

// A dynamic XFA form that no earlier layout wrote is laid out from its template on a copy
// of the tree, and the document is opened again from the copy's saved bytes, which then
// differ from the file; when that fails the form opens as it is, with the reason.
std::expected<OpenDocument, EngineError> open_laying_out_xfa(const OpenContext& context, OpenRequest request) {
    OpenRequest again = request;
    auto opened = run_opening(context, std::move(request));
    if (!opened) return opened;
    DocumentState& doc = document_state(*opened);
    if (!doc.editor || doc.summary.xfa_kind == XfaKind::None) return opened;
    if (doc.xfa_layout_summary || !services::needs_xfa_conversion(doc.editor->document))
        return open_taking_xfa_values(context, std::move(again), std::move(*opened));
    auto converted = services::lay_out_dynamic_xfa(doc.editor->document);
    std::string failure;
    if (converted) {
        again.bytes = converted->bytes;
        auto reopened = run_opening(context, std::move(again));
        if (reopened) {
            DocumentState& laid_out = document_state(*reopened);
            laid_out.xfa_layout_summary = std::move(converted->summary);
            laid_out.modified = true;
            laid_out.revision = std::max<std::uint64_t>(laid_out.revision, 1);
            laid_out.opened_structure_revision = laid_out.revision;
            return reopened;
        }
        failure = reopened.error().message();
    } else {
        failure = converted.error();
    }
    append_notices(doc.xfa_warnings, {"This dynamic XFA form could not be laid out: " + failure});
    return opened;
}

// A laid-out XFA form with scripts keeps its scripting form, and runs its "initialize"
// and "docReady" scripts and its calculations on a copy of the tree (JavaScript on).
// When they changed the form, the document opens again from the copy's saved bytes.
std::expected<OpenDocument, EngineError> open_running_form_scripts(const OpenContext& context, OpenRequest again,
                                                                   OpenDocument opened) {
    DocumentState& doc = document_state(opened);
    if (!doc.editor || !doc.xfa_layout_summary) return opened;
    auto loaded = run_guarded([&] { return load_scripting_form(doc.editor->document); });
    if (loaded.crashed() || !loaded.result()) return opened;
    std::shared_ptr<const xfa::XfaForm> form = std::move(loaded.result());
    if (!script_may_run(context)) {
        doc.form_runtime = std::move(form);
        return opened;
    }
    cos::Document copy = doc.editor->document;
    const bool modified_before = copy.is_modified();
    XfaScriptContext scripts;
    scripts.session_setting = doc.summary.page_count();
    auto ran = run_guarded([&] { return run_open_events(copy, *form, scripts); });
    ScriptEffects effects = std::move(scripts.effects);
    std::optional<OpenDocument> reopened;
    std::optional<std::string> changed_notice;
    if (ran.crashed()) {
        effects.messages.push_back("The form's scripts could not run: its scripts failed unexpectedly (" +
                                   ran.crash_message() + ")");
    } else if (!ran.result()) {
        effects.messages.push_back("The form's scripts could not run: " + ran.result().error());
    } else if (copy.is_modified() && !modified_before) {
        auto saved = copy.save(cos::SaveOptions::defaults());
        std::optional<std::string> failure;
        if (!saved) {
            failure = saved.error().message();
        } else {
            again.bytes = base::SharedBytes(std::move(*saved));
            auto read = run_opening(context, std::move(again));
            if (read)
                reopened = std::move(*read);
            else
                failure = read.error().message();
        }
        if (failure) effects.messages.push_back("The form's scripts could not be applied: " + *failure);
        if (reopened && ran.result()->any())
            changed_notice = "This form's scripts changed it on opening (" + describe_script_changes(*ran.result()) +
                             "); saving keeps those changes";
    }
    if (reopened) {
        DocumentState& now = document_state(*reopened);
        append_notices(now.xfa_warnings, doc.xfa_warnings);
        if (changed_notice) append_notices(now.xfa_warnings, {*changed_notice});
        append_notices(now.summary.xfa_warnings, now.xfa_warnings);
        if (doc.xfa_layout_summary && !now.xfa_layout_summary) now.xfa_layout_summary = doc.xfa_layout_summary;
        now.modified = true;
        now.revision = std::max<std::uint64_t>(now.revision, 1);
        now.opened_structure_revision = now.revision;
        opened = std::move(*reopened);
    }
    DocumentState& kept = document_state(opened);
    kept.script_effects.append(std::move(effects));
    if (scripts.stopped) {
        kept.scripts_stopped = true;
        kept.script_effects.errors.push_back(std::string(kXfaScriptsStopped));
    } else {
        kept.form_runtime = std::move(form);
    }
    return opened;
}

// The open read every page, annotation and form object of the tree once, and its
// caches kept what it decoded for that walk (some 13 MB of object streams on a long
// manual); reads after the open decode what they need again.
void forget_open_caches(OpenDocument& opened) {
    if (const auto& editor = document_state(opened).editor) cos::forget_cached_objects(editor->document);
}

}  // namespace

std::expected<OpenDocument, EngineError> prepare_open(const OpenContext& context, OpenRequest request) {
    auto outcome = run_guarded([&]() -> std::expected<OpenDocument, EngineError> {
        OpenRequest again = request;
        auto opened = open_laying_out_xfa(context, std::move(request));
        if (!opened) return opened;
        return open_running_form_scripts(context, std::move(again), std::move(*opened));
    });
    if (!outcome.crashed() && outcome.result()) forget_open_caches(*outcome.result());
    // The parse's scratch memory is all freed by now.
    base::return_freed_memory();
    if (outcome.crashed())
        return std::unexpected(EngineError::unreadable("reading it failed unexpectedly (" + outcome.crash_message() + ")"));
    return std::move(outcome.result());
}

std::expected<DocId, EngineError> Engine::open(OpenRequest request) {
    auto prepared = prepare_open(open_context(), std::move(request));
    if (!prepared) return std::unexpected(prepared.error());
    return add_document(std::move(*prepared));
}

std::expected<DocId, EngineError> Engine::open_revision(DocId id, std::uint64_t n) {
    const OpenDocument* doc = document(id);
    if (!doc) return std::unexpected(EngineError::no_such_document());
    const std::vector<std::uint64_t> ends = doc->revision_ends();
    if (n < 1 || n > ends.size())
        return std::unexpected(EngineError::message_text("the document has " + std::to_string(ends.size()) + " revision(s)"));
    const std::uint64_t end = std::min<std::uint64_t>(doc->bytes().size(), ends[n - 1]);
    base::SharedBytes cut = base::SharedBytes::copy_of(doc->bytes().view().subspan(0, end));
    std::string stem = doc->name();
    while (stem.ends_with(".pdf")) stem.resize(stem.size() - 4);
    OpenRequest request{stem + " (revision " + std::to_string(n) + ").pdf", std::nullopt, std::move(cut),
                        doc->password(), OpenOrigin::Revision};
    return open(std::move(request));
}

std::expected<cos::Document, SourceError> open_page_source(const base::SharedBytes& bytes,
                                                           const std::optional<std::string>& password) {
    auto parsed = run_guarded([&] { return cos::Document::open(bytes, password); });
    if (parsed.crashed()) return std::unexpected(SourceError::other("the file could not be read"));
    auto& result = parsed.result();
    if (!result) {
        switch (result.error().kind) {
            case cos::CosError::Kind::PasswordRequired: return std::unexpected(SourceError{SourceError::Kind::PasswordProtected, {}});
            case cos::CosError::Kind::WrongPassword: return std::unexpected(SourceError{SourceError::Kind::WrongPassword, {}});
            default: return std::unexpected(SourceError::other(result.error().message()));
        }
    }
    if (auto p = result->permissions(); p && !p->can_assemble())
        return std::unexpected(SourceError{SourceError::Kind::CopyingNotAllowed, {}});
    return std::move(*result);
}

std::optional<std::string> page_source_error_text(const base::SharedBytes& bytes,
                                                  const std::optional<std::string>& password) {
    auto source = open_page_source(bytes, password);
    if (source) return std::nullopt;
    return source.error().message();
}

std::pair<bool, std::uint64_t> source_page_count(const base::SharedBytes& bytes,
                                                 const std::optional<std::string>& password) {
    auto counted = run_guarded([&]() -> std::optional<std::uint64_t> {
        auto parsed = cos::Document::open(bytes, password);
        if (!parsed) return std::nullopt;
        auto count = organize::collect_pages(*parsed);
        if (!count) return std::nullopt;
        return *count;
    });
    if (counted.crashed() || !counted.result()) return {false, 0};
    return {true, *counted.result()};
}

std::expected<cos::Document, EngineError> open_insert_source(std::string_view name, base::SharedBytes bytes) {
    auto source = open_page_source(bytes, std::nullopt);
    if (!source) return std::unexpected(EngineError::could_not_use(name, source.error()));
    return std::move(*source);
}

std::expected<std::uint64_t, EngineError> count_source_pages(std::string_view name, base::SharedBytes bytes) {
    auto source = open_insert_source(name, std::move(bytes));
    if (!source) return std::unexpected(source.error());
    auto count = organize::collect_pages(*source);
    if (!count) return std::unexpected(EngineError::could_not_use(name, SourceError::other(count.error().message())));
    return *count;
}

}  // namespace zantorel::engine
