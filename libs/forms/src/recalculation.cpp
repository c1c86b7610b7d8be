// Setting by name, recalculation in calculation order, reset to default values,
// and the changes of a free-standing script run.
#include <algorithm>
#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "field_faces.hpp"
#include "listed_value.hpp"
#include "objects.hpp"
#include "writes.hpp"
#include "zantorel/base/kept_threads.hpp"
#include "zantorel/forms/calculation.hpp"
#include "zantorel/forms/values.hpp"

namespace zantorel::forms {

namespace {

bool takes_part(const FormField& field) {
    return !field.scripts.calculation.holds<FieldCalculation::None>() || field.scripts.custom_calculate.has_value();
}

// The fields of one reading by name: the first field of each name, and the fields
// of a group (a name and every name below it) in field order. Names that have no
// names below them (most) are answered from a table of names; the sorted list that
// finds the names below another is made the first time one is asked for.
class FieldNames {
public:
    explicit FieldNames(const std::vector<FormField>& fields) : fields_(fields), next_(fields.size(), kNone) {
        named_.reserve(fields.size());
        std::vector<std::size_t> last(fields.size(), kNone);  // the last field of each first field's name
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const std::string_view name = fields[i].name;
            const auto [found, inserted] = named_.try_emplace(name, i);
            if (!inserted) {
                std::size_t& tail = last[found->second];
                next_[tail == kNone ? found->second : tail] = i;
                tail = i;
            }
            // Every shorter name this one lies below: "a.b.c" lies below "a.b" and "a".
            for (std::size_t end = name.size(); end > 0;) {
                const std::size_t dot = name.rfind('.', end - 1);
                if (dot == std::string_view::npos || !above_.insert(name.substr(0, dot)).second) break;
                end = dot;
            }
        }
    }

    std::optional<std::size_t> first(std::string_view name) const {
        const auto found = named_.find(name);
        if (found == named_.end()) return std::nullopt;
        return found->second;
    }

    // The first value of the field with the name and of each field below it, in
    // field order; fields without a value add nothing.
    std::vector<std::string> group_values(std::string_view name) const {
        std::vector<std::string> values;
        if (!above_.contains(name)) {
            if (const auto found = named_.find(name); found != named_.end())
                for (std::size_t i = found->second; i != kNone; i = next_[i])
                    if (!fields_[i].value.empty()) values.push_back(fields_[i].value.front());
            return values;
        }
        if (sorted_.empty()) sort_names();
        const auto [low, high] = std::equal_range(sorted_.begin(), sorted_.end(), name, Less{fields_});
        prefix_.assign(name);
        prefix_ += '.';
        auto below = std::lower_bound(sorted_.begin(), sorted_.end(), std::string_view(prefix_), Less{fields_});
        const auto below_end = std::find_if_not(below, sorted_.end(), [&](std::size_t i) {
            return std::string_view(fields_[i].name).starts_with(prefix_);
        });
        std::vector<std::size_t> members(low, high);
        members.insert(members.end(), below, below_end);
        std::sort(members.begin(), members.end());
        for (std::size_t i : members)
            if (!fields_[i].value.empty()) values.push_back(fields_[i].value.front());
        return values;
    }

private:
    struct Less {
        const std::vector<FormField>& fields;
        bool operator()(std::size_t a, std::string_view b) const { return fields[a].name < b; }
        bool operator()(std::string_view a, std::size_t b) const { return a < fields[b].name; }
    };

