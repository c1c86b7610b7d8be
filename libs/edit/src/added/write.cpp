// Writing one added item into page content: the checks, the content of a text or
// an image item, the resources it needs and its parameter dictionary.
#include <algorithm>
#include <cmath>

#include "../lib/objects.hpp"
#include "content_text.hpp"
#include "scripts.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/content/content.hpp"
#include "zantorel/edit/added.hpp"
#include "zantorel/edit/added_text.hpp"
#include "zantorel/edit/lib.hpp"
#include "zantorel/fonts/standard_text.hpp"

namespace zantorel::edit {

namespace {

using cos::Dictionary;
using cos::Object;
using detail::any_char;

std::string n(double x) { return format_number(x); }

std::string matrix_text(const geom::Matrix& m) {
    return n(m.a) + " " + n(m.b) + " " + n(m.c) + " " + n(m.d) + " " + n(m.e) + " " + n(m.f);
}

bool finite_rect(const geom::Rect& r) {
    return std::isfinite(r.x0) && std::isfinite(r.y0) && std::isfinite(r.x1) && std::isfinite(r.y1);
}

std::optional<EditError> check_item(const AddedItem& item, const ScriptFaces& faces) {
    const geom::Rect r = item.rect();
    if (!finite_rect(r)) return EditError::message_text("invalid position");
    if (item.image()) {
        if (std::fabs(r.x1 - r.x0) < 1 || std::fabs(r.y1 - r.y0) < 1)
            return EditError::message_text("the image is too small");
        return std::nullopt;
    }
    const AddedText& text = *item.text();
    if (base::trim_white_space(text.text).empty()) return EditError::message_text("type some text first");
    if (!std::isfinite(text.size) || text.size < 1 || text.size > 500)
        return EditError::message_text("the font size must be between 1 and 500 points");
    if (std::fabs(r.x1 - r.x0) < 1) return EditError::message_text("the text box is too narrow");
    if (any_char(text.text, detail::is_thai) && !faces.has_face(ShapingFace::Thai))
        return thai_text_error(ShapingFailure::FaceMissing, {});
    const bool arabic_without_face =
        any_char(text.text, detail::is_arabic_letter) && !faces.has_face(ShapingFace::Arabic);
    const std::optional<char32_t> undrawable = arabic_without_face
                                                   ? first_undrawable_char_skipping_arabic(text.text, faces)
                                                   : first_unsupported_char(text, faces);
    if (undrawable) return standard_font_error(*undrawable);
    return std::nullopt;
}

Object real_array(std::span<const double> values) {
    cos::Array out;
    for (double v : values) out.push_back(detail::finite_real(v));
    return Object::array(std::move(out));
}

Dictionary text_parameters(const AddedText& item, std::size_t line_count, double user_unit) {
    const double left = std::min(item.rect.x0, item.rect.x1), right = std::max(item.rect.x0, item.rect.x1);
    const double top = std::max(item.rect.y0, item.rect.y1);
    const double bottom = top - 1.2 * item.size * static_cast<double>(std::max<std::size_t>(line_count, 1));
    Dictionary params;
    params.set("Kind", Object::name("Text"));
    params.set("Text", Object::string(cos::encode_text_string(item.text)));
    params.set("Font", Object::name(standard_font_name(item.family, item.bold, item.italic)));
    params.set("Size", Object::real(item.size));
    params.set("Color", real_array(item.color));
    params.set("Align", Object::from_i64(item.align));
    params.set("Rect", real_array(std::array{left, bottom, right, top}));
    if (user_unit != 1) params.set("UserUnit", Object::real(user_unit));
    return params;
}

Dictionary image_parameters(const AddedImage& item, double user_unit) {
    const geom::Rect r = geom::Rect::from_corners(item.rect.x0, item.rect.y0, item.rect.x1, item.rect.y1);
    Dictionary params;
    params.set("Kind", Object::name("Image"));
    params.set("Image", Object::reference(item.image));
    params.set("Rect", real_array(std::array{r.x0, r.y0, r.x1, r.y1}));
    if (item.quarter_turns != 0) params.set("Rotate", Object::from_i64(std::int64_t(item.quarter_turns) * 90));
    if (item.flip_h) params.set("FlipH", Object::boolean(true));
    if (item.flip_v) params.set("FlipV", Object::boolean(true));
    if (std::ranges::any_of(item.crop, [](double v) { return v != 0; })) params.set("Crop", real_array(item.crop));
    if (user_unit != 1) params.set("UserUnit", Object::real(user_unit));
    return params;
}

// The fonts and XObjects an item's content uses.
struct NewResources {
    Dictionary fonts;
    Dictionary xobjects;
};

Dictionary standard_font_dictionary(const AddedText& item) {
    const fonts::StandardFont face = item.standard_font();
    Dictionary font;
    font.set("Type", Object::name("Font"));
    font.set("Subtype", Object::name("Type1"));
    font.set("BaseFont", Object::name(fonts::standard_font_name(face)));
    const bool courier = item.family == StandardFamily::Courier;
    const bool beyond_ascii = std::ranges::any_of(item.text, [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    if (!courier || beyond_ascii) font.set("Encoding", Object::name("WinAnsiEncoding"));
    return font;
}


void write_standard_text(const AddedText& item, const std::vector<AddedLine>& lines, std::string& content) {
    const fonts::StandardFont face = item.standard_font();
    const double left = std::min(item.rect.x0, item.rect.x1), right = std::max(item.rect.x0, item.rect.x1);
    const double top = std::max(item.rect.y0, item.rect.y1), box_width = right - left;
    content += "BT /" + standard_font_resource_name(face) + " " + n(item.size) + " Tf " + detail::colour_operands(item.color) +
               " rg\n";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i].text;
        const double w = fonts::standard_font_text_width(face, line, item.size);
        double x = left;
        if (item.align == 1) x = left + (box_width - w) / 2;
        if (item.align == 2) x = right - w;
        const double y = top - item.size * (0.95 + 1.2 * static_cast<double>(i));
        const auto spaces = static_cast<double>(std::ranges::count(line, ' '));
        const bool last = i + 1 == lines.size();
        const double t = item.align == 3 && spaces > 0 && !last ? std::max(box_width - w, 0.0) / spaces : 0;
        content += "1 0 0 1 " + n(x) + " " + n(y) + " Tm " + n(t) + " Tw " +
                   detail::literal_text(fonts::encode_win_ansi(line)) + " Tj\n";
    }
    content += "ET\n";
}

// Whether the text goes the shaped way: Thai, or any character of the Arabic
// ranges. Without the Arabic face that way refuses with its message, for a new item
// and an edited one alike: the standard faces would write every letter as "?".
bool needs_shaping(const AddedText& item) {
    return any_char(item.text, detail::is_thai) || any_char(item.text, detail::is_arabic_script);
}

EditResult<std::size_t> write_text_body(cos::Document& document, const AddedText& item,
                                        const Dictionary& used_fonts, NewResources& resources, std::string& content,
                                        const ScriptFaces& faces) {
    const std::vector<AddedLine> lines = wrap_added_text(item, faces);
    resources.fonts.set(standard_font_resource_name(item.standard_font()),
                        Object::from_dictionary(standard_font_dictionary(item)));
    if (!needs_shaping(item)) {
        write_standard_text(item, lines, content);
        return lines.size();
    }
    std::vector<ShapedLine> shaped;
    shaped.reserve(lines.size());
    for (const AddedLine& line : lines) {
        auto one = shape_added_text_line(item, line.text, line.right_to_left, faces);
        if (!one) return std::unexpected(one.error());
        shaped.push_back(std::move(*one));
    }
    if (auto written = write_shaped_added_text(document, item, shaped, used_fonts, resources.fonts, content, faces);
        !written)
        return std::unexpected(written.error());
    return lines.size();
}

EditResult<void> write_image_body(const cos::Document& document, const AddedImage& item, NewResources& resources,
                                  std::string& content) {
    const cos::ObjectRef image = document.get_object(item.image.number);
    const cos::Stream* stream = image->as_stream();
    if (!stream || stream->dict.get_name("Subtype") != "Image") return edit_failure("not an image");
    const std::string name = "ZTImg" + std::to_string(item.image.number);
    resources.xobjects.set(name, Object::reference(item.image));
    const auto inset = [](double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 0.45) : 0.0; };
    const double l = inset(item.crop[0]), b = inset(item.crop[1]), r = inset(item.crop[2]), t = inset(item.crop[3]);
    const double sx = 1 / (1 - l - r), sy = 1 / (1 - b - t);
    geom::Matrix c{sx, 0, 0, sy, -l * sx, -b * sy};
    if (item.flip_h) c = geom::Matrix::multiply(c, {-1, 0, 0, 1, 1, 0});
    if (item.flip_v) c = geom::Matrix::multiply(c, {1, 0, 0, -1, 0, 1});
    for (std::uint8_t k = 0; k < item.quarter_turns % 4; ++k) c = geom::Matrix::multiply(c, {0, 1, -1, 0, 1, 0});
    const geom::Rect box = geom::Rect::from_corners(item.rect.x0, item.rect.y0, item.rect.x1, item.rect.y1);
    c = geom::Matrix::multiply(c, {box.width(), 0, 0, box.height(), box.x0, box.y0});
    content += n(box.x0) + " " + n(box.y0) + " " + n(box.width()) + " " + n(box.height()) + " re W n\n";
    content += matrix_text(c) + " cm /" + name + " Do\n";
    return {};
}

// Sets each new entry into the resource copy's category, which becomes direct.
void merge_category(const cos::Document& document, Dictionary& resources, std::string_view category,
                    Dictionary entries) {
    if (entries.empty()) return;
    Dictionary merged = detail::dictionary_copy(document, resources.get(category));
    for (auto& [key, value] : entries) merged.set(key, std::move(value));
    resources.set(std::string(category), Object::from_dictionary(std::move(merged)));
}

bool stream_is_behind(const cos::Document& document, cos::ObjectId id) {
    const cos::ObjectRef stream = document.get_object(id.number);
    const Dictionary* dict = stream->as_dictionary();
    const Object* behind = dict ? dict->get(kBehindKey) : nullptr;
    return behind && behind->as_bool() == true;
}

}  // namespace

