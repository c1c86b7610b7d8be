#include "zantorel/preflight/report.hpp"

#include <array>
#include <cmath>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "text.hpp"

#include "zantorel/base/utf8.hpp"
#include "zantorel/content/page.hpp"

namespace zantorel::preflight {

namespace {

using cos::Dictionary;
using cos::Object;
using cos::ObjectId;

constexpr std::array<std::string_view, 11> kForbiddenActions{
    "Launch", "Sound", "Movie", "ResetForm", "ImportData", "JavaScript", "Hide", "SetOCGState", "Rendition", "Trans",
    "GoTo3DView"};
constexpr std::array<std::string_view, 5> kMultimediaSubtypes{"Sound", "Movie", "3D", "RichMedia", "Screen"};

bool is_forbidden_type(std::string_view name) {
    for (std::string_view type : kForbiddenActions)
        if (type == name) return true;
    return false;
}

bool name_is(const Dictionary& dict, std::string_view key, std::string_view value) {
    const std::optional<std::string_view> name = dict.get_name(key);
    return name && *name == value;
}

std::string name_text(std::string_view bytes) { return base::utf8_lossy(bytes); }

// The value under the key, followed when it is a reference; none when absent.
cos::ObjectRef resolved(const cos::Document& doc, const Dictionary& dict, std::string_view key) {
    const Object* value = dict.get(key);
    if (!value) return nullptr;
    return doc.resolve(*value);
}

struct Rule {
    std::string_view clause;
    std::string_view template_text;
};

namespace rules {
constexpr Rule kNoMetadata{"6.6.2.1", "The document has no XMP metadata"};
constexpr Rule kWrongIdentification{"6.6.4", "The metadata doesn't identify the file as {}"};
constexpr Rule kTitleDiffers{"6.6.3", "The title in the metadata and the document information differ"};
constexpr Rule kEncrypted{"6.1.3", "The document is encrypted"};
constexpr Rule kNoIntent{"6.2.3", "Device colour is used, but there is no PDF/A output intent"};
constexpr Rule kCmykNoIntent{"6.2.4.3", "DeviceCMYK is used: it needs a CMYK output intent (not added automatically)"};
constexpr Rule kCmykWrongIntent{"6.2.4.3", "DeviceCMYK is used, but the PDF/A output intent isn't a CMYK profile"};
constexpr Rule kRgbWrongIntent{"6.2.4.3", "DeviceRGB is used, but the PDF/A output intent isn't an RGB profile"};
constexpr Rule kDocumentActions{"6.5.2", "The document has additional actions (/AA)"};
constexpr Rule kDocumentJavaScript{"6.5.1", "The document has document-level JavaScript"};
constexpr Rule kNeedAppearances{"6.4.1", "The form asks viewers to make appearances (NeedAppearances)"};
constexpr Rule kPageActions{"6.5.2", "Page {} has additional actions"};
constexpr Rule kForbiddenAction{"6.5.1", "A {} action isn't allowed"};
constexpr Rule kMultimedia{"6.3.1", "{} annotations aren't allowed"};
constexpr Rule kAnnotationFlags{"6.3.2", "A {} annotation isn't set to print, or is hidden"};
constexpr Rule kNoAppearance{"6.3.3", "A {} annotation has no appearance stream"};
constexpr Rule kAnnotationActions{"6.5.2", "A {} annotation has additional actions"};
constexpr Rule kFieldActions{"6.5.2", "A form field has additional actions"};
constexpr Rule kFontNotEmbedded{"6.2.11.4", "The font {} isn't embedded"};
constexpr Rule kUnnamedFontNotEmbedded{"6.2.11.4", "A font isn't embedded"};
constexpr Rule kLzw{"6.1.7.2", "A stream uses LZW compression"};
constexpr Rule kExternalStream{"6.1.7.1", "A stream refers to an external file"};
constexpr Rule kPostScript{"6.2.9", "PostScript XObjects aren't allowed"};
constexpr Rule kInterpolate{"6.2.8", "An image asks to be interpolated"};
constexpr Rule kAlternates{"6.2.8", "An image has alternates or OPI information"};
constexpr Rule kEmbeddedFileA2{"6.8", "Embedded files must be PDF/A files themselves (use PDF/A-3 for others)"};
constexpr Rule kEmbeddedFileA3{"6.8", "An embedded file has no AFRelationship"};
}  // namespace rules

class Report {
public:
    void add(const Rule& rule, bool fixable, std::optional<std::string> argument = std::nullopt,
             std::optional<std::uint64_t> page = std::nullopt) {
        PdfaFinding finding;
        finding.page = page;
        finding.template_text = std::string(rule.template_text);
        finding.message = finding.template_text;
        if (argument)
            if (const std::size_t at = finding.message.find("{}"); at != std::string::npos)
                finding.message.replace(at, 2, *argument);
        finding.argument = std::move(argument);
        finding.clause = std::string(rule.clause);
        finding.fixable = fixable;
        findings_.push_back(std::move(finding));
    }
    // Every finding after the first with the same clause, message and page is dropped.
    std::vector<PdfaFinding> take() {
        std::vector<PdfaFinding> out;
        std::set<std::tuple<std::string, std::string, std::optional<std::uint64_t>>> seen;
        for (PdfaFinding& f : findings_)
            if (seen.emplace(f.clause, f.message, f.page).second) out.push_back(std::move(f));
        return out;
    }

private:
    std::vector<PdfaFinding> findings_;
};

struct IdHash {
    std::size_t operator()(const ObjectId& id) const noexcept { return (std::size_t(id.number) << 16) ^ id.generation; }
};

// The first page (in page-tree order) listing each annotation in its Annots.
std::unordered_map<ObjectId, std::uint64_t, IdHash> annotation_pages(const cos::Document& doc,
                                                                     const std::vector<content::PageRef>& pages) {
    std::unordered_map<ObjectId, std::uint64_t, IdHash> out;
    for (std::uint64_t index = 0; index < pages.size(); ++index) {
        const cos::ObjectRef annots = resolved(doc, pages[index].dict, "Annots");
        if (!annots || !annots->as_array()) continue;
        for (const Object& item : *annots->as_array())
            if (auto id = item.as_reference()) out.try_emplace(*id, index);
    }
    return out;
}

void check_identification(Report& report, const cos::Document& doc, std::string_view packet, PdfaLevel level) {
    const std::optional<std::string> part = read_xmp_property(packet, "pdfaid:part");
    std::optional<std::string> conformance = read_xmp_property(packet, "pdfaid:conformance");
    if (conformance) conformance = detail::ascii_upper(*conformance);
    if (!part || *part != std::to_string(level_part(level)) || !conformance || *conformance != "B")
        report.add(rules::kWrongIdentification, true, std::string(level_name(level)));
    const Object* info = doc.trailer().get("Info");
    if (!info) return;
    const cos::ObjectRef info_dict = doc.resolve(*info);
    if (!info_dict->as_dictionary()) return;
    const cos::ObjectRef title = resolved(doc, *info_dict->as_dictionary(), "Title");
    if (!title || !title->as_string()) return;
    const std::optional<std::string> xmp_title = read_xmp_property(packet, "dc:title");
    // The metadata carries the title as far as XML can hold it (without control characters).
    const std::string info_title = unescape_xml(escape_xml(cos::decode_text_string(title->as_string()->view())));
    if (xmp_title && *xmp_title != info_title)
        report.add(rules::kTitleDiffers, true);
}

void check_device_colour(Report& report, const cos::Document& doc, const std::vector<ListedObject>& objects) {
    const DeviceColourUse use = scan_device_colour(doc, objects);
    const PdfaIntent intent = find_pdfa_intent(doc);
    if (intent.kind == PdfaIntent::Kind::Absent) {
        if (use.gray || use.rgb || use.cmyk) report.add(rules::kNoIntent, !use.cmyk);
        if (use.cmyk) report.add(rules::kCmykNoIntent, false);
        return;
    }
    const auto has_components = [&](std::int64_t n) {
        return intent.kind == PdfaIntent::Kind::Components && intent.components == n;
    };
    if (use.cmyk && !use.default_cmyk && !has_components(4)) report.add(rules::kCmykWrongIntent, false);
    if (use.rgb && !use.default_rgb && !has_components(3)) report.add(rules::kRgbWrongIntent, false);
}

void check_catalog(Report& report, const cos::Document& doc, const Dictionary& catalog) {
    if (catalog.contains_key("AA")) report.add(rules::kDocumentActions, true);
    if (const cos::ObjectRef names = resolved(doc, catalog, "Names"); names && names->as_dictionary())
        if (names->as_dictionary()->contains_key("JavaScript")) report.add(rules::kDocumentJavaScript, true);
    if (const cos::ObjectRef form = resolved(doc, catalog, "AcroForm"); form && form->as_dictionary()) {
        const Object* need = form->as_dictionary()->get("NeedAppearances");
        if (need && need->as_bool() == std::optional<bool>(true)) report.add(rules::kNeedAppearances, true);
    }
}

bool is_annotation(const Dictionary& dict) {
    if (name_is(dict, "Type", "Annot")) return true;
    return dict.get_name("Subtype") && dict.contains_key("Rect") && dict.contains_key("P");
}

bool has_appearance(const cos::Document& doc, const Dictionary& dict, std::string_view subtype) {
    if (const cos::ObjectRef ap = resolved(doc, dict, "AP"); ap && ap->as_dictionary() && ap->as_dictionary()->contains_key("N"))
        return true;
    if (subtype == "Link" || subtype == "Popup") return true;
    const cos::ObjectRef rect = resolved(doc, dict, "Rect");
    if (!rect || !rect->as_array()) return false;
    std::vector<double> numbers;
    for (const Object& item : *rect->as_array())
        if (auto v = doc.resolve(item)->as_f64()) numbers.push_back(*v);
    return numbers.size() == 4 && std::abs(numbers[2] - numbers[0]) < 1e-6 && std::abs(numbers[3] - numbers[1]) < 1e-6;
}

// Whether the annotation was a multimedia one (no further rule applies to it).
bool check_annotation(Report& report, const cos::Document& doc, const Dictionary& dict,
                      std::optional<std::uint64_t> page) {
    const std::string subtype = name_text(dict.get_name("Subtype").value_or(""));
    for (std::string_view media : kMultimediaSubtypes)
        if (subtype == media) {
            report.add(rules::kMultimedia, true, subtype, page);
            return true;
        }
    const std::optional<std::int64_t> flags = dict.get_integer("F");
    if (subtype != "Popup" && !(flags && (*flags & 0x27) == 4)) report.add(rules::kAnnotationFlags, true, subtype, page);
    if (!has_appearance(doc, dict, subtype)) report.add(rules::kNoAppearance, false, subtype, page);
    if (dict.contains_key("AA")) report.add(rules::kAnnotationActions, true, subtype, page);
    return false;
}

bool is_font(const Dictionary& dict) {
    return name_is(dict, "Type", "Font") || (dict.contains_key("BaseFont") && dict.get_name("Subtype"));
}

bool has_embedded_program(const cos::Document& doc, const Dictionary& font) {
    if (name_is(font, "Subtype", "Type3")) return true;
    cos::ObjectRef descriptor;
    if (name_is(font, "Subtype", "Type0")) {
        const cos::ObjectRef descendants = resolved(doc, font, "DescendantFonts");
        if (!descendants || !descendants->as_array() || descendants->as_array()->empty()) return false;
        const cos::ObjectRef first = doc.resolve(descendants->as_array()->front());
        if (!first->as_dictionary()) return false;
        descriptor = resolved(doc, *first->as_dictionary(), "FontDescriptor");
    } else {
        descriptor = resolved(doc, font, "FontDescriptor");
    }
    if (!descriptor || !descriptor->as_dictionary()) return false;
    const Dictionary& d = *descriptor->as_dictionary();
    return d.contains_key("FontFile") || d.contains_key("FontFile2") || d.contains_key("FontFile3");
}

bool uses_lzw(const cos::Document& doc, const Dictionary& dict) {
    const cos::ObjectRef filter = resolved(doc, dict, "Filter");
    if (!filter) return false;
    if (auto name = filter->as_name()) return *name == "LZWDecode";
    if (const cos::Array* names = filter->as_array())
        for (const Object& item : *names)
            if (item.as_name() == std::optional<std::string_view>("LZWDecode")) return true;
    return false;
}

void check_stream(Report& report, const Dictionary& dict) {
    if (dict.contains_key("F") || dict.contains_key("FFilter")) report.add(rules::kExternalStream, false);
    if (name_is(dict, "Subtype", "PS")) report.add(rules::kPostScript, false);
    if (name_is(dict, "Subtype", "Image")) {
        const Object* interpolate = dict.get("Interpolate");
        if (interpolate && interpolate->as_bool() == std::optional<bool>(true)) report.add(rules::kInterpolate, true);
        if (dict.contains_key("Alternates") || dict.contains_key("OPI")) report.add(rules::kAlternates, true);
    }
}

void check_object(Report& report, const cos::Document& doc, const ListedObject& listed, PdfaLevel level,
                  const std::unordered_map<ObjectId, std::uint64_t, IdHash>& pages) {
    const Dictionary* dict = listed.object->as_dictionary();
    if (!dict) return;
    if (is_forbidden_action_dictionary(*dict))
        report.add(rules::kForbiddenAction, true, name_text(dict->get_name("S").value_or("")));
    if (is_annotation(*dict)) {
        std::optional<std::uint64_t> page;
        if (auto found = pages.find(listed.id); found != pages.end()) page = found->second;
        if (check_annotation(report, doc, *dict, page)) return;
    }
    if (dict->contains_key("FT") && dict->contains_key("AA") && !name_is(*dict, "Type", "Annot"))
        report.add(rules::kFieldActions, true);
    if (is_font(*dict) && !has_embedded_program(doc, *dict)) {
        if (auto base_font = dict->get_name("BaseFont"))
            report.add(rules::kFontNotEmbedded, false, name_text(*base_font));
        else
            report.add(rules::kUnnamedFontNotEmbedded, false);
    }
    if (listed.object->as_stream()) {
        if (uses_lzw(doc, *dict)) report.add(rules::kLzw, false);
        check_stream(report, *dict);
    }
    if (name_is(*dict, "Type", "Filespec") && dict->contains_key("EF")) {
        if (level == PdfaLevel::A2b)
            report.add(rules::kEmbeddedFileA2, false);
        else if (!dict->contains_key("AFRelationship"))
            report.add(rules::kEmbeddedFileA3, true);
    }
}

void scan_tokens(std::string_view data, DeviceColourUse& use) {
    std::size_t i = 0;
    const auto white = [](char c) { return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; };
    while (i < data.size()) {
        while (i < data.size() && white(data[i])) ++i;
        const std::size_t start = i;
        while (i < data.size() && !white(data[i])) ++i;
        const std::string_view token = data.substr(start, i - start);
        if (token == "G" || token == "g") use.gray = true;
        else if (token == "K" || token == "k") use.cmyk = true;
        else if (token == "RG" || token == "rg") use.rgb = true;
    }
}

}  // namespace

std::string PdfaFinding::text(const std::function<std::string(std::string_view)>& translate) const {
    std::string out = translate(template_text);
    if (argument)
        if (const std::size_t at = out.find("{}"); at != std::string::npos) out.replace(at, 2, *argument);
    return out;
}

std::vector<ListedObject> list_objects(const cos::Document& doc) {
    std::vector<ListedObject> out;
    for (std::uint32_t number : doc.object_numbers())
        out.push_back({ObjectId{number, doc.generation(number)}, doc.get_object(number)});
    return out;
}

Dictionary catalog_dictionary(const cos::Document& doc) {
    const std::optional<ObjectId> catalog = doc.catalog_id();
    if (!catalog) return {};
    const cos::ObjectRef object = doc.get_object(catalog->number);
    if (const Dictionary* dict = object->as_dictionary()) return *dict;
    return {};
}

std::optional<std::string> read_metadata_text(const cos::Document& doc) {
    const cos::ObjectRef metadata = resolved(doc, catalog_dictionary(doc), "Metadata");
    if (!metadata || !metadata->as_stream()) return std::nullopt;
    auto data = metadata->as_stream()->decoded_data();
    if (!data) return std::nullopt;
    return base::utf8_lossy(base::ByteView(*data));
}

namespace {

void add_reference(const Object& value, std::unordered_set<std::uint32_t>& out) {
    if (auto id = value.as_reference()) out.insert(id->number);
}

// The streams that are drawing instructions without saying so: the pages' contents
// and the glyph procedures of Type 3 fonts. Other streams without Type and Subtype
// (font programs, colour profiles, scripts) are data whose bytes would read as
// colour operators by chance.
std::unordered_set<std::uint32_t> untyped_content_streams(const cos::Document& doc,
                                                          const std::vector<ListedObject>& objects) {
    std::unordered_set<std::uint32_t> out;
    for (const ListedObject& listed : objects) {
        const Dictionary* dict = listed.object->as_dictionary();
        if (!dict) continue;
        if (name_is(*dict, "Type", "Page")) {
            if (const Object* contents = dict->get("Contents")) {
                add_reference(*contents, out);
                if (const cos::ObjectRef list = doc.resolve(*contents); list->as_array())
                    for (const Object& item : *list->as_array()) add_reference(item, out);
            }
        } else if (name_is(*dict, "Subtype", "Type3")) {
            if (const cos::ObjectRef procs = resolved(doc, *dict, "CharProcs"); procs && procs->as_dictionary())
                for (const auto& [name, proc] : *procs->as_dictionary()) add_reference(proc, out);
        }
    }
    return out;
}

}  // namespace

DeviceColourUse scan_device_colour(const cos::Document& doc, const std::vector<ListedObject>& objects) {
    DeviceColourUse use;
    const std::unordered_set<std::uint32_t> untyped_contents = untyped_content_streams(doc, objects);
    for (const ListedObject& listed : objects) {
        const Dictionary* dict = listed.object->as_dictionary();
        if (!dict) continue;
        const cos::ObjectRef resources = resolved(doc, *dict, "Resources");
        for (const Dictionary* holder : {dict, resources ? resources->as_dictionary() : nullptr}) {
            if (!holder) continue;
            const cos::ObjectRef spaces = resolved(doc, *holder, "ColorSpace");
            if (!spaces || !spaces->as_dictionary()) continue;
            if (spaces->as_dictionary()->contains_key("DefaultRGB")) use.default_rgb = true;
            if (spaces->as_dictionary()->contains_key("DefaultCMYK")) use.default_cmyk = true;
        }
        if (const cos::ObjectRef space = resolved(doc, *dict, "ColorSpace"))
            if (auto name = space->as_name()) {
                if (*name == "DeviceGray") use.gray = true;
                if (*name == "DeviceRGB") use.rgb = true;
                if (*name == "DeviceCMYK") use.cmyk = true;
            }
        const cos::Stream* stream = listed.object->as_stream();
        if (!stream || dict->contains_key("Type")) continue;
        const std::optional<std::string_view> subtype = dict->get_name("Subtype");
        if (subtype && *subtype != "Form") continue;
        if (dict->contains_key("Subtype") && !subtype) continue;
        if (!subtype && !untyped_contents.contains(listed.id.number)) continue;
        auto data = stream->decoded_data();
        if (!data) continue;
        scan_tokens(base::as_chars(base::ByteView(*data)), use);
    }
    return use;
}

PdfaIntent find_pdfa_intent(const cos::Document& doc) {
    const cos::ObjectRef intents = resolved(doc, catalog_dictionary(doc), "OutputIntents");
    if (!intents || !intents->as_array()) return {};
    for (const Object& item : *intents->as_array()) {
        const cos::ObjectRef intent = doc.resolve(item);
        const Dictionary* dict = intent->as_dictionary();
        if (!dict || !name_is(*dict, "S", "GTS_PDFA1") || !dict->contains_key("DestOutputProfile")) continue;
        const cos::ObjectRef profile = resolved(doc, *dict, "DestOutputProfile");
        const cos::Stream* stream = profile->as_stream();
        if (!stream) return {PdfaIntent::Kind::Unrecognised};
        if (auto n = stream->dict.get_integer("N")) return {PdfaIntent::Kind::Components, *n};
        auto data = stream->decoded_data();
        if (data && data->size() >= 20) {
            const std::string_view space = base::as_chars(base::ByteView(*data)).substr(16, 4);
            if (space == "CMYK") return {PdfaIntent::Kind::Components, 4};
            if (space == "RGB ") return {PdfaIntent::Kind::Components, 3};
            if (space == "GRAY") return {PdfaIntent::Kind::Components, 1};
        }
        return {PdfaIntent::Kind::Unrecognised};
    }
    return {};
}

bool is_forbidden_action_dictionary(const Dictionary& dict) {
    const std::optional<std::string_view> s = dict.get_name("S");
    if (!s || !is_forbidden_type(*s)) return false;
    if (const std::optional<std::string_view> type = dict.get_name("Type")) return *type == "Action";
    return !dict.contains_key("P") || !dict.contains_key("K");
}

bool is_forbidden_action(const cos::Document& doc, const Object& value) {
    const cos::ObjectRef action = doc.resolve(value);
    if (action->is_null()) return true;
    const Dictionary* dict = action->as_dictionary();
    if (!dict) return false;
    const std::optional<std::string_view> s = dict->get_name("S");
    return s && is_forbidden_type(*s);
}

std::vector<PdfaFinding> check_pdfa(const cos::Document& doc, PdfaLevel level) {
    Report report;
    const Dictionary catalog = catalog_dictionary(doc);
    const std::optional<std::string> metadata = read_metadata_text(doc);
    const std::vector<ListedObject> objects = list_objects(doc);
    const std::vector<content::PageRef> pages = content::list_pages(doc);

    if (!metadata)
        report.add(rules::kNoMetadata, true);
    else
        check_identification(report, doc, *metadata, level);
    if (doc.trailer().contains_key("Encrypt")) report.add(rules::kEncrypted, true);
    check_device_colour(report, doc, objects);
    check_catalog(report, doc, catalog);
    for (std::uint64_t index = 0; index < pages.size(); ++index)
        if (pages[index].dict.contains_key("AA")) report.add(rules::kPageActions, true, std::to_string(index + 1), index);

    const auto annotation_page = annotation_pages(doc, pages);
    for (const ListedObject& listed : objects) check_object(report, doc, listed, level, annotation_page);
    return report.take();
}

}  // namespace zantorel::preflight