    void sort_names() const {
        sorted_.resize(fields_.size());
        for (std::size_t i = 0; i < fields_.size(); ++i) sorted_[i] = i;
        std::stable_sort(sorted_.begin(), sorted_.end(),
                         [&](std::size_t a, std::size_t b) { return fields_[a].name < fields_[b].name; });
    }

    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    const std::vector<FormField>& fields_;
    // Names of `fields_`, which outlives this: the first field of each name, the next
    // field of the same name after each field (kNone after the last), and the names
    // other names lie below.
    std::unordered_map<std::string_view, std::size_t> named_;
    std::vector<std::size_t> next_;
    std::unordered_set<std::string_view> above_;
    mutable std::vector<std::size_t> sorted_;  // made when a name with names below it is asked for
    mutable std::string prefix_;               // the group's prefix, kept for its buffer
};

// The names in calculation order: CO's fields first (as often as CO lists them),
// then every other field that takes part, in form order.
std::vector<std::string> calculation_order(const cos::Document& document, const std::vector<FormField>& fields) {
    std::vector<std::string> order;
    std::unordered_map<cos::ObjectId, std::size_t> by_id;
    for (std::size_t i = 0; i < fields.size(); ++i) by_id.try_emplace(fields[i].id, i);
    if (const std::optional<cos::Dictionary> acroform = acroform_dictionary(document)) {
        const detail::Resolved listed = detail::entry(document, *acroform, "CO");
        if (const cos::Array* array = listed.array())
            for (const cos::Object& item : *array)
                if (const auto id = item.as_reference())
                    if (const auto found = by_id.find(*id); found != by_id.end()) order.push_back(fields[found->second].name);
    }
    std::unordered_set<std::string> held(order.begin(), order.end());
    for (const FormField& field : fields)
        if (takes_part(field) && held.insert(field.name).second) order.push_back(field.name);
    return order;
}

FormResult<void> set_calculated_value(cos::Document& document, const FormField& field, const std::string& value) {
    return detail::edit_object(document, field.id,
                               [&](cos::Dictionary& dict) { dict.set("V", detail::text_string(value)); });
}

// A calculated value of a pass without field scripts: the field's object with the
// value and the faces of its widgets are made once the pass has found every value.
struct CalculatedValue {
    FormField field;
    std::string value;
    std::optional<cos::Object> with_value;  // none when the field's object is no dictionary
    std::vector<TextAppearance> faces;
};

// From this many values on, their objects and faces are made on several threads.
constexpr std::size_t kValuesMadeBeside = 32;
constexpr std::size_t kValueMakers = 4;

// Whether a script of the pass could read or change the document between two fields:
// a custom calculation, or a custom format whose text the face shows.
bool runs_field_scripts(const std::vector<FormField>& fields) {
    return std::any_of(fields.begin(), fields.end(), [](const FormField& field) {
        return takes_part(field) && (field.scripts.custom_calculate || field.scripts.custom_format);
    });
}

// The field's object with V set, and its faces, from the document as the pass found
// it; reads the document only.
void make_calculated_value(const cos::Document& document, CalculatedValue& calculated) {
    cos::Object object = *document.get_object(calculated.field.id.number);
    if (cos::Dictionary* dict = object.as_dictionary_mut()) {
        dict->set("V", detail::text_string(calculated.value));
        calculated.with_value = std::move(object);
    }
    calculated.faces = detail::build_field_faces(document, calculated.field, {calculated.value}, std::nullopt);
}

// Every value's object and faces: on several threads for many values, each thread
// taking the next value not taken yet.
void make_calculated_values(const cos::Document& document, std::vector<CalculatedValue>& values) {
    if (values.size() < kValuesMadeBeside) {
        for (CalculatedValue& value : values) make_calculated_value(document, value);
        return;
    }
    std::atomic<std::size_t> next{0};
    base::run_beside(kValueMakers, [&](std::size_t) {
        for (std::size_t i = next++; i < values.size(); i = next++) make_calculated_value(document, values[i]);
    });
}

// Each value stored, then its faces, in calculation order: the document ends as when
// each value is set and shown as soon as it is found (the new streams numbered alike).
FormResult<void> store_calculated_values(cos::Document& document, std::vector<CalculatedValue>& values) {
    for (CalculatedValue& value : values) {
        const cos::ObjectId id = value.field.id;
        if (!value.with_value) return std::unexpected(FormError(cos::CosError::not_dictionary(id)));
        document.set_object(id.number, id.generation, std::move(*value.with_value));
        if (auto stored = detail::store_field_faces(document, value.field, std::move(value.faces)); !stored)
            return stored;
    }
    return {};
}

// One pass of recalculation over `working`, a reading of the document as it stands;
// the values it sets go into the reading too. Without field scripts in the pass no
// value depends on the document, only on the reading: every value is found first, then
// the fields' objects and faces are made and stored.
FormResult<std::size_t> recalculate_from(cos::Document& document, FieldTextHook& hook,
                                         std::vector<FormField>& working) {
    if (std::none_of(working.begin(), working.end(), takes_part)) return 0;
    const bool values_first = !runs_field_scripts(working);
    std::vector<CalculatedValue> calculated;
    const std::vector<std::string> order = calculation_order(document, working);
    std::optional<FieldNames> names(std::in_place, working);
    std::size_t changed = 0;
    for (const std::string& name : order) {
        const std::optional<std::size_t> index = names->first(name);
        if (!index) continue;
        // A script may read the form again into `working`: the field is then a copy.
        std::optional<FormField> copied;
        const FormField& field = values_first ? working[*index] : copied.emplace(working[*index]);
        const std::string current = field.value.empty() ? std::string() : field.value.front();
        std::optional<std::string> result;
        if (field.scripts.custom_calculate) {
            FieldScriptResult run =
                hook.run_field_script(FieldScriptKind::Calculate, *field.scripts.custom_calculate, field, current, working);
            if (auto applied = apply_script_field_changes(document, run.changes, field.name); !applied)
                return std::unexpected(applied.error());
            if (!run.changes.empty()) {
                names.reset();
                working = read_form_fields(document);
                names.emplace(working);
            }
            if (run.accepted) result = std::move(run.value);
        } else {
            result = evaluate_calculation(field.scripts.calculation,
                                          [&](std::string_view group) { return names->group_values(group); });
        }
        if (!result || *result == current) continue;
        if (field.kind != FieldKind::Text && field.kind != FieldKind::Combo) continue;
        if (values_first) {
            calculated.push_back(CalculatedValue{field, *result, std::nullopt, {}});
        } else {
            if (auto set = set_calculated_value(document, field, *result); !set) return std::unexpected(set.error());
            if (auto shown = refresh_field_appearances(document, field, {*result}, hook); !shown)
                return std::unexpected(shown.error());
        }
        if (const std::optional<std::size_t> now = names->first(name)) working[*now].value = {*result};
        ++changed;
    }
    make_calculated_values(document, calculated);
    if (auto stored = store_calculated_values(document, calculated); !stored) return std::unexpected(stored.error());
    return changed;
}

// The checks of setting by name against `fields`, then the value.
FormResult<void> apply_named_value(cos::Document& document, const std::vector<FormField>& fields,
                                   std::string_view name, const FieldValue& value, FieldTextHook& hook) {
    if (fields.empty()) return std::unexpected(FormError::no_fields());
    const auto found = std::find_if(fields.begin(), fields.end(), [&](const FormField& f) { return f.name == name; });
    if (found == fields.end()) return std::unexpected(FormError::no_such_field(std::string(name)));
    if (found->is_read_only()) return std::unexpected(FormError::read_only(std::string(name)));
    return apply_field_value(document, *found, value, hook);
}

// The fields of the reading last let go, kept to be copied over.
class SpareReading {
public:
    void keep(std::unique_ptr<std::vector<FormField>> fields) {
        std::lock_guard lock(mutex_);
        std::swap(spare_, fields);  // the one kept before goes outside the lock
    }
    std::vector<FormField> take() {
        std::unique_ptr<std::vector<FormField>> taken;
        {
            std::lock_guard lock(mutex_);
            taken = std::move(spare_);
        }
        return taken ? std::move(*taken) : std::vector<FormField>();
    }

private:
    std::mutex mutex_;
    std::unique_ptr<std::vector<FormField>> spare_;
};

SpareReading& spare_reading() {
    static auto* spare = new SpareReading;  // lives as long as the program
    return *spare;
}

// Readings from this size on are copied on a kept thread while the value is set:
// the copy of a form of thousands of fields takes about as long as setting a value.
constexpr std::size_t kReadingCopiedBeside = 256;

// The copy of a reading into `into`, made beside the caller for a large reading and
// here for a small one; it is done once wait() returned, or when this goes.
class ReadingCopy {
public:
    ReadingCopy(const std::vector<FormField>& reading, std::vector<FormField>& into) {
        if (reading.size() >= kReadingCopiedBeside) {
            into = spare_reading().take();
            try {
                copied_ = base::run_on_kept_thread([&reading, &into] { into = reading; });
                return;
            } catch (const std::system_error&) {
                // No thread to be had: copied here.
            }
        }
        into = reading;
    }
    ReadingCopy(const ReadingCopy&) = delete;
    ReadingCopy& operator=(const ReadingCopy&) = delete;
    ~ReadingCopy() {
        if (copied_.valid()) copied_.wait();
    }
    // Throws what the copy threw (std::bad_alloc).
    void wait() {
        if (copied_.valid()) copied_.get();
    }

private:
    std::future<void> copied_;
};

}  // namespace

