#include "zantorel/annot/addressing.hpp"

#include <cmath>

#include "zantorel/annot/appearance.hpp"
#include "zantorel/annot/pages.hpp"
#include "zantorel/annot/readers.hpp"
#include "zantorel/annot/updates.hpp"
#include "zantorel/base/utf8.hpp"

namespace zantorel::annot {

namespace {

bool is_small_finite(double v) { return std::isfinite(v) && std::abs(v) < 10'000'000; }
double clamp_unit(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

std::optional<Rgb> direct_fill(const cos::Dictionary& dict) {
    const std::vector<double> v = direct_numbers(dict, "IC");
    Rgb fill;
    switch (v.size()) {
        case 1: fill = {v[0], v[0], v[0]}; break;
        case 3: fill = {v[0], v[1], v[2]}; break;
        case 4: fill = {(1 - v[0]) * (1 - v[3]), (1 - v[1]) * (1 - v[3]), (1 - v[2]) * (1 - v[3])}; break;
        default: return std::nullopt;
    }
    if (!is_small_finite(fill.r) || !is_small_finite(fill.g) || !is_small_finite(fill.b)) return std::nullopt;
    return Rgb{clamp_unit(fill.r), clamp_unit(fill.g), clamp_unit(fill.b)};
}

bool has_drawn_width(std::string_view subtype) {
    return subtype == "Ink" || subtype == "Line" || subtype == "Square" || subtype == "Circle" ||
           subtype == "Polygon" || subtype == "PolyLine";
}

std::optional<double> border_style_width(const cos::Dictionary& dict) {
    if (const cos::Dictionary* bs = dict.get_dictionary("BS"))
        if (const cos::Object* w = bs->get("W"))
            if (const auto v = w->as_f64()) return *v;
    return 1.0;
}

NoteIcon note_icon(const cos::Dictionary& dict) {
    const auto icon = dict.get_name("Name");
    if (!icon) return NoteIcon::Note;
    for (int i = 0; i <= static_cast<int>(NoteIcon::Paragraph); ++i)
        if (name(static_cast<NoteIcon>(i)) == *icon) return static_cast<NoteIcon>(i);
    return NoteIcon::Note;
}

// The page's entry at the position, resolved; none past the end of Annots.
AnnotResult<cos::ObjectRef> resolved_entry(const cos::Document& doc, std::size_t page, std::size_t position) {
    auto id = page_id(doc, page);
    if (!id) return std::unexpected(id.error());
    const cos::Array annots = page_annots(doc, id->number);
    if (position >= annots.size()) return std::unexpected(AnnotError::no_comment(page, position));
    return doc.resolve(annots[position]);
}

}  // namespace

AnnotResult<cos::ObjectId> page_id(const cos::Document& doc, std::size_t page) {
    auto pages = annot_page_ids(doc);
    if (!pages) return std::unexpected(pages.error());
    if (page >= pages->size()) return std::unexpected(AnnotError::page_missing(page));
    return (*pages)[page];
}

cos::Array page_annots(const cos::Document& doc, std::uint32_t page_number) {
    const cos::ObjectRef page = doc.get_object(page_number);
    const cos::Dictionary* dict = page->as_dictionary();
    const cos::Object* annots = dict ? dict->get("Annots") : nullptr;
    if (!annots) return {};
    const cos::ObjectRef list = doc.resolve(*annots);
    if (const cos::Array* array = list->as_array()) return *array;
    return {};
}

AnnotResult<void> write_page_annots(cos::Document& doc, cos::ObjectId page, cos::Array items) {
    const cos::ObjectRef object = doc.get_object(page.number);
    if (const cos::Dictionary* dict = object->as_dictionary())
        if (const auto ref = dict->get_reference("Annots"); ref && doc.get_object(ref->number)->as_array()) {
            doc.set_object(ref->number, ref->generation, cos::Object::array(std::move(items)));
            return {};
        }
    return write_annots_key(doc, page, std::move(items));
}

AnnotResult<std::size_t> append_to_annots(cos::Document& doc, cos::ObjectId page, cos::ObjectId annot) {
    cos::Array annots = page_annots(doc, page.number);
    const std::size_t position = annots.size();
    annots.push_back(cos::Object::reference(annot));
    if (auto written = write_page_annots(doc, page, std::move(annots)); !written) return std::unexpected(written.error());
    return position;
}

AnnotResult<CommentLocation> locate_comment(cos::Document& doc, std::size_t page, std::size_t position) {
    auto id = page_id(doc, page);
    if (!id) return std::unexpected(id.error());
    cos::Array annots = page_annots(doc, id->number);
    if (position >= annots.size()) return std::unexpected(AnnotError::no_comment(page, position));
    const cos::Object& entry = annots[position];
    if (const auto ref = entry.as_reference()) {
        if (!doc.get_object(ref->number)->as_dictionary()) return std::unexpected(AnnotError::no_comment(page, position));
        return CommentLocation{*id, *ref};
    }
    if (entry.kind() != cos::ObjectKind::Dictionary) return std::unexpected(AnnotError::no_comment(page, position));
    const auto added = doc.add_object(entry);
    if (!added) return std::unexpected(AnnotError::message_text("the document has no free object number left"));
    annots[position] = cos::Object::reference(*added);
    if (auto written = write_page_annots(doc, *id, std::move(annots)); !written) return std::unexpected(written.error());
    return CommentLocation{*id, *added};
}

std::int64_t annot_flags(const cos::Document& doc, const cos::Dictionary& dict) {
    const cos::Object* f = dict.get("F");
    if (!f) return 0;
    return doc.resolve(*f)->as_integer().value_or(0);
}

std::int64_t object_flags(const cos::Document& doc, std::uint32_t number) {
    const cos::ObjectRef object = doc.get_object(number);
    const cos::Dictionary* dict = object->as_dictionary();
    return dict ? annot_flags(doc, *dict) : 0;
}

AnnotResult<void> ensure_unlocked(const cos::Document& doc, cos::ObjectId comment) {
    if (object_flags(doc, comment.number) & kLockedFlag)
        return std::unexpected(AnnotError::message_text("the comment is locked"));
    return {};
}

std::optional<Comment> read_comment(const cos::Document& doc, std::size_t page, std::size_t position) {
    auto entry = resolved_entry(doc, page, position);
    if (!entry) return std::nullopt;
    const cos::Dictionary* dict = (*entry)->as_dictionary();
    if (!dict) return std::nullopt;
    const auto subtype = dict->get_name("Subtype");
    if (!subtype) return std::nullopt;

    Comment c;
    c.subtype = base::utf8_lossy(*subtype);
    if (*subtype == "FreeText") {
        c.colour = parse_default_appearance(*dict).colour;
    } else if (const std::vector<double> v = direct_numbers(*dict, "C"); v.size() == 3) {
        c.colour = Rgb{v[0], v[1], v[2]};
    }
    c.fill = direct_fill(*dict);
    if (const cos::Object* ca = dict->get("CA")) c.opacity = ca->as_f64().value_or(1);
    if (has_drawn_width(*subtype)) c.width = border_style_width(*dict);
    c.author = resolved_text(doc, *dict, "T").value_or("");
    c.subject = resolved_text(doc, *dict, "Subj").value_or("");
    c.modified = resolved_text(doc, *dict, "M");
    if (*subtype == "Text") c.icon = note_icon(*dict);
    c.line_endings = comment_line_endings(*dict);
    c.locked = (annot_flags(doc, *dict) & kLockedFlag) != 0;
    c.fillable = *subtype == "Square" || *subtype == "Circle" || *subtype == "Polygon";
    c.can_restyle = build_appearance(*dict).has_value();
    return c;
}

std::optional<std::vector<LineEnding>> comment_line_endings(const cos::Dictionary& dict) {
    const auto subtype = dict.get_name("Subtype");
    if (subtype == "FreeText") {
        if (!dict.contains_key("CL")) return std::nullopt;
        const auto le = dict.get_name("LE").value_or("None");
        const auto ending = line_ending_from_name(le);
        if (!ending) return std::nullopt;
        return std::vector<LineEnding>{*ending};
    }
    if (subtype == "Line" || subtype == "PolyLine") {
        const cos::Object* le = dict.get("LE");
        if (!le) return std::vector<LineEnding>{LineEnding::None, LineEnding::None};
        const cos::Array* array = le->as_array();
        if (!array || array->size() != 2) return std::nullopt;
        return read_line_ending_list(*array);
    }
    return std::nullopt;
}

bool is_comment_subtype(std::string_view subtype) {
    static constexpr std::string_view kNotComments[] = {"Link",  "Widget",  "Popup",       "Screen",   "Movie",
                                                       "RichMedia", "3D", "TrapNet", "PrinterMark", "Watermark"};
    for (std::string_view s : kNotComments)
        if (s == subtype) return false;
    return true;
}

bool has_visible_fill_sign_items(const cos::Document& doc) {
    auto pages = annot_page_ids(doc);
    if (!pages) return false;
    for (const cos::ObjectId& page : *pages)
        for (const cos::Object& entry : page_annots(doc, page.number)) {
            const cos::ObjectRef annot = doc.resolve(entry);
            const cos::Dictionary* dict = annot->as_dictionary();
            if (!dict) continue;
            if (annot_flags(doc, *dict) & (kHiddenFlag | kNoViewFlag)) continue;
            if (is_fill_sign_item(doc, *dict)) return true;
        }
    return false;
}

AnnotResult<std::int64_t> comment_picture_rotation(const cos::Document& doc, std::size_t page, std::size_t position) {
    auto entry = resolved_entry(doc, page, position);
    if (!entry) return std::unexpected(entry.error());
    const cos::Dictionary* dict = (*entry)->as_dictionary();
    if (!dict) return 0;
    const std::int64_t v = dict->get_integer("ZTPictureRotate").value_or(0);
    std::int64_t r = v % 360;
    if (r < 0) r += 360;
    return (r / 90) * 90;
}

AnnotResult<std::optional<cos::ObjectId>> signature_picture(const cos::Document& doc, std::size_t page,
                                                            std::size_t position) {
    auto entry = resolved_entry(doc, page, position);
    if (!entry) return std::unexpected(entry.error());
    const cos::Dictionary* dict = (*entry)->as_dictionary();
    if (!dict || dict->get_name("Subtype") != "Stamp") return std::nullopt;
    const auto stamp = dict->get_name("Name");
    if (stamp != "ZTCustomInitials" && stamp != "ZTCustomSignature") return std::nullopt;
    const cos::Object* image = dict->get("ZTPictureImage");
    if (!image || image->as_bool() != true) return std::nullopt;
    return dict->get_reference("ZTPicture");
}

}  // namespace zantorel::annot
