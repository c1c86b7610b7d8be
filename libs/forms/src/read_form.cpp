// Reading the field tree: the walk from the AcroForm's Fields, the fields only the
// pages' annotations list, and the records of terminal fields.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "button_reading.hpp"
#include "objects.hpp"
#include "widget_pages.hpp"
#include "zantorel/base/freed_memory.hpp"
#include "zantorel/base/kept_threads.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/forms/form_reading.hpp"
#include "zantorel/forms/model.hpp"
#include "zantorel/forms/widget_box.hpp"

namespace zantorel::forms {

namespace {

constexpr std::size_t kMaxParentClimb = 64;
constexpr std::int64_t kMaxFlags = 4'294'967'295;

using detail::entry;
using detail::Resolved;

// What a node passes to its kids. V and DV point into the nodes above, which the
// walk holds while it reads their kids.
struct Inherited {
    std::optional<std::int64_t> quadding;
    std::optional<std::size_t> max_len;
    std::string name;
    std::optional<std::string> field_type;
    std::optional<std::string> default_appearance;
    const cos::Object* value = nullptr;
    const cos::Object* default_value = nullptr;
    std::optional<std::uint32_t> flags;
};

std::optional<FieldKind> kind_of(const std::optional<std::string>& type, std::uint32_t flags) {
    if (!type) return std::nullopt;
    if (*type == "Tx") return FieldKind::Text;
    if (*type == "Btn") {
        if (flags & FieldFlag::Pushbutton) return FieldKind::PushButton;
        if (flags & FieldFlag::Radio) return FieldKind::Radio;
        return FieldKind::CheckBox;
    }
    if (*type == "Ch") return (flags & FieldFlag::Combo) ? FieldKind::Combo : FieldKind::List;
    if (*type == "Sig") return FieldKind::Signature;
    return std::nullopt;
}

std::vector<std::string> value_texts(const cos::Document& document, const cos::Object* stored) {
    std::vector<std::string> texts;
    const Resolved value(document, stored);
    if (!value) return texts;
    if (const cos::Array* array = value.array()) {
        for (const cos::Object& item : *array) {
            const Resolved element(document, &item);
            if (std::optional<std::string> text = detail::object_text(*element.get())) texts.push_back(std::move(*text));
        }
        return texts;
    }
    if (const cos::Stream* stream = value->as_stream()) {
        if (const auto data = stream->decoded_data_limited(kMaxValueStream))
            texts.push_back(cos::decode_text_string(base::ByteView(*data)));
        return texts;
    }
    if (std::optional<std::string> text = detail::object_text(*value.get()))
        if (!text->empty() && *text != "Off") texts.push_back(std::move(*text));
    return texts;
}

geom::Rect widget_rect(const cos::Document& document, const cos::Dictionary& widget) {
    const Resolved rect = entry(document, widget, "Rect");
    const cos::Array* array = rect.array();
    if (!array || array->size() != 4) return {};
    double v[4];
    for (std::size_t i = 0; i < 4; ++i) {
        const Resolved element(document, &(*array)[i]);
        const std::optional<double> number = element->as_f64();
        if (!number) return {};
        v[i] = *number;
    }
    return {std::fmin(v[0], v[2]), std::fmin(v[1], v[3]), std::fmax(v[0], v[2]), std::fmax(v[1], v[3])};
}

// The first key of the normal appearance other than Off.
std::optional<std::string> on_state(const cos::Document& document, const cos::Dictionary& widget) {
    const Resolved ap = entry(document, widget, "AP");
    if (!ap.dictionary()) return std::nullopt;
    const Resolved normal = entry(document, *ap.dictionary(), "N");
    if (!normal.dictionary()) return std::nullopt;
    for (const auto& [key, value] : normal.dictionary()->iter())
        if (key != "Off") return encode_name_escapes(key);
    return std::nullopt;
}

FieldWidget read_widget(const cos::Document& document, cos::ObjectId id, const cos::Dictionary& widget,
                        FieldKind kind, const detail::WidgetPlacement& placement) {
    FieldWidget out;
    out.id = id;
    if (const auto found = placement.page.find(id); found != placement.page.end()) out.page = found->second;
    if (kind == FieldKind::CheckBox || kind == FieldKind::Radio) out.on_state = on_state(document, widget);
    const Resolved state = entry(document, widget, "AS");
    if (const auto name = state ? state->as_name() : std::nullopt) out.appearance_state = encode_name_escapes(*name);
    out.rect = widget_rect(document, widget);
    out.rotation = widget_rotation(document, widget);
    const std::int64_t flags = entry(document, widget, "F").integer().value_or(0);
    out.locked = (flags & AnnotationFlag::Locked) != 0;
    out.hidden = (flags & (AnnotationFlag::Hidden | AnnotationFlag::NoView)) != 0;
    return out;
}

std::vector<FieldOption> read_options(const cos::Document& document, const cos::Dictionary& field) {
    std::vector<FieldOption> options;
    const Resolved opt = entry(document, field, "Opt");
    const std::optional<cos::Array> items = cos::resolved_array_items(opt.get());
    if (!items) return options;
    for (const cos::Object& item : *items) {
        const Resolved element(document, &item);
        if (const cos::Array* pair = element.array()) {
            if (pair->size() < 2) continue;
            const Resolved first(document, &(*pair)[0]);
            const Resolved second(document, &(*pair)[1]);
            std::optional<std::string> export_value = detail::object_text(*first.get());
            std::optional<std::string> label = detail::object_text(*second.get());
            if (export_value && label) options.push_back({std::move(*export_value), std::move(*label)});
        } else if (std::optional<std::string> text = detail::object_text(*element.get())) {
            options.push_back({*text, *text});
        }
    }
    return options;
}

bool is_blank(std::string_view script) { return base::trim_white_space(script).empty(); }

FieldScripts read_scripts(const cos::Document& document, const cos::Dictionary* actions) {
    FieldScripts scripts;
    if (!actions) return scripts;
    const auto script_of = [&](std::string_view key) -> std::optional<std::string> {
        const Resolved action = entry(document, *actions, key);
        if (!action) return std::nullopt;
        return widget_action_script(document, *action.get());
    };
    const auto keep_custom = [&](std::optional<std::string>& slot, std::string_view kind, std::string script) {
        if (is_blank(script)) return;
        slot = std::move(script);
        scripts.custom_kinds.emplace_back(kind);
    };
    bool formatted = false;
    if (std::optional<std::string> format = script_of("F")) {
        if (std::optional<AfFormat> recognised = parse_format_script(*format)) {
            scripts.format = std::move(*recognised);
            formatted = true;
        } else {
            keep_custom(scripts.custom_format, "format", std::move(*format));
        }
    }
    if (!formatted) {
        if (std::optional<std::string> keystroke = script_of("K")) {
            std::optional<AfFormat> recognised = parse_format_script(*keystroke);
            if (recognised && recognised->holds<AfFormat::SpecialMask>()) scripts.format = std::move(*recognised);
            else if (!recognised) keep_custom(scripts.custom_keystroke, "keystroke", std::move(*keystroke));
        }
    }
    if (std::optional<std::string> validate = script_of("V")) {
        if (std::optional<RangeValidation> recognised = parse_validate_script(*validate)) scripts.validation = recognised;
        else keep_custom(scripts.custom_validate, "validate", std::move(*validate));
    }
    if (std::optional<std::string> calculate = script_of("C")) {
        if (std::optional<FieldCalculation> recognised = parse_calculate_script(*calculate))
            scripts.calculation = std::move(*recognised);
        else keep_custom(scripts.custom_calculate, "calculate", std::move(*calculate));
    }
    return scripts;
}

// Fields lists from this many roots on are walked by several threads, at most this many.
constexpr std::size_t kRootsToShare = 256;
constexpr std::size_t kMostBranches = 4;

class FormReader {
public:
    FormReader(const cos::Document& document, const std::vector<bool>& not_widgets,
               std::unordered_map<std::uint32_t, cos::ObjectRef> loaded = {})
        : document_(document),
          not_widgets_(not_widgets),
          loaded_(std::move(loaded)),
          pages_(form_page_ids(document)),
          placement_(detail::place_widgets(document, pages_)),
          page_index_(detail::page_indices(pages_)) {}