std::shared_ptr<const std::vector<FormField>> shared_reading(std::vector<FormField> fields) {
    // Made here, not const: the fields let go are kept to be written over.
    return std::shared_ptr<const std::vector<FormField>>(new std::vector<FormField>(std::move(fields)),
                                                         [](const std::vector<FormField>* let_go) {
                                                             spare_reading().keep(std::unique_ptr<std::vector<FormField>>(
                                                                 const_cast<std::vector<FormField>*>(let_go)));
                                                         });
}

FormResult<void> set_field_value(cos::Document& document, std::string_view name, const FieldValue& value) {
    return set_field_value_with(document, name, value, text_for_appearance());
}

FormResult<void> set_field_value_with(cos::Document& document, std::string_view name, const FieldValue& value,
                                      FieldTextHook& hook) {
    if (auto applied = apply_named_value(document, read_form_fields(document), name, value, hook); !applied)
        return applied;
    if (auto recalculated = recalculate_fields(document, hook); !recalculated)
        return std::unexpected(recalculated.error());
    return {};
}

namespace {

// Brings `fields` up to date once a value was set since `before_value`: the fields
// whose objects changed are read again, then the form is recalculated (when any field
// is calculated) and the fields whose objects changed since `before_value` are read
// again, those the recalculation changed among them (the filled field read again
// reads as before; no second mark is taken, which would copy every change so far).
FormResult<void> recalculate_after_value(cos::Document& document, const cos::ChangeMark& before_value,
                                         std::vector<FormField>& fields, FieldTextHook& hook) {
    reread_changed_field_values(document, before_value, fields);
    if (std::none_of(fields.begin(), fields.end(), takes_part)) return {};
    if (auto recalculated = recalculate_from(document, hook, fields); !recalculated)
        return std::unexpected(recalculated.error());
    reread_changed_field_values(document, before_value, fields);
    return {};
}

}  // namespace

