#include "zantorel/annot/redraw.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "zantorel/annot/addressing.hpp"
#include "zantorel/annot/appearance.hpp"
#include "zantorel/annot/pages.hpp"
#include "zantorel/annot/readers.hpp"
#include "zantorel/annot/updates.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/fonts/standard_text.hpp"

namespace zantorel::annot {

namespace {

bool has_normal_appearance(const cos::Document& doc, const cos::Dictionary& dict) {
    const cos::Object* ap = dict.get("AP");
    if (!ap) return false;
    const cos::ObjectRef resolved = doc.resolve(*ap);
    const cos::Dictionary* ap_dict = resolved->as_dictionary();
    return ap_dict && ap_dict->contains_key("N");
}

std::string subtype_text(const cos::Dictionary& dict) { return base::utf8_lossy(dict.get_name("Subtype").value_or("")); }

AnnotError no_object_number() { return AnnotError::message_text("the document has no free object number left"); }

// Notes and attachments smaller than this are drawn at icon size in the display copy:
// some makers give them a sliver of a Rect that readers stretch their icon into.
constexpr double kIconSize = 20;

bool is_icon_comment(const cos::Dictionary& dict) {
    const auto subtype = dict.get_name("Subtype");
    return subtype == "Text" || subtype == "FileAttachment";
}

// The icon's box at the top-left corner of a Rect narrower and lower than an icon.
std::optional<Rect> icon_box(const cos::Dictionary& dict) {
    const cos::Array* rect = dict.get_array("Rect");
    if (!rect || rect->size() != 4) return std::nullopt;
    double v[4];
    for (std::size_t i = 0; i < 4; ++i) {
        const auto n = (*rect)[i].as_f64();
        if (!n || !std::isfinite(*n)) return std::nullopt;
        v[i] = *n;
    }
    const double x0 = std::min(v[0], v[2]), y1 = std::max(v[1], v[3]);
    if (std::abs(v[2] - v[0]) >= kIconSize || std::abs(v[3] - v[1]) >= kIconSize) return std::nullopt;
    return Rect{x0, y1 - kIconSize, x0 + kIconSize, y1};
}

// Gives every small note and attachment of `from` an icon-sized Rect in `copy`; true
// when anything changed.
bool widen_small_icons(const cos::Document& from, std::optional<cos::Document>& copy) {
    auto pages = annot_page_ids(from);
    if (!pages) return false;
    bool changed = false;
    for (const cos::ObjectId& page : *pages)
        for (const cos::Object& entry : page_annots(from, page.number)) {
            const auto id = entry.as_reference();
            if (!id) continue;
            const cos::Document& current = copy ? *copy : from;
            cos::Object object = *current.get_object(id->number);
            cos::Dictionary* dict = object.as_dictionary_mut();
            if (!dict || !is_icon_comment(*dict)) continue;
            const auto box = icon_box(*dict);
            if (!box) continue;
            dict->set("Rect", rect_array(*box));
            if (!copy) copy = from;
            copy->set_object(id->number, id->generation, std::move(object));
            changed = true;
        }
    return changed;
}

}  // namespace

std::string redraw_refusal(std::string_view label, char32_t c) {
    char code[16];
    std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(c));
    return "Zantorel can't redraw this comment: the standard fonts can't draw \"" + fonts::escaped_char(c) + "\" (U+" +
           code + ") in " + std::string(label) + ", which would then show as ? (the comment was left as it is)";
}

AnnotResult<void> check_redrawable(const cos::Document& doc, const cos::Dictionary& dict) {
    if (!has_normal_appearance(doc, dict)) return {};
    if (fonts::has_undrawn_record(dict)) return {};
    if (const auto undrawable = first_undrawable_char(dict))
        return std::unexpected(AnnotError::undrawable(redraw_refusal(undrawable->label, undrawable->character)));
    return {};
}