    Form read() {
        Form form;
        const std::optional<cos::Dictionary> acroform = acroform_dictionary(document_);
        const Inherited root = root_attributes(acroform);
        if (acroform) {
            const Resolved fields = entry(document_, *acroform, "Fields");
            if (const cos::Array* array = fields.array()) {
                std::vector<cos::ObjectId> roots;
                roots.reserve(array->size());
                for (const cos::Object& item : *array)
                    if (const auto id = item.as_reference()) roots.push_back(*id);
                fields_.reserve(roots.size());
                walk_roots(roots, root);
            }
        }
        const std::size_t listed = fields_.size();
        scan_unlisted(root);
        form.unlisted_count = fields_.size() - listed;
        detail::assign_tab_order(document_, pages_, placement_, fields_);
        form.fields = std::move(fields_);
        return form;
    }

private:
    struct Branch {};

    // A reader of a share of the roots beside the others: it takes the objects the trunk
    // was given, and the trunk's places of the widgets.
    FormReader(const FormReader& trunk, Branch)
        : document_(trunk.document_), not_widgets_(trunk.not_widgets_), trunk_(&trunk) {}

    const detail::WidgetPlacement& placement() const { return trunk_ ? trunk_->placement_ : placement_; }
    const detail::IdIndex& page_index() const { return trunk_ ? trunk_->page_index_ : page_index_; }

