// Form XObjects under redaction: a form is never changed in place. Its content is
// interpreted with the CTM of the drawing, and when anything in it changes a
// rewritten copy is stored under a fresh name that only this Do draws. A soft mask's
// group is a form too: a graphics state whose mask group changes is copied with the
// group's copy under a fresh name that only this gs sets.
#include "run.hpp"

namespace zantorel::redact {

using content::Operation;
using cos::Object;

geom::Matrix stream_matrix(const cos::Document& document, const cos::Dictionary& form) {
    const Object* value = form.get("Matrix");
    if (!value) return geom::Matrix::identity();
    const cos::ObjectRef resolved = document.resolve(*value);
    const cos::Array* items = resolved->as_array();
    if (!items) return geom::Matrix::identity();
    return content::matrix_from_operands(*items).value_or(geom::Matrix::identity());
}

std::optional<geom::Rect> stream_box(const cos::Document& document, const cos::Dictionary& form) {
    const Object* value = form.get("BBox");
    if (!value) return std::nullopt;
    const cos::ObjectRef resolved = document.resolve(*value);
    const cos::Array* items = resolved->as_array();
    if (!items) return std::nullopt;
    std::vector<double> numbers;
    for (const Object& item : *items)
        if (item.kind() == cos::ObjectKind::Integer || item.kind() == cos::ObjectKind::Real)
            numbers.push_back(*item.as_f64());
    if (numbers.size() != 4) return std::nullopt;
    return geom::Rect::from_corners(numbers[0], numbers[1], numbers[2], numbers[3]);
}

namespace detail {

void ContentRun::drop_form(const Operation& op, cos::ObjectId id) {
    if (interp_.count_only) return emit(op);
    ++interp_.summary->forms_removed;
    mark_changed();
    release(std::string(*op.name_operand(0)), id);
}

FormCopy ContentRun::copy_form(cos::ObjectId id, const cos::Stream& form, const geom::Matrix& ctm) {
    using Kind = FormCopy::Kind;
    if (interp_.depth >= kMaxFormDepth) return FormCopy::unreadable("forms are nested too deeply in it");
    auto decoded = form.decoded_data_strict_limited(document_.decode_limit());
    if (!decoded) return FormCopy::unreadable("its data does not decode: " + decoded.error().message());
    if (++interp_.forms_entered > kMaxFormsPerRun) {
        interp_.failed = true;
        return FormCopy::failed();
    }
    const auto own_resources = form.dict.get("Resources") ? document_.resolved_dictionary(*form.dict.get("Resources"))
                                                          : std::nullopt;
    const cos::Dictionary& resources = own_resources ? *own_resources : resources_;

    auto set_aside = std::move(interp_.font_cache);
    interp_.font_cache.clear();
    const std::uint64_t glyphs_before = interp_.summary->glyphs_removed;
    const base::ByteVec& content = *decoded;
    interp_.open(id);
    ContentRewrite nested = interp_.rewrite(document_, std::span(&content, 1), resources, ctm);
    interp_.close();
    interp_.font_cache = std::move(set_aside);
    if (interp_.failed) return FormCopy::failed();
    if (nested.unreadable) return FormCopy::unreadable("its content is damaged");

    FormCopy out;
    out.paints_inherited_fill = nested.paints_inherited_fill;
    out.paints_inherited_stroke = nested.paints_inherited_stroke;
    result_.hits += nested.hits;
    result_.vertical_text = result_.vertical_text || nested.vertical_text;
    result_.released_objects.insert(result_.released_objects.end(), nested.released_objects.begin(),
                                    nested.released_objects.end());
    for (RewrittenForm& rewritten : nested.rewritten_forms) result_.rewritten_forms.push_back(std::move(rewritten));
    if (interp_.count_only) return out;
    if (interp_.summary->glyphs_removed != glyphs_before) glyphs_lost();
    const std::optional<base::ByteVec>& new_bytes = nested.pieces.front();
    if (!new_bytes && !nested.changes_resources()) return out;

    cos::Dictionary dict = form.dict;
    dict.remove("Length");
    dict.remove("PieceInfo");
    dict.remove("Metadata");
    const base::ByteVec& after = new_bytes ? *new_bytes : content;
    if (own_resources || nested.changes_resources())
        dict.set("Resources", Object::from_dictionary(
                                  resources_after_rewrite(document_, resources, nested, std::span(&after, 1))));
    auto changes = compare_marked_content(document_, resources, base::ByteView(content), base::ByteView(after));
    if (!changes) {
        interp_.failed = true;
        return FormCopy::failed();
    }
    cos::Stream stream = new_bytes ? cos::Stream::new_flate(std::move(dict), base::ByteView(*new_bytes))
                                   : cos::Stream::windowed(std::move(dict), form.data, form.start, form.end);
    const auto new_id = document_.add_object(Object::stream(std::move(stream)));
    if (!new_id) {
        interp_.failed = true;
        return FormCopy::failed();
    }
    result_.rewritten_forms.push_back({std::move(*changes), id, *new_id});
    ++interp_.summary->forms_rewritten;
    mark_changed();
    out.kind = Kind::Replaced;
    out.id = *new_id;
    return out;
}

void ContentRun::form_xobject(const Operation& op, cos::ObjectId id, const cos::Stream& form) {
    // A form that draws itself is drawn once, wherever its inner drawings would land.
    if (interp_.is_open(id)) return drop_form(op, id);
    const geom::Matrix ctm = geom::Matrix::multiply(stream_matrix(document_, form.dict), state_.ctm);
    // Every form is read whatever its box: text it shows outside the box is clipped
    // from view but is still text of the page, there for any reader to take.
    if (interp_.depth >= kMaxFormDepth) {
        interp_.refusal = "form /" + std::string(*op.name_operand(0)) + " (object " + std::to_string(id.number) +
                          ") is nested " + std::to_string(interp_.depth + 1) +
                          " forms deep, too deep to be read, so what it draws under the marks can't be removed";
        interp_.failed = true;
        return;
    }
    const FormCopy copy = copy_form(id, form, ctm);
    switch (copy.kind) {
        case FormCopy::Kind::Failed: return;
        // A form that can't be read goes with the areas its box may draw under; one
        // whose box misses them stays as it is.
        case FormCopy::Kind::Unreadable:
            if (!interp_.page_area && interp_.hidden_groups.empty()) {
                if (const auto box = stream_box(document_, form.dict);
                    box && !any_area_overlaps(interp_.areas, box->transform(ctm))) {
                    pattern_used(true, true);
                    return emit(op);
                }
            }
            return drop_form(op, id);
        case FormCopy::Kind::Unchanged:
            if (!interp_.count_only) pattern_used(copy.paints_inherited_fill, copy.paints_inherited_stroke);
            return emit(op);
        case FormCopy::Kind::Replaced: break;
    }
    pattern_used(copy.paints_inherited_fill, copy.paints_inherited_stroke);
    const std::string fresh = fresh_redacted_name(interp_, xobjects_);
    xobjects_.set(fresh, Object::reference(copy.id));
    result_.added_names.emplace_back(fresh, copy.id);
    release(std::string(*op.name_operand(0)), id);
    mark_changed();
    emit(Operation("Do", {Object::name(fresh)}));
}

void ContentRun::graphics_state(const Operation& op) {
    const auto name = op.name_operand(0);
    if (!name) return emit(op);
    if (!graphics_states_) graphics_states_ = resource_subdictionary(document_, resources_, "ExtGState");
    const Object* entry = graphics_states_->get(*name);
    const auto state = entry ? document_.resolved_dictionary(*entry) : std::nullopt;
    const Object* mask_value = state ? state->get("SMask") : nullptr;
    const auto mask = mask_value ? document_.resolved_dictionary(*mask_value) : std::nullopt;
    const Object* group_value = mask ? mask->get("G") : nullptr;
    const auto group_id = group_value ? group_value->as_reference() : std::nullopt;
    if (!group_id) return emit(op);
    const cos::ObjectRef object = document_.get_object(group_id->number);
    const cos::Stream* group = object->as_stream();
    if (!group) return emit(op);
    // The group is drawn in the user space in force when the state is set.
    // Like a form, the group is read whatever its box.
    const geom::Matrix ctm = geom::Matrix::multiply(stream_matrix(document_, group->dict), state_.ctm);
    // A state set again under the same CTM draws the same mask: its copy is made once.
    for (const MaskCopy& made : mask_copies_) {
        if (made.name != *name || !(made.ctm == ctm)) continue;
        if (!made.copy) return emit(op);
        mark_changed();
        return emit(Operation("gs", {Object::name(*made.copy)}));
    }
    const std::string what = "the soft mask group of graphics state /" + std::string(*name) + " (object " +
                             std::to_string(group_id->number) + ")";
    // A mask dropped or left as it is would change the page outside the marks or keep
    // what it draws under them: the run refuses.
    const auto refuse = [&](const std::string& why) {
        interp_.refusal = what + " " + why + ", so what it draws under the marks can't be removed";
        interp_.failed = true;
    };
    if (interp_.is_open(*group_id)) {
        if (interp_.count_only || interp_.areas.empty()) return emit(op);
        return refuse("draws itself");
    }
    const FormCopy copy = copy_form(*group_id, *group, ctm);
    switch (copy.kind) {
        case FormCopy::Kind::Failed: return;
        // Without marks (hidden content removed) the mask stays as it was.
        case FormCopy::Kind::Unreadable:
            if (interp_.count_only || interp_.areas.empty()) return emit(op);
            return refuse("can't be read (" + copy.problem + ")");
        case FormCopy::Kind::Unchanged:
            mask_copies_.push_back({std::string(*name), ctm, std::nullopt});
            return emit(op);
        case FormCopy::Kind::Replaced: break;
    }
    cos::Dictionary new_mask = *mask;
    new_mask.set("G", Object::reference(copy.id));
    cos::Dictionary new_state = *state;
    new_state.set("SMask", Object::from_dictionary(std::move(new_mask)));
    const auto new_id = document_.add_dictionary(std::move(new_state));
    if (!new_id) {
        interp_.failed = true;
        return;
    }
    const std::string fresh = fresh_redacted_name(interp_, *graphics_states_);
    graphics_states_->set(fresh, Object::reference(*new_id));
    result_.added_graphics_states.emplace_back(fresh, *new_id);
    mask_copies_.push_back({std::string(*name), ctm, fresh});
    mark_changed();
    emit(Operation("gs", {Object::name(fresh)}));
}

}  // namespace detail

}  // namespace zantorel::redact