EditResult<cos::ObjectId> write_added_item(cos::Document& document, std::uint64_t page_index, const AddedItem& item,
                                           std::optional<cos::ObjectId> earlier, const ScriptFaces& faces) {
    if (auto refusal = check_item(item, faces)) return std::unexpected(*refusal);
    auto page = page_entry_at(document, page_index);
    if (!page) return std::unexpected(page.error());
    const geom::Matrix upright = content::page_upright_matrix(page->dict, document);
    const double user_unit = content::page_user_unit(page->dict, document);

    Dictionary resources = detail::page_resources_copy(document, page->dict);
    if (earlier) prune_font_resources(document, resources, shaped_font_names_in(document, *earlier));
    const Dictionary used_fonts = detail::dictionary_copy(document, resources.get("Font"));

    std::string content = "q " + matrix_text(upright) + " cm\n";
    NewResources added;
    Dictionary params;
    if (const AddedText* text = item.text()) {
        auto lines = write_text_body(document, *text, used_fonts, added, content, faces);
        if (!lines) return std::unexpected(lines.error());
        params = text_parameters(*text, *lines, user_unit);
    } else {
        if (auto body = write_image_body(document, *item.image(), added, content); !body)
            return std::unexpected(body.error());
        params = image_parameters(*item.image(), user_unit);
    }
    content += "Q\n";

    merge_category(document, resources, "Font", std::move(added.fonts));
    merge_category(document, resources, "XObject", std::move(added.xobjects));
    if (auto stored = update_dictionary_object(document, page->id,
                                               [&](Dictionary& dict) {
                                                   dict.set("Resources", Object::from_dictionary(std::move(resources)));
                                               });
        !stored)
        return std::unexpected(stored.error());

    Dictionary stream_dict;
    if (earlier && stream_is_behind(document, *earlier)) stream_dict.set(std::string(kBehindKey), Object::boolean(true));
    stream_dict.set(std::string(kMarkKey), Object::name(kAddedMark));
    stream_dict.set(std::string(kAddedKey), Object::from_dictionary(std::move(params)));
    const base::ByteView bytes = base::as_bytes(std::string_view(content));
    Object stream = Object::stream(cos::Stream::new_flate(std::move(stream_dict), bytes));
    if (earlier) {
        document.set_object(earlier->number, earlier->generation, std::move(stream));
        return *earlier;
    }
    if (auto appended = append_marked_stream(document, *page, kAddedMark, bytes, false); !appended)
        return std::unexpected(appended.error());
    auto listed = page_content_list(document, *page);
    if (!listed) return std::unexpected(listed.error());
    const auto id = listed->empty() ? std::nullopt : listed->back().as_reference();
    if (!id) return edit_failure("could not add the content");
    document.set_object(id->number, id->generation, std::move(stream));
    return *id;
}