    // The roots in their order. A long list is shared in runs between branches; when no
    // node was met by two branches, each root's walk met nothing an earlier one had, so
    // the branches' fields in run order are what one walk finds. Otherwise (a node shared
    // between roots' trees) one walk reads them again.
    void walk_roots(const std::vector<cos::ObjectId>& roots, const Inherited& root) {
        const std::size_t parts = std::min<std::size_t>(
            {kMostBranches, std::max(1U, std::thread::hardware_concurrency()), roots.size() / (kRootsToShare / 2)});
        if (roots.size() < kRootsToShare || parts <= 1) {
            for (const cos::ObjectId& id : roots) walk(id, root, 0);
            return;
        }
        std::vector<FormReader> branches;
        branches.reserve(parts);
        for (std::size_t i = 0; i < parts; ++i) branches.push_back(FormReader(*this, Branch{}));
        const std::size_t run = (roots.size() + parts - 1) / parts;
        base::run_beside(parts, [&](std::size_t part) {
            FormReader& branch = branches[part];
            const std::size_t end = std::min(roots.size(), (part + 1) * run);
            branch.fields_.reserve(end - std::min(end, part * run));
            for (std::size_t k = part * run; k < end; ++k) branch.walk(roots[k], root, 0);
            base::return_freed_memory();  // the branches run on kept threads
        });
        std::size_t met = 0;
        for (FormReader& branch : branches) {
            met += branch.visited_.size();
            visited_.merge(branch.visited_);
            loaded_.merge(branch.loaded_);
        }
        if (visited_.size() != met) {
            visited_.clear();
            for (const cos::ObjectId& id : roots) walk(id, root, 0);
            return;
        }
        for (FormReader& branch : branches) std::ranges::move(branch.fields_, std::back_inserter(fields_));
    }

    Inherited root_attributes(const std::optional<cos::Dictionary>& acroform) const {
        Inherited root;
        if (!acroform) return root;
        root.default_appearance = detail::entry_text(document_, *acroform, "DA");
        root.quadding = entry(document_, *acroform, "Q").integer();
        return root;
    }

