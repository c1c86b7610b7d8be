#include <algorithm>
#include <iterator>
#include <memory>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "changed_copy.hpp"
#include "document_state.hpp"
#include "repaired_reading.hpp"
#include "services.hpp"
#include "tree_reading.hpp"
#include "zantorel/base/kept_objects.hpp"
#include "zantorel/edit/added.hpp"
#include "zantorel/edit/paragraph_rewrite.hpp"
#include "text_util.hpp"
#include "zantorel/base/release_beside.hpp"
#include "zantorel/cos/changes.hpp"
#include "zantorel/cos/save.hpp"
#include "zantorel/cos/update_chain.hpp"
#include "zantorel/engine/document.hpp"
#include "zantorel/fonts/standard_text.hpp"

namespace zantorel::engine {

std::string DocId::debug_text() const { return "DocId(" + std::to_string(value) + ")"; }

void ScriptEffects::append(ScriptEffects other) {
    auto move_into = [](auto& to, auto& from) {
        to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
    };
    move_into(messages, other.messages);
    move_into(console_lines, other.console_lines);
    move_into(requests, other.requests);
    move_into(errors, other.errors);
}

std::size_t render_worker_count(unsigned parallelism) noexcept {
    const unsigned p = parallelism == 0 ? 4U : parallelism;
    return std::clamp(p, 2U, 8U) - 1U;
}

namespace {

// The bytes the workers draw from: `bytes`, or the display copy saved; `drawn_from_copy`
// tells which.
base::SharedBytes saved_display_copy(const std::optional<cos::Document>& copy, base::SharedBytes bytes,
                                     bool& drawn_from_copy) {
    drawn_from_copy = false;
    if (!copy) return bytes;
    auto saved = services::save_document(*copy, cos::SaveOptions{});
    if (!saved) return bytes;
    drawn_from_copy = true;
    return base::SharedBytes(std::move(*saved));
}

// `bytes`, or a copy in which the comments without an appearance got one (made into
// `cache`).
base::SharedBytes display_bytes_of(const cos::Document& tree, annot::AppearanceCache& cache,
                                   const std::vector<CommentEntry>* comments, base::SharedBytes bytes,
                                   bool& drawn_from_copy) {
    return saved_display_copy(services::display_copy(tree, cache, comments), std::move(bytes), drawn_from_copy);
}

// The same for the listed comments, or every page's without a list.
base::SharedBytes display_bytes_of(const cos::Document& tree, annot::AppearanceCache& cache,
                                   const std::optional<std::vector<cos::ObjectId>>& comments, base::SharedBytes bytes,
                                   bool& drawn_from_copy) {
    std::optional<cos::Document> copy = comments ? annot::display_copy(tree, cache, *comments)
                                                 : annot::display_copy(tree, cache);
    return saved_display_copy(copy, std::move(bytes), drawn_from_copy);
}

bool same_list(const auto& a, const auto& b) {
    if (!a || !b) return !a == !b;
    return *a == *b;
}

}  // namespace

base::SharedBytes display_bytes(DocumentState& document, base::SharedBytes bytes) {
    document.draws_display_copy = false;
    if (!document.editor) return bytes;
    // The summary's comments carry the object tree's numbers unless the page reader
    // reads a rewrite of the tree.
    return display_bytes_of(document.editor->document, document.editor->comment_cache,
                            document.reads_rewrite ? nullptr : &document.summary.comments, std::move(bytes),
                            document.draws_display_copy);
}

std::vector<std::uint64_t> filter_page_subset(const std::vector<PageRecord>& pages,
                                              const std::vector<std::uint64_t>& indices, PageParity parity,
                                              PageOrientation orientation) {
    std::vector<std::uint64_t> kept;
    for (std::uint64_t i : indices) {
        if (i >= pages.size()) continue;
        const bool even_number = i % 2 == 1;
        if (parity == PageParity::EvenNumbers && !even_number) continue;
        if (parity == PageParity::OddNumbers && even_number) continue;
        const PageRecord& p = pages[i];
        const bool landscape = p.width > p.height;
        if (orientation == PageOrientation::Landscape && !landscape) continue;
        if (orientation == PageOrientation::Portrait && landscape) continue;
        kept.push_back(i);
    }
    return kept;
}

// ---------------------------------------------------------------------------
// Upkeep

void DocumentState::sync_password() {
    if (!editor) return;
    password = editor->passwords.reader_password;
    render_params.password =
        password ? std::make_shared<const std::string>(*password) : std::shared_ptr<const std::string>();
}

std::unique_ptr<render::RenderPool> new_render_pool(const base::SharedBytes& bytes, const render::RenderConfig& config) {
    // Asked once: the answer reads a system file, and a pool is made again after every edit.
    static const unsigned cores = std::thread::hardware_concurrency();
    return std::make_unique<render::RenderPool>(bytes, render_worker_count(cores), config);
}

void DocumentState::restart_workers() { render = new_render_pool(render_bytes, render_params); }

bool same_render_config(const render::RenderConfig& a, const render::RenderConfig& b) {
    return same_list(a.password, b.password) && same_list(a.layers, b.layers) && a.reading == b.reading &&
           a.comments_hidden == b.comments_hidden && a.strict_scale == b.strict_scale;
}

void DocumentState::update_drawing_options() {
    if (render) render->set_drawing_options(render_params.drawing_options());
}

void DocumentState::show_layers_to_editor() {
    if (!editor) return;
    std::optional<std::vector<cos::ObjectId>> off;
    if (!summary.layers.empty()) {
        off.emplace();
        for (const LayerRecord& layer : summary.layers)
            if (!layer.visible) off->push_back(layer.id);
    }
    if (editor->document.layers_off_in_view() == off) return;
    editor->document.set_layers_off_in_view(std::move(off));
    // The paragraphs read at this revision were read with the layers as they were.
    std::lock_guard lock(paragraph_cache->mutex);
    paragraph_cache->paragraphs.reset();
}

void DocumentState::park_rendering() {
    if (!editor) return;
    render.reset();
    bytes = editor->document.file_bytes();
    render_bytes = bytes;
}

namespace {

bool has_changes(const cos::Document& document) {
    return document.is_modified() || document.needs_full_rewrite();
}

std::expected<base::SharedBytes, EngineError> current_bytes(const cos::Document& document) {
    if (!has_changes(document)) return document.file_bytes();
    auto saved = services::save_document(document, cos::SaveOptions{});
    if (!saved) return std::unexpected(EngineError::write_failed(saved.error().message()));
    return base::SharedBytes(std::move(*saved));
}

// The current bytes after a change of field values, written on `earlier`, the bytes of
// the state before: only what the change changed is written when they are.
std::expected<base::SharedBytes, EngineError> bytes_after_values(const cos::Document& document,
                                                                 const base::SharedBytes& earlier) {
    if (!has_changes(document)) return document.file_bytes();
    auto saved = cos::save_on(document, earlier);
    if (!saved) return std::unexpected(EngineError::write_failed(saved.error().message()));
    return std::move(*saved);
}

std::optional<std::string> read_info_entry(const cos::Document& document, std::string_view key) {
    auto text = services::info_text(document, key);
    if (!text) return std::nullopt;
    // NULs and white space are trimmed together, so a value made only of both is absent.
    std::string t = *text;
    for (;;) {
        const std::size_t size = t.size();
        while (!t.empty() && t.front() == '\0') t.erase(t.begin());
        while (!t.empty() && t.back() == '\0') t.pop_back();
        t = std::string(trim_white_space(t));
        if (t.size() == size) break;
    }
    if (t.empty()) return std::nullopt;
    return t;
}

}  // namespace

InfoEntries read_info_entries(const cos::Document& document) {
    return InfoEntries{read_info_entry(document, "Title"),    read_info_entry(document, "Author"),
                       read_info_entry(document, "Subject"),  read_info_entry(document, "Keywords"),
                       read_info_entry(document, "Creator"),  read_info_entry(document, "Producer")};
}

namespace {

void revalidate(DocumentState& doc, const base::SharedBytes& bytes) {
    if (doc.signature_reports->empty() || !doc.editor) return;
    doc.signature_reports = std::make_shared<const std::vector<SignatureReport>>(services::validate_signatures(
        doc.editor->document, bytes, doc.trusted_certificates, *doc.validation_cache, doc.password));
}

}  // namespace

void append_notices(std::vector<std::string>& list, const std::vector<std::string>& more) {
    for (const std::string& text : more) {
        if (list.size() >= 50) return;
        if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(text);
    }
}

render::LayerList layer_states(const std::vector<LayerRecord>& layers) {
    auto list = std::make_shared<std::vector<render::LayerVisibility>>();
    for (const LayerRecord& l : layers)
        list->push_back(render::LayerVisibility{l.id, l.visible});
    return list;
}

TreeReadingInputs tree_reading_inputs(const DocumentState& document, std::optional<PageLayout> layout) {
    return TreeReadingInputs{document.editor ? document.editor->document : cos::Document::create(),
                             document.password,
                             document.reads_rewrite,
                             document.xfa_layout_summary.has_value(),
                             document.trusted_certificates,
                             document.reads_rewrite ? std::nullopt : std::move(layout),
                             document.validation_cache};
}

std::expected<TreeReading, EngineError> read_tree(TreeReadingInputs inputs) {
    const cos::Document& tree = inputs.tree;
    TreeReading reading;
    if (inputs.reads_xfa_layout) reading.xfa_layout_summary = services::read_xfa_layout_summary(tree);
    auto fresh = current_bytes(tree);
    if (!fresh) return std::unexpected(fresh.error());
    auto for_reader = reader_bytes(tree, inputs.reads_rewrite, *fresh);
    if (!for_reader) return std::unexpected(for_reader.error());
    std::expected<PageLayout, render::RenderError> layout =
        inputs.layout ? std::move(*inputs.layout) : services::load_page_layout(*for_reader, inputs.password);
    if (!layout) return std::unexpected(EngineError::reopen_failed(layout.error().message()));
    show_tree_info(*layout, tree);
    layout->links = services::join_link_lists(layout->links, tree);
    reading.layout = std::move(*layout);
    reading.form_fields = services::read_form_fields(tree);
    reading.added_items = services::collect_added_items(tree);
    reading.signature_reports = services::validate_signatures(tree, *fresh, inputs.trusted_certificates,
                                                              *inputs.validation_cache, inputs.password);
    // The summary's comments carry the object tree's numbers unless the page reader
    // reads a rewrite of the tree.
    reading.render_bytes = display_bytes_of(tree, reading.comment_cache,
                                            inputs.reads_rewrite ? nullptr : &reading.layout.comments, *for_reader,
                                            reading.draws_display_copy);
    reading.bytes = std::move(*fresh);
    return reading;
}

namespace {

// The lists a reading replaces, kept together to be freed in one go.
struct ShownBefore {
    PageLayout summary;
    std::shared_ptr<const std::vector<FormField>> form_fields;
    PageAdditions added_items;
    std::shared_ptr<const std::vector<SignatureReport>> signature_reports;
    annot::AppearanceCache comment_cache;
};

}  // namespace

void take_tree_reading(DocumentState& doc, TreeReading reading) {
    doc.redrawn_pages.reset();
    doc.park_rendering();
    if (reading.xfa_layout_summary) doc.xfa_layout_summary = std::move(reading.xfa_layout_summary);
    PageLayout& layout = reading.layout;
    for (LayerRecord& layer : layout.layers)
        for (const LayerRecord& old : doc.summary.layers)
            if (old.id == layer.id) {
                layer.visible = old.visible;
                break;
            }
    append_notices(layout.xfa_warnings, doc.xfa_warnings);
    // What the document showed before is freed beside the frame: the page lists, the
    // form and the comment appearances of a large document take milliseconds to free.
    ShownBefore before{std::exchange(doc.summary, std::move(layout)), std::move(doc.form_fields),
                       std::move(doc.added_items), std::move(doc.signature_reports),
                       std::move(doc.editor->comment_cache)};
    doc.layout_stale = false;
    doc.render_params.layers = layer_states(doc.summary.layers);
    doc.show_layers_to_editor();
    doc.form_fields = std::make_shared<const std::vector<FormField>>(std::move(reading.form_fields));
    doc.added_items = std::move(reading.added_items);
    doc.signature_reports = std::make_shared<const std::vector<SignatureReport>>(std::move(reading.signature_reports));
    doc.editor->comment_cache = std::move(reading.comment_cache);
    doc.render_bytes = std::move(reading.render_bytes);
    doc.draws_display_copy = reading.draws_display_copy;
    doc.bytes = std::move(reading.bytes);
    doc.restart_workers();
    base::release_beside(std::move(before));
}

void replace_editor_tree(Editor& editor, cos::Document tree, EditorHistory history) {
    struct Replaced {
        cos::Document tree;
        std::vector<UndoEntry> undo;
        std::vector<UndoEntry> redo;
    } replaced{std::exchange(editor.document, std::move(tree)), {}, {}};
    if (history == EditorHistory::Cleared) {
        replaced.undo = std::exchange(editor.undo, {});
        replaced.redo = std::exchange(editor.redo, {});
    }
    base::release_beside(std::move(replaced));
}

std::expected<void, EngineError> DocumentState::refresh(std::optional<PageLayout> read) {
    redrawn_pages.reset();
    if (editor) editor->comment_cache.clear();
    park_rendering();
    if (!editor) return {};
    auto reading = read_tree(tree_reading_inputs(*this, std::move(read)));
    if (!reading) return std::unexpected(reading.error());
    take_tree_reading(*this, std::move(*reading));
    return {};
}

std::expected<void, EngineError> DocumentState::refresh_after_update(const base::SharedBytes& saved) {
    // What the pages show is unchanged, so the workers keep drawing from the bytes
    // they have; the object numbers the lists name are the same in the update.
    if (!editor || reads_rewrite) return refresh();
    redrawn_pages = PageList{};
    summary.file_size = saved.size();
    revalidate(*this, saved);
    bytes = saved;
    return {};
}

namespace {

// How a refresh comes by the form's fields: reading the whole form, reading the
// values of the reading it has, or taking the reading the edit left.
enum class FieldsReading { Whole, ValuesOnly, Given };

using FieldsRef = std::shared_ptr<const std::vector<FormField>>;

FieldsRef fields_after(const cos::Document& tree, const FieldsRef& held, FieldsReading how, FieldsRef given) {
    if (how == FieldsReading::Given && given) return given;
    if (how == FieldsReading::Whole || !held)
        return std::make_shared<const std::vector<FormField>>(services::read_form_fields(tree));
    std::vector<FormField> fields = *held;
    forms::reread_field_values(tree, fields);
    return std::make_shared<const std::vector<FormField>>(std::move(fields));
}

FieldsRef fields_after_change(const DocumentState& doc, FieldsReading how, FieldsRef given) {
    return fields_after(doc.editor->document, doc.form_fields, how, std::move(given));
}

// Which field each entry of the summary's field values takes its value from: the
// first field of the entry's name. Made once for the names of a form and its entries,
// which a change of values leaves as they are, and kept for the next change.
class EntrySources {
public:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    EntrySources(const std::vector<FieldValueEntry>& entries, const std::vector<FormField>& fields) {
        std::unordered_map<std::string_view, std::size_t> by_name;
        by_name.reserve(fields.size());
        for (std::size_t i = 0; i < fields.size(); ++i) by_name.try_emplace(fields[i].name, i);
        field_names_.reserve(fields.size());
        for (const FormField& field : fields) field_names_.push_back(field.name);
        entry_names_.reserve(entries.size());
        sources_.reserve(entries.size());
        for (const FieldValueEntry& entry : entries) {
            entry_names_.push_back(entry.name);
            const auto found = by_name.find(entry.name);
            sources_.push_back(found == by_name.end() ? kNone : found->second);
        }
    }