std::vector<std::string> shaped_font_names_in(const cos::Document& document, cos::ObjectId id) {
    const cos::ObjectRef object = document.get_object(id.number);
    const cos::Stream* stream = object->as_stream();
    if (!stream) return {};
    auto data = stream->decoded_data_limited(document.decode_limit());
    if (!data) return {};
    std::vector<std::string> names;
    const std::string_view bytes = base::as_chars(base::ByteView(*data));
    std::size_t i = 0;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; };
    while (i < bytes.size()) {
        while (i < bytes.size() && blank(bytes[i])) ++i;
        const std::size_t start = i;
        while (i < bytes.size() && !blank(bytes[i])) ++i;
        const std::string_view token = bytes.substr(start, i - start);
        if (token.starts_with("/ZTAr")) names.emplace_back(token.substr(1));
    }
    return names;
}

void prune_font_resources(const cos::Document& document, Dictionary& resources, std::span<const std::string> names) {
    if (names.empty()) return;
    const Object* value = resources.get("Font");
    if (!value) return;
    std::optional<Dictionary> fonts = document.resolved_dictionary(*value);
    if (!fonts || document.resolve(*value)->as_stream()) return;
    for (const std::string& name : names) fonts->remove(name);
    resources.set("Font", Object::from_dictionary(std::move(*fonts)));
}

}  // namespace zantorel::edit