    Inherited node_attributes(const cos::Dictionary& node, const Inherited& parent) const {
        Inherited own = parent;
        if (std::optional<std::string> partial = detail::entry_text(document_, node, "T"))
            own.name = parent.name.empty() ? std::move(*partial) : parent.name + "." + *partial;
        if (const auto type = node.get_name("FT")) own.field_type = std::string(*type);
        if (const auto flags = entry(document_, node, "Ff").integer(); flags && *flags >= 0 && *flags <= kMaxFlags)
            own.flags = static_cast<std::uint32_t>(*flags);
        if (const cos::Object* value = node.get("V")) own.value = value;
        if (const cos::Object* value = node.get("DV")) own.default_value = value;
        if (std::optional<std::string> da = detail::entry_text(document_, node, "DA")) own.default_appearance = da;
        if (const auto q = entry(document_, node, "Q").integer()) own.quadding = q;
        if (const auto max_len = entry(document_, node, "MaxLen").integer()) {
            if (*max_len >= 0) own.max_len = static_cast<std::size_t>(*max_len);
            else own.max_len.reset();
        }
        return own;
    }

    void walk(cos::ObjectId id, const Inherited& parent, std::size_t depth) {
        if (depth > kMaxFieldDepth) return;
        if (!visited_.insert(id).second) return;
        const detail::Held node = fetch(id);
        const cos::Dictionary* dict = node.dict();
        if (!dict) return;
        const Inherited own = node_attributes(*dict, parent);
        std::vector<cos::ObjectId> kids;
        std::vector<cos::ObjectId> field_kids;
        const Resolved kids_entry = entry(document_, *dict, "Kids");
        if (const cos::Array* array = kids_entry.array()) {
            for (const cos::Object& item : *array) {
                const auto kid = item.as_reference();
                if (!kid) continue;
                kids.push_back(*kid);
                const detail::Held held = fetch(*kid);
                if (held.dict() && held.dict()->contains_key("T")) field_kids.push_back(*kid);
            }
        }
        if (!field_kids.empty()) {
            for (const cos::ObjectId& kid : field_kids) walk(kid, own, depth + 1);
            return;
        }
        record_terminal(id, *dict, own, dict->contains_key("Rect") ? std::vector<cos::ObjectId>{id} : kids);
    }

    void record_terminal(cos::ObjectId id, const cos::Dictionary& dict, const Inherited& own,
                         const std::vector<cos::ObjectId>& widget_ids) {
        const std::uint32_t flags = own.flags.value_or(0);
        const std::optional<FieldKind> kind = kind_of(own.field_type, flags);
        if (!kind) return;
        // Built where it stays: a field is large, and moving it in costs as much as a copy of its parts.
        FormField& field = fields_.emplace_back();
        field.name = own.name;
        field.id = id;
        field.kind = *kind;
        const Resolved actions = additional_actions(dict, widget_ids);
        field.scripts = read_scripts(document_, actions.dictionary());
        if (*kind == FieldKind::PushButton)
            field.button_action = detail::read_button_action(document_, dict, widget_ids, page_index());
        for (const cos::ObjectId& widget_id : widget_ids) {
            const detail::Held widget = fetch(widget_id);
            if (const cos::Dictionary* widget_dict = widget.dict())
                field.widgets.push_back(read_widget(document_, widget_id, *widget_dict, *kind, placement()));
        }
        field.options = read_options(document_, dict);
        field.value = value_texts(document_, own.value);
        field.default_value = value_texts(document_, own.default_value);
        field.default_appearance = own.default_appearance.value_or(std::string(kDefaultAppearance));
        field.quadding = own.quadding.value_or(0);
        field.flags = flags;
        field.max_len = own.max_len;
        field.alternate_name = detail::entry_text(document_, dict, "TU");
    }

    // The field's own AA; with one widget and none of its own, that widget's.
    // (A direct AA is read where it stands: the objects of this read stay loaded.)
    Resolved additional_actions(const cos::Dictionary& dict, const std::vector<cos::ObjectId>& widget_ids) const {
        Resolved own = entry(document_, dict, "AA");
        if (own.dictionary() || widget_ids.size() != 1) return own.dictionary() ? own : Resolved();
        const detail::Held widget = fetch(widget_ids.front());
        if (!widget.dict()) return {};
        Resolved inherited = entry(document_, *widget.dict(), "AA");
        return inherited.dictionary() ? inherited : Resolved();
    }

