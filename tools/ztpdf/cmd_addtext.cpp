// ztpdf addtext IN OUT FONT TEXT: shapes one line of text with a user font, embeds
// the font whole as a Type0 font and shows the line near the top of page 1.
#include <cstdio>
#include <expected>
#include <string>

#include "cmd_common_save.hpp"
#include "command.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/content/page.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/fonts/admission.hpp"
#include "zantorel/fonts/shaping.hpp"
#include "zantorel/fonts/type0.hpp"

namespace {

namespace base = zantorel::base;
namespace cos = zantorel::cos;
namespace fonts = zantorel::fonts;

constexpr double kTextSize = 24;
constexpr double kMargin = 72;

// A direct copy of a dictionary value (resolving a reference), or an empty one.
cos::Dictionary dictionary_value(const cos::Document& doc, const cos::Object* value) {
    if (!value) return {};
    auto dict = doc.resolved_dictionary(*value);
    return dict ? *dict : cos::Dictionary{};
}

std::optional<cos::ObjectId> add_stream(cos::Document& doc, std::string_view data) {
    return doc.add_object(cos::Object::stream(cos::Stream::make(cos::Dictionary{}, data)));
}

std::expected<void, std::string> add_text_line(cos::Document& doc, base::ByteView font, std::string_view text) {
    auto names = fonts::load_embeddable_font(font);
    if (!names) return std::unexpected(names.error());
    auto row = fonts::shape_text_row(font, text);
    if (!row) return std::unexpected(row.error());
    auto pages = zantorel::content::list_pages(doc);
    if (pages.empty()) return std::unexpected(std::string("the document has no pages"));
    const auto& first = pages.front();
    auto own = doc.get_object(first.id.number);
    if (!own->as_dictionary()) return std::unexpected(std::string("page 1 is not a dictionary"));
    cos::Dictionary page = *own->as_dictionary();

    cos::Dictionary resources = dictionary_value(doc, first.dict.get("Resources"));
    cos::Dictionary font_resources = dictionary_value(doc, resources.get("Font"));
    auto resource = fonts::embed_type0_font(doc, font_resources, font, names->family, fonts::shaped_row_mappings(*row));
    if (!resource) return std::unexpected(resource.error());
    resources.set("Font", cos::Object::from_dictionary(std::move(font_resources)));

    auto box = zantorel::content::page_crop_box(first.dict, doc);
    std::string content = "Q\nq\n0 g\n" +
                          fonts::shaped_row_content(*resource, *row, kTextSize, box.x0 + kMargin,
                                                    box.y1 - kMargin - kTextSize) +
                          "Q\n";
    auto save_state = add_stream(doc, "q\n");
    auto added = add_stream(doc, content);
    if (!save_state || !added) return std::unexpected(std::string("the document has no free object number left"));

    cos::Array contents{cos::Object::reference(*save_state)};
    if (const cos::Object* old = page.get("Contents")) {
        if (old->is_reference()) {
            auto target = doc.resolve(*old);
            if (const cos::Array* list = target->as_array()) contents.insert(contents.end(), list->begin(), list->end());
            else contents.push_back(*old);
        } else if (const cos::Array* list = old->as_array()) {
            contents.insert(contents.end(), list->begin(), list->end());
        }
    }
    contents.push_back(cos::Object::reference(*added));
    page.set("Resources", cos::Object::from_dictionary(std::move(resources)));
    page.set("Contents", cos::Object::array(std::move(contents)));
    doc.set_object(first.id.number, first.id.generation, cos::Object::from_dictionary(std::move(page)));
    return {};
}

int run_addtext(std::span<const std::string> args) {
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: ztpdf addtext IN OUT FONT TEXT\n");
        return 2;
    }
    auto input = base::read_file(args[0]);
    if (!input) {
        std::fprintf(stderr, "ztpdf addtext: %s\n", input.error().c_str());
        return 1;
    }
    auto font = base::read_file(args[2]);
    if (!font) {
        std::fprintf(stderr, "ztpdf addtext: %s\n", font.error().c_str());
        return 1;
    }
    auto doc = cos::Document::open(base::SharedBytes(std::move(*input)), std::nullopt);
    if (!doc) {
        std::fprintf(stderr, "ztpdf addtext: %s\n", doc.error().message().c_str());
        return 1;
    }
    if (auto ok = add_text_line(*doc, *font, args[3]); !ok) {
        std::fprintf(stderr, "ztpdf addtext: %s\n", ok.error().c_str());
        return 1;
    }
    return ztpdf::save_document_to(*doc, args[1], "addtext") ? 0 : 1;
}

ztpdf::Registration registration({"addtext", "IN OUT FONT TEXT", run_addtext});

}  // namespace
