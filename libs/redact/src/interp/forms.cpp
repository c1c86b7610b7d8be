// Form XObjects under redaction: a form is never changed in place. Its content is
// interpreted with the CTM of the drawing, and when anything in it changes a
// rewritten copy is stored under a fresh name that only this Do draws.
#include "run.hpp"

namespace zantorel::redact::detail {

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

void ContentRun::drop_form(const Operation& op, cos::ObjectId id) {
    if (interp_.count_only) return emit(op);
    ++interp_.summary->forms_removed;
    mark_changed();
    release(std::string(*op.name_operand(0)), id);
}

void ContentRun::form_xobject(const Operation& op, cos::ObjectId id, const cos::Stream& form) {
    // A form that draws itself is drawn once, wherever its inner drawings would land.
    if (interp_.is_open(id)) return drop_form(op, id);
    const geom::Matrix ctm = geom::Matrix::multiply(stream_matrix(document_, form.dict), state_.ctm);
    if (!interp_.page_area && interp_.hidden_groups.empty()) {
        if (const auto box = stream_box(document_, form.dict); box && !any_area_overlaps(interp_.areas, box->transform(ctm)))
            return emit(op);
    }
    if (interp_.depth >= kMaxFormDepth) return drop_form(op, id);
    auto decoded = form.decoded_data_strict_limited(document_.decode_limit());
    if (!decoded) return drop_form(op, id);
    if (++interp_.forms_entered > kMaxFormsPerRun) {
        interp_.failed = true;
        return;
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
    if (interp_.failed) return;
    if (nested.unreadable) return drop_form(op, id);

    result_.hits += nested.hits;
    result_.vertical_text = result_.vertical_text || nested.vertical_text;
    result_.released_objects.insert(result_.released_objects.end(), nested.released_objects.begin(),
                                    nested.released_objects.end());
    for (RewrittenForm& rewritten : nested.rewritten_forms) result_.rewritten_forms.push_back(std::move(rewritten));
    if (interp_.count_only) return emit(op);
    if (interp_.summary->glyphs_removed != glyphs_before) glyphs_lost();
    const std::optional<base::ByteVec>& new_bytes = nested.pieces.front();
    if (!new_bytes && !nested.changes_resources()) return emit(op);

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
        return;
    }
    cos::Stream stream = new_bytes ? cos::Stream::new_flate(std::move(dict), base::ByteView(*new_bytes))
                                   : cos::Stream::windowed(std::move(dict), form.data, form.start, form.end);
    const auto new_id = document_.add_object(Object::stream(std::move(stream)));
    if (!new_id) {
        interp_.failed = true;
        return;
    }
    result_.rewritten_forms.push_back({std::move(*changes), id, *new_id});
    const std::string fresh = fresh_redacted_name(interp_, xobjects_);
    xobjects_.set(fresh, Object::reference(*new_id));
    result_.added_names.emplace_back(fresh, *new_id);
    release(std::string(*op.name_operand(0)), id);
    ++interp_.summary->forms_rewritten;
    mark_changed();
    emit(Operation("Do", {Object::name(fresh)}));
}

}  // namespace zantorel::redact::detail