std::optional<cos::Stream> comment_appearance(const cos::Document& doc, const cos::Dictionary& dict) {
    auto stream = build_appearance(dict);
    if (!stream) return std::nullopt;
    if (dict.contains_key("ZTPicture"))
        if (const cos::Object* ap = dict.get("AP"))
            if (const cos::ObjectRef ap_object = doc.resolve(*ap); const cos::Dictionary* ap_dict = ap_object->as_dictionary())
                if (const cos::Object* n = ap_dict->get("N")) {
                    const cos::ObjectRef normal = doc.resolve(*n);
                    if (const cos::Stream* old = normal->as_stream())
                        if (const cos::Object* matrix = old->dict.get("Matrix")) stream->dict.set("Matrix", *matrix);
                }
    return stream;
}

AnnotResult<void> store_new_appearance(cos::Document& doc, cos::ObjectId comment, const cos::Dictionary& dict,
                                       cos::Stream appearance) {
    const auto undrawable = first_undrawable_char(dict);
    const auto id = doc.add_object(cos::Object::stream(std::move(appearance)));
    if (!id) return std::unexpected(no_object_number());
    cos::Dictionary ap;
    if (const cos::Object* current = dict.get("AP"))
        if (const cos::ObjectRef resolved = doc.resolve(*current); const cos::Dictionary* d = resolved->as_dictionary())
            ap = *d;
    ap.remove("D");
    ap.remove("R");
    ap.set("N", cos::Object::reference(*id));
    return install_appearance(doc, comment, std::move(ap),
                              undrawable ? std::optional<char32_t>(undrawable->character) : std::nullopt);
}

AnnotResult<void> regenerate_unchecked(cos::Document& doc, cos::ObjectId comment) {
    const cos::Dictionary dict = dictionary_of(doc, comment.number);
    auto stream = comment_appearance(doc, dict);
    if (!stream) return std::unexpected(AnnotError::cant_restyle(subtype_text(dict)));
    return store_new_appearance(doc, comment, dict, std::move(*stream));
}

AnnotResult<void> regenerate_appearance(cos::Document& doc, cos::ObjectId comment) {
    if (auto check = check_redrawable(doc, dictionary_of(doc, comment.number)); !check) return check;
    return regenerate_unchecked(doc, comment);
}

AnnotResult<void> regenerate_or_restore(cos::Document& doc, cos::ObjectId comment, const cos::Dictionary& saved) {
    auto redrawn = regenerate_appearance(doc, comment);
    if (!redrawn) doc.set_object(comment.number, comment.generation, cos::Object::from_dictionary(saved));
    return redrawn;
}

std::optional<cos::Document> with_generated_appearances(const cos::Document& doc, AppearanceCache& cache) {
    auto pages = annot_page_ids(doc);
    if (!pages) return std::nullopt;
    std::optional<cos::Document> copy;
    for (const cos::ObjectId& page : *pages)
        for (const cos::Object& entry : page_annots(doc, page.number)) {
            const auto id = entry.as_reference();
            if (!id) continue;
            const cos::ObjectRef object = doc.get_object(id->number);
            const cos::Dictionary* dict = object->as_dictionary();
            if (!dict) continue;
            const auto subtype = dict->get_name("Subtype");
            if (!subtype || *subtype == "Widget" || *subtype == "Popup" || *subtype == "Link") continue;
            if (has_normal_appearance(doc, *dict)) continue;
            std::optional<cos::Stream> stream;
            if (auto cached = cache.entries.find(*id); cached != cache.entries.end()) {
                ++cache.hits;
                stream = cached->second;
            } else {
                stream = comment_appearance(doc, *dict);
                if (!stream) continue;
                ++cache.misses;
                if (cache.entries.size() >= AppearanceCache::kMaxEntries) cache.clear();
                const std::uint64_t length = stream->raw_data().size();
                if (cache.bytes + length <= AppearanceCache::kMaxBytes) {
                    cache.entries.emplace(*id, *stream);
                    cache.bytes += length;
                }
            }
            if (!copy) copy = doc;  // a copy shares the file and the loaded objects
            (void)store_new_appearance(*copy, *id, *dict, std::move(*stream));
        }
    return copy;
}

std::optional<cos::Document> display_copy(const cos::Document& doc, AppearanceCache& cache) {
    std::optional<cos::Document> copy = with_generated_appearances(doc, cache);
    const cos::Document source = copy ? *copy : doc;
    widen_small_icons(source, copy);
    return copy;
}

}  // namespace zantorel::annot