FormResult<std::vector<FormField>> set_field_value_in(cos::Document& document, const std::vector<FormField>& reading,
                                                      std::string_view name, const FieldValue& value,
                                                      FieldTextHook& hook) {
    std::vector<FormField> fields;
    ReadingCopy copy(reading, fields);
    const cos::ChangeMark before_value = cos::change_mark(document);
    if (auto applied = apply_named_value(document, reading, name, value, hook); !applied)
        return std::unexpected(applied.error());
    copy.wait();
    if (auto updated = recalculate_after_value(document, before_value, fields, hook); !updated)
        return std::unexpected(updated.error());
    return fields;
}

FormResult<void> set_field_value_in_place(cos::Document& document, std::vector<FormField>& fields,
                                          std::string_view name, const FieldValue& value, FieldTextHook& hook) {
    const cos::ChangeMark before_value = cos::change_mark(document);
    if (auto applied = apply_named_value(document, fields, name, value, hook); !applied) {
        reread_changed_field_values(document, before_value, fields);
        return applied;
    }
    return recalculate_after_value(document, before_value, fields, hook);
}

FormResult<std::size_t> recalculate_fields(cos::Document& document, FieldTextHook& hook) {
    std::vector<FormField> working = read_form_fields(document);
    return recalculate_from(document, hook, working);
}

FormResult<std::size_t> recalculate_form(cos::Document& document) {
    return recalculate_fields(document, text_for_appearance());
}

FormResult<std::size_t> reset_fields(cos::Document& document, const std::optional<std::vector<std::string>>& names) {
    const std::vector<FormField> fields = read_form_fields(document);
    if (fields.empty()) return std::unexpected(FormError::no_fields());
    std::unordered_set<std::string> selected;
    if (names) {
        const FieldNames known(fields);
        for (const std::string& name : *names)
            if (!known.first(name)) return std::unexpected(FormError::no_such_field(name));
        selected.insert(names->begin(), names->end());
    }
    std::size_t count = 0;
    for (const FormField& field : fields) {
        if (names && !selected.contains(field.name)) continue;
        if (field.value == field.default_value) continue;
        const std::optional<FieldValue> value = detail::listed_value(field.kind, field.default_value);
        if (!value) continue;
        FormField free = field;
        free.flags &= ~FieldFlag::NoToggleToOff;
        if (auto applied = apply_field_value(document, free, *value, text_for_appearance()); !applied)
            return std::unexpected(applied.error());
        ++count;
    }
    if (auto recalculated = recalculate_form(document); !recalculated) return std::unexpected(recalculated.error());
    return count;
}

FormResult<void> apply_field_changes(cos::Document& document, const std::vector<ScriptFieldChange>& changes,
                                     FieldTextHook& hook) {
    if (auto applied = apply_script_field_changes(document, changes, ""); !applied) return applied;
    if (auto recalculated = recalculate_fields(document, hook); !recalculated)
        return std::unexpected(recalculated.error());
    return {};
}

}  // namespace zantorel::forms
