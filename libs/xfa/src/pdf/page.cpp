// One laid-out page as a page object: its fills, lines, text runs and pictures drawn in
// a content stream (y turned upwards), its standard fonts and pictures as resources, and
// its field widgets as annotations.
#include <map>

#include "zantorel/content/content.hpp"
#include "zantorel/fonts/standard_text.hpp"
#include "zantorel/xfa/static_form.hpp"
#include "pdf/page_contents.hpp"

namespace zantorel::xfa {

namespace {

constexpr std::string_view kUndrawableText = "some of the form's text has characters the standard fonts can't draw";

struct PageWriting {
    std::string content;
    std::map<std::string, std::string, std::less<>> fonts;  // resource name -> base font
    cos::Dictionary xobjects;
    cos::Array annotations;
};

void warn_undrawable(StaticFormContext& context, std::string_view text) {
    const std::optional<char32_t> c = fonts::first_non_win_ansi_char(text);
    if (!c) return;
    for (const std::string& warning : context.warnings)
        if (warning.starts_with(kUndrawableText)) return;
    context.warnings.push_back(std::string(kUndrawableText) + " (the first is " + fonts::quoted_char_with_code(*c) +
                               "); they are shown as ? until Zantorel can embed fonts for them");
}

void draw_fill(PageWriting& out, const PageItem::Fill& fill, double height) {
    out.content += format_rgb(fill.r, fill.g, fill.b) + " rg " + format_number(fill.x) + " " +
                   format_number(height - (fill.y + fill.h)) + " " + format_number(fill.w) + " " +
                   format_number(fill.h) + " re f\n";
}

void draw_line(PageWriting& out, const PageItem::Line& line, double height) {
    out.content += "q " + format_rgb(line.r, line.g, line.b) + " RG " + format_number(line.width) + " w " +
                   (line.dashed ? "[2 2] 0 d " : "") + format_number(line.x0) + " " + format_number(height - line.y0) +
                   " m " + format_number(line.x1) + " " + format_number(height - line.y1) + " l S Q\n";
}

void draw_text(StaticFormContext& context, PageWriting& out, const PageItem::Text& text, double height) {
    warn_undrawable(context, text.text);
    const StandardFontResource font = standard_font_resource(text.style);
    out.fonts.emplace(std::string(font.resource), std::string(font.base_font));
    const base::ByteVec literal = content::content_literal_string(fonts::encode_win_ansi(text.text));
    out.content += "BT /" + std::string(font.resource) + " " + format_number(text.style.size) + " Tf " +
                   format_rgb(text.style.r, text.style.g, text.style.b) + " rg 1 0 0 1 " + format_number(text.x) + " " +
                   format_number(height - text.y) + " Tm ";
    out.content += base::as_chars(literal);
    out.content += " Tj ET\n";
}

XfaResult<void> draw_image(StaticFormContext& context, PageWriting& out, const PageItem::Image& image, double height,
                           std::size_t index) {
    auto xobject = write_picture(context, image);
    if (!xobject) return std::unexpected(xobject.error());
    if (!*xobject) return {};
    const std::string name = "Im" + std::to_string(index);
    out.xobjects.set(name, cos::Object::reference(**xobject));
    out.content += "q " + format_number(image.w) + " 0 0 " + format_number(image.h) + " " + format_number(image.x) + " " +
                   format_number(height - (image.y + image.h)) + " cm /" + name + " Do Q\n";
    return {};
}

cos::Dictionary page_resources(PageWriting& out) {
    cos::Dictionary fonts;
    for (const auto& [resource, base_font] : out.fonts) fonts.set(resource, standard_font_dictionary(base_font));
    cos::Dictionary resources;
    resources.set("Font", cos::Object::from_dictionary(std::move(fonts)));
    if (!out.xobjects.empty()) resources.set("XObject", cos::Object::from_dictionary(std::move(out.xobjects)));
    return resources;
}

}  // namespace

XfaResult<cos::ObjectId> add_new_object(cos::Document& document, cos::Object object) {
    if (auto id = document.add_object(std::move(object))) return *id;
    return std::unexpected(XfaError::message_text("the document has no free object number left for the form's pages"));
}

XfaResult<cos::ObjectId> write_page(StaticFormContext& context, const LaidOutPage& page, cos::ObjectId parent) {
    auto page_id = add_new_object(context.document, cos::Object::from_dictionary({}));
    if (!page_id) return page_id;
    PageWriting out;
    const double height = page.height;
    for (std::size_t index = 0; index < page.items.size(); ++index) {
        const PageItem& item = page.items[index];
        if (const auto* fill = item.as_fill()) {
            draw_fill(out, *fill, height);
        } else if (const auto* line = item.as_line()) {
            draw_line(out, *line, height);
        } else if (const auto* text = item.as_text()) {
            draw_text(context, out, *text, height);
        } else if (const auto* image = item.as_image()) {
            if (auto drawn = draw_image(context, out, *image, height, index); !drawn) return std::unexpected(drawn.error());
        } else if (const auto* field = item.as_field(); field && field->widget) {
            auto widget = write_widget(context, *field->widget, height, *page_id);
            if (!widget) return widget;
            out.annotations.push_back(cos::Object::reference(*widget));
        }
    }
    cos::Dictionary resources = page_resources(out);
    auto contents = context.page_contents ? add_new_object(context.document, cos::Object::null())
                                          : add_new_object(context.document, cos::Object::stream(cos::Stream::new_flate(
                                                                                 {}, base::as_bytes(out.content))));
    if (!contents) return contents;
    if (context.page_contents) context.page_contents->add(*contents, std::move(out.content));
    cos::Dictionary dict;
    dict.set("Type", cos::Object::name("Page"));
    dict.set("Parent", cos::Object::reference(parent));
    dict.set("MediaBox", cos::Object::array({cos::Object::real(0), cos::Object::real(0), cos::Object::real(page.width),
                                             cos::Object::real(page.height)}));
    dict.set("Resources", cos::Object::from_dictionary(std::move(resources)));
    dict.set("Contents", cos::Object::reference(*contents));
    if (!out.annotations.empty()) dict.set("Annots", cos::Object::array(std::move(out.annotations)));
    context.document.set_object(page_id->number, page_id->generation, cos::Object::from_dictionary(std::move(dict)));
    return *page_id;
}

}  // namespace zantorel::xfa