    bool fits(const std::vector<FieldValueEntry>& entries, const std::vector<FormField>& fields) const {
        return entries.size() == entry_names_.size() && fields.size() == field_names_.size() &&
               std::ranges::equal(entries, entry_names_, {}, &FieldValueEntry::name) &&
               std::ranges::equal(fields, field_names_, {}, &FormField::name);
    }

    std::size_t source(std::size_t entry) const { return sources_[entry]; }

private:
    std::vector<std::string> field_names_;
    std::vector<std::string> entry_names_;
    std::vector<std::size_t> sources_;
};

// The sources of the form last updated; a caller takes them out while it uses them.
base::KeptObjects<EntrySources>& kept_entry_sources() {
    static auto* kept = new base::KeptObjects<EntrySources>;  // lives as long as the program
    return *kept;
}

// An entry's value from its field: the state of a check box or radio group (Off
// without one), else the values joined with ", ", none without values. An entry that
// already reads so is left alone.
void take_value(FieldValueEntry& entry, const FormField& field) {
    const auto set = [&](std::string_view value) {
        if (!entry.value || *entry.value != value) entry.value = std::string(value);
    };
    if (field.kind == FieldKind::CheckBox || field.kind == FieldKind::Radio) {
        set(field.value.empty() ? std::string_view("Off") : std::string_view(field.value.front()));
    } else if (field.value.empty()) {
        entry.value.reset();
    } else if (field.value.size() == 1) {
        set(field.value.front());
    } else {
        std::string joined;
        for (std::size_t i = 0; i < field.value.size(); ++i) joined += (i ? ", " : "") + field.value[i];
        set(joined);
    }
}

// The summary's field values after a change of values: each entry takes the value of
// the first field of its name.
void update_field_values(std::vector<FieldValueEntry>& entries, const std::vector<FormField>& fields) {
    std::unique_ptr<EntrySources> sources =
        kept_entry_sources().take_if([&](const EntrySources& kept) { return kept.fits(entries, fields); });
    if (!sources) sources = std::make_unique<EntrySources>(entries, fields);
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (const std::size_t source = sources->source(i); source != EntrySources::kNone)
            take_value(entries[i], fields[source]);
    kept_entry_sources().give_back(std::move(sources));
}

std::expected<void, EngineError> refresh_changed(DocumentState& d, ChangeKind kind, FieldsReading how,
                                                 FieldsRef given = nullptr) {
    const bool would_encrypt = d.editor ? d.editor->document.save_security_handler() != nullptr : d.summary.encrypted;
    if (kind == ChangeKind::Anything || d.summary.encrypted != would_encrypt) return d.refresh();
    if (kind == ChangeKind::PageContent) return d.refresh_content(nullptr);
    if (kind == ChangeKind::PageGeometry) return d.refresh();  // without the pages it can't be bounded
    if (kind == ChangeKind::Info) d.redrawn_pages = PageList{};
    else d.redrawn_pages.reset();
    const bool drawn_differently = kind == ChangeKind::Comments || kind == ChangeKind::FieldValues;
    const base::SharedBytes earlier = d.bytes;  // parking the workers sets the source bytes
    if (drawn_differently) d.park_rendering();
    if (!d.editor) return {};
    if (drawn_differently) d.editor->comment_cache.clear();
    // Signatures are checked against the bytes as a save writes them.
    const bool on_earlier = kind == ChangeKind::FieldValues && d.signature_reports->empty();
    auto fresh = on_earlier ? bytes_after_values(d.editor->document, earlier) : current_bytes(d.editor->document);
    if (!fresh) return std::unexpected(fresh.error());
    const cos::Document& doc = d.editor->document;
    if (kind == ChangeKind::Info) {
        d.summary.info = read_info_entries(doc);
        d.summary.file_size = fresh->size();
        revalidate(d, *fresh);
        d.bytes = *fresh;
        return {};
    }
    auto reading = reader_bytes(d, *fresh);
    if (!reading) return std::unexpected(reading.error());
    FieldsRef fields = fields_after_change(d, how, std::move(given));
    if (kind == ChangeKind::Comments) {
        d.summary.comments = services::list_comments(doc);
        d.summary.redaction_marks = count_redaction_marks(d.summary.comments);
        // Deleting or adding comments moves the links that follow them in Annots.
        d.summary.links = services::join_link_lists(d.summary.links, doc);
    } else {
        update_field_values(d.summary.field_values, *fields);
    }
    d.summary.file_size = fresh->size();
    d.form_fields = std::move(fields);
    revalidate(d, *fresh);
    d.render_bytes = display_bytes(d, *reading);
    d.restart_workers();
    d.bytes = *fresh;
    return {};
}

}  // namespace

std::expected<void, EngineError> DocumentState::refresh_after_change(ChangeKind kind) {
    return refresh_changed(*this, kind, FieldsReading::Whole);
}

FillReadingInputs fill_reading_inputs(const DocumentState& doc, cos::Document tree, bool values_only) {
    return FillReadingInputs{std::move(tree),
                             doc.form_fields,
                             values_only,
                             nullptr,
                             doc.reads_rewrite,
                             doc.summary.encrypted,
                             doc.summary.field_values,
                             doc.reads_rewrite ? std::vector<CommentEntry>{} : doc.summary.comments,
                             !doc.signature_reports->empty(),
                             doc.trusted_certificates,
                             doc.validation_cache,
                             doc.password,
                             doc.bytes};
}

std::expected<std::optional<FillReading>, EngineError> read_after_fill(FillReadingInputs inputs) {
    const cos::Document& tree = inputs.tree;
    if (inputs.encrypted != (tree.save_security_handler() != nullptr)) return std::nullopt;
    auto fresh = inputs.has_signatures ? current_bytes(tree) : bytes_after_values(tree, inputs.earlier_bytes);
    if (!fresh) return std::unexpected(fresh.error());
    auto for_reader = reader_bytes(tree, inputs.reads_rewrite, *fresh);
    if (!for_reader) return std::unexpected(for_reader.error());
    FillReading reading;
    const FieldsReading how = inputs.given_fields ? FieldsReading::Given
                              : inputs.values_only ? FieldsReading::ValuesOnly
                                                   : FieldsReading::Whole;
    reading.form_fields = fields_after(tree, inputs.held_fields, how, std::move(inputs.given_fields));
    reading.field_values = std::move(inputs.field_values);
    update_field_values(reading.field_values, *reading.form_fields);
    if (inputs.has_signatures)
        reading.signature_reports = services::validate_signatures(tree, *fresh, inputs.trusted_certificates,
                                                                  *inputs.validation_cache, inputs.password);
    reading.render_bytes = display_bytes_of(tree, reading.comment_cache, inputs.reads_rewrite ? nullptr : &inputs.comments,
                                            *for_reader, reading.draws_display_copy);
    reading.bytes = std::move(*fresh);
    return reading;
}

void take_fill_reading(DocumentState& doc, FillReading reading) {
    doc.redrawn_pages.reset();
    doc.park_rendering();
    doc.summary.field_values = std::move(reading.field_values);
    doc.summary.file_size = reading.bytes.size();
    doc.form_fields = std::move(reading.form_fields);
    if (reading.signature_reports)
        doc.signature_reports =
            std::make_shared<const std::vector<SignatureReport>>(std::move(*reading.signature_reports));
    doc.editor->comment_cache = std::move(reading.comment_cache);
    doc.render_bytes = std::move(reading.render_bytes);
    doc.draws_display_copy = reading.draws_display_copy;
    doc.bytes = std::move(reading.bytes);
    doc.restart_workers();
}

std::expected<void, EngineError> refresh_after_fill(DocumentState& document, FieldsRef fields) {
    const FieldsReading how = fields ? FieldsReading::Given : FieldsReading::ValuesOnly;
    return refresh_changed(document, ChangeKind::FieldValues, how, std::move(fields));
}

namespace {

// The entries of a field or widget that filling it in writes; what the form's reading
// takes from them (values, states, on-states) is read again with the values.
bool is_value_entry(std::string_view key) {
    return key == "V" || key == "DV" || key == "RV" || key == "AS" || key == "AP" || key == "I" ||
           key == fonts::kUndrawnKey;
}

// Whether every entry other than the value entries is the same in both dictionaries.
bool same_apart_from_values(const cos::Dictionary& a, const cos::Dictionary& b) {
    const auto covered = [](const cos::Dictionary& one, const cos::Dictionary& other) {
        for (const auto& [key, value] : one.iter()) {
            if (is_value_entry(key)) continue;
            const cos::Object* there = other.get(key);
            if (!there || !(*there == value)) return false;
        }
        return true;
    };
    return covered(a, b) && covered(b, a);
}

// Whether the object under `number` differs between the two states only in value
// entries of a dictionary (a stream never counts).
bool changed_only_in_values(const cos::Document& left, const cos::Document& now, std::uint32_t number) {
    const cos::ObjectRef before = left.get_object(number);
    const cos::ObjectRef after = now.get_object(number);
    const cos::Dictionary* a = before->as_dictionary();
    const cos::Dictionary* b = after->as_dictionary();
    return a && b && !before->as_stream() && !after->as_stream() && left.generation(number) == now.generation(number) &&
           same_apart_from_values(*a, *b);
}

// The reading of `now` made from `fields`, the reading of `left`, when the two states
// differ only in the value entries of fields and widgets (and in objects only one of
// them has, such as the appearance streams a fill added): those fields' values are read
// again. None when anything else differs; then the form is read whole.
FieldsRef fields_across_step(const cos::Document& left, const cos::Document& now, const std::vector<FormField>& fields) {
    const std::optional<cos::ObjectChanges> changes = cos::changes_since(cos::change_mark(left), now);
    if (!changes) return nullptr;
    const std::uint64_t shared_numbers = std::min(left.next_object_number(), now.next_object_number());
    std::unordered_set<std::uint32_t> form_objects;
    for (const FormField& field : fields) {
        form_objects.insert(field.id.number);
        for (const forms::FieldWidget& widget : field.widgets) form_objects.insert(widget.id.number);
    }
    for (const std::uint32_t number : changes->earlier) {
        if (number >= shared_numbers) continue;
        if (!form_objects.contains(number) || !changed_only_in_values(left, now, number)) return nullptr;
    }
    std::vector<FormField> updated = fields;
    const cos::ChangeMark mark{left.identity_token(), left.overlay(), shared_numbers};
    forms::reread_changed_field_values(now, mark, updated);
    return std::make_shared<const std::vector<FormField>>(std::move(updated));
}

}  // namespace

std::expected<void, EngineError> refresh_after_value_step(DocumentState& document, const cos::Document& left) {
    if (!document.editor || !document.form_fields) return document.refresh_after_change(ChangeKind::FieldValues);
    FieldsRef fields = fields_across_step(left, document.editor->document, *document.form_fields);
    if (!fields) return document.refresh_after_change(ChangeKind::FieldValues);
    return refresh_changed(document, ChangeKind::FieldValues, FieldsReading::Given, std::move(fields));
}

ContentReadingInputs content_reading_inputs(DocumentState& document) {
    ContentReadingInputs inputs{document.password,
                                document.summary.page_count(),
                                document.reads_rewrite,
                                document.xfa_layout_summary.has_value(),
                                !document.signature_reports->empty(),
                                document.trusted_certificates,
                                document.validation_cache,
                                std::nullopt,
                                {},
                                document.render_params};
    // The summary's comments carry the object tree's numbers unless the page reader
    // reads a rewrite of the tree.
    if (!document.reads_rewrite) {
        std::vector<cos::ObjectId>& ids = inputs.comments.emplace();
        ids.reserve(document.summary.comments.size());
        for (const CommentEntry& c : document.summary.comments)
            if (c.id) ids.push_back(*c.id);
    }
    if (document.editor) inputs.comment_cache = std::exchange(document.editor->comment_cache, {});
    return inputs;
}

std::expected<ContentReading, EngineError> read_changed_content(const cos::Document& tree, const Edit* edit,
                                                                ContentReadingInputs inputs) {
    ContentReading reading;
    if (inputs.reads_xfa_layout) reading.xfa_layout_summary = services::read_xfa_layout_summary(tree);
    auto fresh = current_bytes(tree);
    if (!fresh) return std::unexpected(fresh.error());
    auto for_reader = reader_bytes(tree, inputs.reads_rewrite, *fresh);
    if (!for_reader) return std::unexpected(for_reader.error());
    if (auto check = services::check_page_count(*for_reader, inputs.password, inputs.page_count); !check)
        return std::unexpected(EngineError::reopen_failed(check.error().message()));
    const AddedItemsPart part = edit ? edit->traits().added_items : AddedItemsPart::Neither;
    reading.items = !edit || part == AddedItemsPart::Items;
    reading.decorations = !edit || part == AddedItemsPart::Decorations;
    if (reading.items || reading.decorations) reading.added = services::collect_added_items(tree);
    if (inputs.has_signatures)
        reading.signature_reports = services::validate_signatures(tree, *fresh, inputs.trusted_certificates,
                                                                  *inputs.validation_cache, inputs.password);
    reading.comment_cache = std::move(inputs.comment_cache);
    reading.render_bytes = display_bytes_of(tree, reading.comment_cache, inputs.comments, std::move(*for_reader),
                                            reading.draws_display_copy);
    reading.render_params = std::move(inputs.render_params);
    reading.render = new_render_pool(reading.render_bytes, reading.render_params);
    reading.bytes = std::move(*fresh);
    return reading;
}

void take_content_reading(DocumentState& doc, ContentReading reading) {
    doc.redrawn_pages.reset();
    doc.park_rendering();
    if (doc.xfa_layout_summary && reading.xfa_layout_summary) doc.xfa_layout_summary = std::move(reading.xfa_layout_summary);
    if (reading.items) doc.added_items.items = std::move(reading.added.items);
    if (reading.decorations) doc.added_items.decorations = std::move(reading.added.decorations);
    doc.summary.file_size = reading.bytes.size();
    if (reading.signature_reports && !doc.signature_reports->empty())
        doc.signature_reports =
            std::make_shared<const std::vector<SignatureReport>>(std::move(*reading.signature_reports));
    doc.editor->comment_cache = std::move(reading.comment_cache);
    doc.render_bytes = std::move(reading.render_bytes);
    doc.draws_display_copy = reading.draws_display_copy;
    // The workers the reading started draw what the document's own would, unless its
    // drawing options changed meanwhile.
    if (reading.render && same_render_config(reading.render_params, doc.render_params))
        doc.render = std::move(reading.render);
    else
        doc.restart_workers();
    doc.bytes = std::move(reading.bytes);
    doc.layout_stale = true;
}

std::expected<void, EngineError> DocumentState::refresh_content(const Edit* edit) {
    redrawn_pages.reset();
    park_rendering();
    if (!editor) return {};
    auto reading = read_changed_content(editor->document, edit, content_reading_inputs(*this));
    if (!reading) return std::unexpected(reading.error());
    take_content_reading(*this, std::move(*reading));
    return {};
}

std::expected<PageReading, EngineError> read_changed_pages(const cos::Document& tree,
                                                          const std::optional<std::string>& password,
                                                          std::uint64_t page_count, PageList pages) {
    auto fresh = current_bytes(tree);
    if (!fresh) return std::unexpected(fresh.error());
    auto records = services::read_page_records(tree, *fresh, password, page_count, pages);
    if (!records) return std::unexpected(EngineError::reopen_failed(records.error().message()));
    return PageReading{std::move(*fresh), std::move(pages), std::move(*records)};
}

namespace {

// Whether records of the listed pages read from the current tree can replace theirs:
// not for documents read through a rewrite or whose security changes.
bool takes_page_records(const DocumentState& doc, const PageList& pages) {
    const bool would_encrypt = doc.editor ? doc.editor->document.save_security_handler() != nullptr : doc.summary.encrypted;
    return doc.editor && !doc.reads_rewrite && doc.summary.encrypted == would_encrypt && !pages.empty() &&
           pages.back() < doc.summary.page_count();
}

// Whether only the listed pages need reading again after a change of their geometry.
// Documents read through a rewrite, a layout already out of date, or a change of
// security are read in full. A page object met twice in the page tree never gets
// here: page edits refuse a tree whose pages are not the pages shown.
bool reads_only_pages(const DocumentState& doc, const PageList& pages) {
    return !doc.layout_stale && takes_page_records(doc, pages);
}

void take_pages(DocumentState& doc, PageReading reading) {
    doc.park_rendering();
    for (std::size_t k = 0; k < reading.pages.size(); ++k) doc.summary.pages[reading.pages[k]] = reading.records[k];
    doc.summary.file_size = reading.bytes.size();
    revalidate(doc, reading.bytes);
    // The comments are as they were: when none needed an appearance made for the
    // display, none needs one now.
    doc.render_bytes = doc.draws_display_copy ? display_bytes(doc, reading.bytes) : reading.bytes;
    doc.bytes = std::move(reading.bytes);
    doc.restart_workers();
    doc.redrawn_pages = std::move(reading.pages);
}

}  // namespace

bool take_page_reading(DocumentState& doc, PageReading reading) {
    // A layout left out of date by an earlier change of page content stays so; the
    // pages read here are current either way.
    if (!takes_page_records(doc, reading.pages) || reading.records.size() != reading.pages.size()) return false;
    take_pages(doc, std::move(reading));
    return true;
}

std::expected<void, EngineError> DocumentState::refresh_pages(const PageList& pages) {
    if (!reads_only_pages(*this, pages)) return refresh();
    park_rendering();
    auto reading = read_changed_pages(editor->document, password, summary.page_count(), pages);
    if (!reading) return std::unexpected(reading.error());
    take_pages(*this, std::move(*reading));
    return {};
}

// ---------------------------------------------------------------------------
// Permission tests

bool DocumentState::has_restrictions() const {
    if (!editor) return false;
    auto p = editor->document.permissions();
    if (!p) return false;
    return !p->owner && (static_cast<std::uint32_t>(p->p) & 0xF3CU) != 0xF3CU;
}

bool DocumentState::has_full_access() const {
    if (!editor) return false;
    auto p = editor->document.permissions();
    if (!p) return true;
    return p->owner || (static_cast<std::uint32_t>(p->p) & 0xF3CU) == 0xF3CU;
}

namespace {

// A permission test of the document's security handler; documents without one
// allow everything, and `without_editor` answers for documents that cannot be edited.
bool allows(const std::optional<Editor>& editor, bool (crypt::Permissions::*test)() const, bool without_editor) {
    if (!editor) return without_editor;
    auto p = editor->document.permissions();
    return !p || ((*p).*test)();
}

}  // namespace

bool DocumentState::can_modify() const { return allows(editor, &crypt::Permissions::can_modify, false); }
bool DocumentState::can_annotate() const { return allows(editor, &crypt::Permissions::can_annotate, false); }
bool DocumentState::can_fill_forms() const { return allows(editor, &crypt::Permissions::can_fill_forms, false); }
bool DocumentState::can_assemble() const { return allows(editor, &crypt::Permissions::can_assemble, false); }
bool DocumentState::can_copy() const { return allows(editor, &crypt::Permissions::can_copy, true); }

// ---------------------------------------------------------------------------
// State reads

bool DocumentState::is_signed() const {
    return std::any_of(signature_reports->begin(), signature_reports->end(),
                       [](const SignatureReport& r) { return r.has_signature; });
}

std::optional<std::string_view> DocumentState::last_undo_label() const {
    if (!editor || editor->undo.empty()) return std::nullopt;
    return std::string_view(editor->undo.back().label.text);
}

std::uint64_t count_redaction_marks(const std::vector<CommentEntry>& comments) noexcept {
    std::uint64_t n = 0;
    for (const CommentEntry& c : comments) {
        const bool has_rect = c.rect[0] != c.rect[2] || c.rect[1] != c.rect[3];
        if (c.subtype == "Redact" && c.id && (!c.quad_points.empty() || has_rect)) n = checked_increment(n);
    }
    return n;
}

std::uint64_t DocumentState::redaction_mark_count() const { return summary.redaction_marks; }

std::optional<annot::Comment> DocumentState::comment(std::uint64_t page, std::uint64_t position) const {
    if (!editor) return std::nullopt;
    return annot::read_comment(editor->document, page, position);
}

std::optional<std::string> DocumentState::info_text(std::string_view key) const {
    if (!editor) return std::nullopt;
    return services::info_text(editor->document, key);
}

std::vector<std::string> DocumentState::warnings() const {
    if (!editor) return {};
    return editor->document.warnings();
}

std::vector<std::uint64_t> DocumentState::revision_ends() const {
    if (!editor) return {};
    return editor->document.revision_ends();
}

std::string DocumentState::display_title() const {
    if (editor && services::display_doc_title(editor->document)) {
        if (auto title = services::info_text(editor->document, "Title")) {
            const std::string trimmed(trim_white_space(*title));
            if (!trimmed.empty()) {
                const std::string lower = ascii_lower(trimmed);
                const bool one_word = !contains_white_space(trimmed);
                const bool scheme = lower.starts_with("about:") || lower.starts_with("blob:") || lower.starts_with("data:");
                if (!(one_word && scheme) && lower != "untitled") return trimmed;
            }
        }
    }
    return name;
}

std::optional<SecuritySummary> DocumentState::security_summary() const {
    if (!editor) return std::nullopt;
    auto handler = editor->document.save_security_handler();
    if (!handler) return std::nullopt;
    const crypt::EncryptParams& params = handler->params();
    SecuritySummary s;
    if (params.v >= 1 && params.v <= 3) {
        s.method = params.length < 41 ? "RC4, 40-bit" : "RC4, 128-bit";
    } else {
        s.method = "Attachments only";
        for (const crypt::CryptFilterEntry& f : params.crypt_filters) {
            if (f.name != params.stm_f) continue;
            switch (f.method) {
                case crypt::CryptMethod::V2: s.method = "RC4, 128-bit"; break;
                case crypt::CryptMethod::AESV2: s.method = "AES, 128-bit"; break;
                case crypt::CryptMethod::AESV3: s.method = "AES, 256-bit"; break;
                case crypt::CryptMethod::None: break;
            }
            break;
        }
    }
    s.permissions = static_cast<std::uint32_t>(handler->permissions().p);
    s.changed = editor->document.security_changed();
    s.owner = !handler->is_user_access() && !s.changed;
    s.unrestricted = s.owner;
    return s;
}

InitialView DocumentState::initial_view() const {
    if (!editor) return {};
    return services::read_initial_view(editor->document).value_or(InitialView{});
}

std::expected<Edit, std::string> DocumentState::accessibility_fix(std::string_view rule,
                                                                 std::optional<std::string_view> text) const {
    std::optional<std::string> typed;
    if (text) {
        const std::string_view trimmed = trim_white_space(*text);
        if (!trimmed.empty()) typed = std::string(trimmed);
    }
    // The fixes that rewrite the initial view start from the document's own, so they
    // are offered only when it can be read.
    auto current_view = [&]() -> std::optional<InitialView> {
        if (!editor) return InitialView{};
        return services::read_initial_view(editor->document);
    };
    if (rule == "Primary language") {
        if (!typed) return std::unexpected(std::string("give the document language (for example en-US)"));
        auto view = current_view();
        if (!view) return std::unexpected(not_available_text("reading the initial view"));
        view->lang = *typed;
        return Edit(edits::SetInitialView{std::move(*view)});
    }
    if (rule == "Title") {
        auto view = current_view();
        if (!view) return std::unexpected(not_available_text("reading the initial view"));
        std::string title;
        if (typed) {
            title = *typed;
        } else if (auto info = this->info_text("Title"); info && !trim_white_space(*info).empty()) {
            title = std::string(trim_white_space(*info));
        } else {
            title = name;
            while (title.ends_with(".pdf")) title.resize(title.size() - 4);
            while (title.ends_with(".PDF")) title.resize(title.size() - 4);
        }
        view->display_doc_title = true;
        return Edit(edits::Batch{"Set document title",
                                 {edits::SetDocumentInfo{"Title", std::move(title)}, edits::SetInitialView{std::move(*view)}}});
    }
    if (rule == "Tab order") {
        PageList pages;
        for (std::uint64_t i = 0; i < summary.page_count(); ++i) pages.push_back(i);
        return Edit(edits::SetPageTabOrder{std::move(pages), forms::TabOrder::Structure});
    }
    return std::unexpected("\"" + std::string(rule) + "\" has no automatic fix");
}

RenderSnapshot DocumentState::render_snapshot() const { return RenderSnapshot{summary.pages, render_bytes, render_params}; }

std::vector<edit::TextRun> DocumentState::page_text_runs(std::uint64_t page) const {
    if (!editor) return {};
    auto guarded = run_guarded([&] { return edit::read_text_runs(editor->document, page); });
    if (guarded.crashed() || !guarded.result()) return {};
    return std::move(*guarded.result());
}

std::expected<std::vector<edit::ListedObject>, std::string> DocumentState::page_objects(std::uint64_t page) const {
    if (!editor) return std::unexpected(std::string("the document can't be read"));
    auto guarded = run_guarded([&] { return edit::list_page_objects(editor->document, page); });
    if (guarded.crashed()) return std::unexpected(guarded.crash_message());
    auto listed = std::move(guarded.result());
    if (!listed) return std::unexpected(listed.error().message());
    return std::move(*listed);
}

std::vector<edit::ImagePlacement> DocumentState::page_images(std::uint64_t page) const {
    if (!editor) return {};
    auto guarded = run_guarded([&] { return edit::list_page_images(editor->document, page); });
    if (guarded.crashed() || !guarded.result()) return {};
    return std::move(*guarded.result());
}

std::expected<RenderSnapshot, std::string> DocumentState::preview_paragraph_edit(std::uint64_t page,
                                                                                std::uint64_t paragraph,
                                                                                std::optional<std::string_view> text,
                                                                                const ParagraphStyle& style) const {
    if (!editor) return std::unexpected(std::string("the document can't be read"));
    return changed_copy_snapshot(editor->document, summary.pages, render_params,
                                 [&](cos::Document& copy) -> edit::EditResult<void> {
                                     auto rewritten = edit::rewrite_paragraph(copy, page, paragraph, text, style);
                                     if (!rewritten) return std::unexpected(rewritten.error());
                                     return {};
                                 });
}

std::expected<RenderSnapshot, std::string> DocumentState::preview_added_item(std::uint64_t page, std::uint64_t item) const {
    if (!editor) return std::unexpected(std::string("the document can't be read"));
    // The page drawn without the item, while the interface draws the item itself.
    return changed_copy_snapshot(editor->document, summary.pages, render_params,
                                 [&](cos::Document& copy) { return edit::delete_added_item(copy, page, item); });
}

}  // namespace zantorel::engine