    // Widgets whose field the Fields tree does not reach: each leads up its Parent
    // chain to a top node, which is walked like a root field.
    void scan_unlisted(const Inherited& root) {
        for (const cos::ObjectId& page_id : pages_) {
            const detail::Held page = fetch(page_id);
            if (!page.dict()) continue;
            const Resolved annots = entry(document_, *page.dict(), "Annots");
            const cos::Array* array = annots.array();
            if (!array) continue;
            for (const cos::Object& item : *array) {
                const auto id = item.as_reference();
                if (!id || visited_.contains(*id) || known_not_widget(id->number)) continue;
                if (const std::optional<cos::ObjectId> top = unlisted_top(*id); top && !visited_.contains(*top))
                    walk(*top, root, 0);
            }
        }
    }

    bool known_not_widget(std::uint32_t number) const {
        return number < not_widgets_.size() && not_widgets_[number];
    }

    std::optional<cos::ObjectId> unlisted_top(cos::ObjectId widget_id) const {
        const detail::Held widget = fetch(widget_id);
        const cos::Dictionary* dict = widget.dict();
        if (!dict || dict->get_name("Subtype") != std::optional<std::string_view>("Widget")) return std::nullopt;
        if (!dict->contains_key("FT") && !dict->contains_key("T") && !dict->contains_key("Parent")) return std::nullopt;
        std::unordered_set<cos::ObjectId> met = {widget_id};
        cos::ObjectId top = widget_id;
        std::optional<cos::ObjectId> parent = dict->get_reference("Parent");
        while (parent) {
            if (met.contains(*parent) || met.size() >= kMaxParentClimb || visited_.contains(*parent))
                return std::nullopt;
            met.insert(*parent);
            top = *parent;
            const detail::Held held = fetch(top);
            parent = held.dict() ? held.dict()->get_reference("Parent") : std::nullopt;
        }
        return top;
    }

    // A stored object, loaded once per read however often the walk meets it.
    detail::Held fetch(cos::ObjectId id) const {
        if (trunk_)
            if (auto given = trunk_->loaded_.find(id.number); given != trunk_->loaded_.end())
                return detail::Held{given->second};
        auto [it, fresh] = loaded_.try_emplace(id.number);
        if (fresh) it->second = document_.get_object(id.number);
        return detail::Held{it->second};
    }

