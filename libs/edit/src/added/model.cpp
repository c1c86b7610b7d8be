// The added-item records and their parameter dictionary as read back.
#include <cmath>

#include "zantorel/base/utf8.hpp"
#include "zantorel/edit/added.hpp"

namespace zantorel::edit {

namespace {

using cos::Object;

// The numbers of an array value (the array resolved; elements resolved only when
// asked), other elements passed over.
std::vector<double> numbers_of(const cos::Document& document, const Object* value, bool resolve_elements) {
    std::vector<double> out;
    if (!value) return out;
    const cos::ObjectRef array = document.resolve(*value);
    const cos::Array* elements = array->as_array();
    if (!elements) return out;
    for (const Object& element : *elements) {
        const std::optional<double> v =
            resolve_elements ? document.resolve(element)->as_f64() : element.as_f64();
        if (v) out.push_back(*v);
    }
    return out;
}

std::uint8_t quarter_turns_of(const cos::Dictionary& params) {
    const auto rotate = params.get_integer("Rotate");
    if (!rotate) return 0;
    std::int64_t r = *rotate % 360;
    if (r < 0) r += 360;
    return static_cast<std::uint8_t>(r / 90);
}

bool is_true(const cos::Dictionary& params, std::string_view key) {
    const Object* value = params.get(key);
    return value && value->as_bool() == true;
}

std::optional<AddedItem> read_image(const cos::Dictionary& params, const std::vector<double>& crop, geom::Rect rect) {
    const Object* image = params.get("Image");
    const auto id = image ? image->as_reference() : std::nullopt;
    if (!id) return std::nullopt;
    AddedImage out = AddedImage::make(rect, *id);
    if (crop.size() == 4) out.crop = {crop[0], crop[1], crop[2], crop[3]};
    out.quarter_turns = quarter_turns_of(params);
    out.flip_h = is_true(params, "FlipH");
    out.flip_v = is_true(params, "FlipV");
    return AddedItem(out);
}

AddedItem read_text(const cos::Document& document, const cos::Dictionary& params, geom::Rect rect) {
    AddedText out;
    out.rect = rect;
    const StandardFace face = parse_standard_font_name(params.get_name("Font").value_or("Helvetica"));
    out.family = face.family;
    out.bold = face.bold;
    out.italic = face.italic;
    const std::vector<double> color = numbers_of(document, params.get("Color"), true);
    if (color.size() == 3) out.color = {color[0], color[1], color[2]};
    if (const Object* text = params.get("Text")) {
        const cos::ObjectRef value = document.resolve(*text);
        if (const cos::PdfString* s = value->as_string()) out.text = cos::decode_text_string(s->view());
    }
    if (const Object* size = params.get("Size"))
        if (const auto v = size->as_f64()) out.size = *v;
    if (const auto align = params.get_integer("Align"); align && *align >= 0 && *align <= 3)
        out.align = static_cast<std::uint8_t>(*align);
    return out;
}

}  // namespace

std::string_view family_name(StandardFamily family) noexcept {
    switch (family) {
        case StandardFamily::Helvetica: return "Helvetica";
        case StandardFamily::Times: return "Times";
        case StandardFamily::Courier: return "Courier";
    }
    return "Helvetica";
}

fonts::StandardFont AddedText::standard_font() const noexcept {
    return static_cast<fonts::StandardFont>(4 * static_cast<int>(family) + (bold ? 1 : 0) + (italic ? 2 : 0));
}

geom::Rect AddedItem::rect() const noexcept { return text() ? text()->rect : image()->rect; }

AddedItem AddedItem::with_rect(geom::Rect rect) const {
    AddedItem copy = *this;
    if (AddedText* t = copy.text())
        t->rect = rect;
    else
        copy.image()->rect = rect;
    return copy;
}

std::string_view standard_font_name(StandardFamily family, bool bold, bool italic) noexcept {
    AddedText face;
    face.family = family;
    face.bold = bold;
    face.italic = italic;
    return fonts::standard_font_name(face.standard_font());
}

StandardFace parse_standard_font_name(std::string_view name) {
    const std::string text = base::utf8_lossy(name);
    StandardFace face;
    if (text.starts_with("Times"))
        face.family = StandardFamily::Times;
    else if (text.starts_with("Courier"))
        face.family = StandardFamily::Courier;
    face.bold = text.find("Bold") != std::string::npos;
    face.italic = text.find("Italic") != std::string::npos || text.find("Oblique") != std::string::npos;
    return face;
}

std::optional<AddedItem> read_added_item(const cos::Document& document, const cos::Dictionary& params) {
    const std::vector<double> rect = numbers_of(document, params.get("Rect"), false);
    if (rect.size() != 4) return std::nullopt;
    const geom::Rect box{rect[0], rect[1], rect[2], rect[3]};
    const auto kind = params.get_name("Kind");
    if (kind == "Image") return read_image(params, numbers_of(document, params.get("Crop"), false), box);
    if (kind == "Text") return read_text(document, params, box);
    return std::nullopt;
}

}  // namespace zantorel::edit