    const cos::Document& document_;
    const std::vector<bool>& not_widgets_;
    const FormReader* trunk_ = nullptr;  // a branch's trunk, which it only reads
    mutable std::unordered_map<std::uint32_t, cos::ObjectRef> loaded_;
    std::vector<cos::ObjectId> pages_;
    detail::WidgetPlacement placement_;
    detail::IdIndex page_index_;
    std::unordered_set<cos::ObjectId> visited_;
    std::vector<FormField> fields_;
};

// The nearest V and DV along the Parent chain from the field itself, as the walk
// from Fields down passes them on.
struct StoredValues {
    cos::ObjectRef value;
    cos::ObjectRef default_value;
};

StoredValues stored_values(const cos::Document& document, cos::ObjectId id) {
    StoredValues found;
    std::unordered_set<cos::ObjectId> seen;
    detail::Held node = detail::fetch(document, id);
    for (std::size_t depth = 0; node.dict() && depth <= kMaxFieldDepth && seen.insert(id).second; ++depth) {
        const cos::Dictionary& dict = *node.dict();
        if (!found.value && dict.get("V")) found.value = node.object;
        if (!found.default_value && dict.get("DV")) found.default_value = node.object;
        const cos::Object* parent = dict.get("Parent");
        const auto parent_id = parent ? parent->as_reference() : std::nullopt;
        if (!parent_id || (found.value && found.default_value)) break;
        id = *parent_id;
        node = detail::fetch(document, id);
    }
    return found;
}

std::vector<std::string> stored_texts(const cos::Document& document, const cos::ObjectRef& holder,
                                      std::string_view key) {
    const cos::Dictionary* dict = holder ? holder->as_dictionary() : nullptr;
    return value_texts(document, dict ? dict->get(key) : nullptr);
}

void reread_widget_states(const cos::Document& document, FormField& field) {
    for (FieldWidget& widget : field.widgets) {
        const detail::Held held = detail::fetch(document, widget.id);
        const cos::Dictionary* dict = held.dict();
        if (!dict) continue;
        if (field.kind == FieldKind::CheckBox || field.kind == FieldKind::Radio)
            widget.on_state = on_state(document, *dict);
        const Resolved state = entry(document, *dict, "AS");
        const auto name = state ? state->as_name() : std::nullopt;
        widget.appearance_state = name ? std::optional<std::string>(encode_name_escapes(*name)) : std::nullopt;
    }
}

void reread_values_of(const cos::Document& document, FormField& field) {
    const StoredValues stored = stored_values(document, field.id);
    field.value = stored_texts(document, stored.value, "V");
    field.default_value = stored_texts(document, stored.default_value, "DV");
    reread_widget_states(document, field);
}

// The fields whose own object or a widget's is among `numbers`, as positions in
// `fields`; none when some number is neither (then another object a reading of
// values looks at may have changed: a parent's, an indirect value's, the form's).
std::optional<std::vector<std::size_t>> fields_holding(const std::vector<FormField>& fields,
                                                       std::vector<std::uint32_t> numbers) {
    // Few objects change at a time: one pass over the fields, each looked up in the
    // sorted numbers, costs no index of the whole form.
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    std::vector<bool> held(numbers.size(), false);
    std::vector<std::size_t> found;
    const auto holds = [&](std::uint32_t number) {
        const auto it = std::lower_bound(numbers.begin(), numbers.end(), number);
        if (it == numbers.end() || *it != number) return false;
        held[static_cast<std::size_t>(it - numbers.begin())] = true;
        return true;
    };
    for (std::size_t i = 0; i < fields.size(); ++i) {
        bool any = holds(fields[i].id.number);
        for (const FieldWidget& widget : fields[i].widgets)
            if (widget.id != fields[i].id && holds(widget.id.number)) any = true;
        if (any) found.push_back(i);
    }
    if (std::find(held.begin(), held.end(), false) != held.end()) return std::nullopt;
    return found;
}

}  // namespace

void reread_field_values(const cos::Document& document, std::vector<FormField>& fields) {
    for (FormField& field : fields) reread_values_of(document, field);
}

void reread_changed_field_values(const cos::Document& document, const cos::ChangeMark& mark,
                                 std::vector<FormField>& fields) {
    // Objects added since the mark are named only by objects changed since.
    const std::optional<cos::ObjectChanges> changes = cos::changes_since(mark, document);
    if (!changes) return reread_field_values(document, fields);
    if (changes->earlier.empty()) return;
    const std::optional<std::vector<std::size_t>> touched = fields_holding(fields, changes->earlier);
    if (!touched) return reread_field_values(document, fields);
    for (std::size_t i : *touched) reread_values_of(document, fields[i]);
}

std::string_view field_kind_name(FieldKind kind) noexcept {
    switch (kind) {
        case FieldKind::Text: return "text";
        case FieldKind::CheckBox: return "checkbox";
        case FieldKind::Radio: return "radio";
        case FieldKind::PushButton: return "pushbutton";
        case FieldKind::Combo: return "combo";
        case FieldKind::List: return "list";
        case FieldKind::Signature: return "signature";
    }
    return "text";
}

bool FormField::locked() const noexcept {
    for (const FieldWidget& widget : widgets)
        if (widget.locked) return true;
    return false;
}

Form read_form(const cos::Document& document) {
    static const std::vector<bool> none;
    return FormReader(document, none).read();
}

Form read_form(const cos::Document& document, const std::vector<bool>& not_widgets,
               std::unordered_map<std::uint32_t, cos::ObjectRef> loaded) {
    return FormReader(document, not_widgets, std::move(loaded)).read();
}

std::vector<FormField> read_form_fields(const cos::Document& document) { return read_form(document).fields; }

}  // namespace zantorel::forms
