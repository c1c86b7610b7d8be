// The writer's run over a whole laid-out form: the pictures and signed signatures of the
// pages it replaces collected first, the pages written, radio groups completed, the page
// tree's kids replaced, and the AcroForm given the new fields, the standard fonts and the
// summary of the run.
#include <algorithm>

#include "zantorel/base/text.hpp"
#include "zantorel/xfa/static_form.hpp"
#include "pdf/acroform.hpp"
#include "pdf/page_contents.hpp"

namespace zantorel::xfa {

namespace {

constexpr std::size_t kMaxReplacedPages = 10'000;
constexpr std::size_t kMaxSignedFieldItems = 20'000;
constexpr std::size_t kMaxSignedFieldDepth = 32;

std::optional<PictureDigest> read_digest(const cos::Object* entry) {
    const cos::PdfString* text = entry ? entry->as_string() : nullptr;
    if (!text || text->bytes.size() != 64) return std::nullopt;
    PictureDigest digest{};
    for (std::size_t i = 0; i < 32; ++i) {
        const int hi = base::hex_digit_value(text->bytes[2 * i]);
        const int lo = base::hex_digit_value(text->bytes[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        digest[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return digest;
}

void collect_pictures(StaticFormContext& context, const cos::Dictionary& node) {
    const cos::Document& document = context.document;
    const cos::ObjectRef kids = document.resolve(node.get("Kids") ? *node.get("Kids") : cos::Object());
    const cos::Array* pages = kids->as_array();
    if (!pages) return;
    std::size_t taken = 0;
    for (const cos::Object& page_ref : *pages) {
        if (!page_ref.as_reference()) continue;
        if (++taken > kMaxReplacedPages) return;
        const auto page = document.resolved_dictionary(page_ref);
        const cos::Object* resources_entry = page ? page->get("Resources") : nullptr;
        const auto resources = resources_entry ? document.resolved_dictionary(*resources_entry) : std::nullopt;
        const cos::Object* xobject_entry = resources ? resources->get("XObject") : nullptr;
        const auto xobjects = xobject_entry ? document.resolved_dictionary(*xobject_entry) : std::nullopt;
        if (!xobjects) continue;
        for (const auto& [name, value] : *xobjects) {
            const std::optional<cos::ObjectId> id = value.as_reference();
            if (!id) continue;
            if (context.images.size() > 999) return;
            const cos::ObjectRef object = document.get_object(id->number);
            const cos::Dictionary* dict = object->as_stream() ? object->as_dictionary() : nullptr;
            if (!dict || dict->get_name("Subtype") != "Image") continue;
            if (auto digest = read_digest(dict->get("ZTXfaSHA256"))) context.images.emplace(*digest, *id);
        }
    }
}

struct FieldItem {
    cos::Object object;
    std::string parent_name;
    bool signature = false;
    std::size_t depth = 0;
};

std::optional<cos::Object> signature_appearance(const cos::Document& document, const cos::Dictionary& field) {
    if (const cos::Object* ap = field.get("AP")) return *ap;
    const cos::ObjectRef kids = document.resolve(field.get("Kids") ? *field.get("Kids") : cos::Object());
    if (const cos::Array* list = kids->as_array())
        for (const cos::Object& kid : *list)
            if (auto dict = document.resolved_dictionary(kid))
                if (const cos::Object* ap = dict->get("AP")) return *ap;
    return std::nullopt;
}

// Signed signature fields by full name. A field an earlier run wrote is recorded under its
// SOM path, so that a form laid out again keeps its signatures.
void collect_signed_fields_of(const cos::Document& document, const cos::Dictionary& acroform, SignedFields& out) {
    const cos::ObjectRef fields = document.resolve(acroform.get("Fields") ? *acroform.get("Fields") : cos::Object());
    const cos::Array* list = fields->as_array();
    if (!list) return;
    std::vector<FieldItem> work;
    for (const cos::Object& entry : *list) work.push_back({entry, {}, false, 0});
    std::size_t taken = 0;
    while (!work.empty() && taken < kMaxSignedFieldItems) {
        FieldItem item = std::move(work.back());
        work.pop_back();
        ++taken;
        const auto dict = document.resolved_dictionary(item.object);
        if (!dict) continue;
        const std::optional<std::string> som = cos::dictionary_text(document, *dict, "ZTSom");
        std::string name = item.parent_name;
        if (som) {
            name = *som;
        } else if (auto t = cos::dictionary_text(document, *dict, "T")) {
            name = name.empty() ? *t : name + "." + *t;
        }
        bool signature = item.signature;
        if (auto ft = dict->get_name("FT")) signature = *ft == "Sig";
        if (signature) {
            const cos::Object* v = dict->get("V");
            if (v && document.resolved_dictionary(*v))
                out.try_emplace(name, SignedField{signature_appearance(document, *dict), *v});
        }
        if (som || item.depth >= kMaxSignedFieldDepth) continue;
        const cos::ObjectRef kids = document.resolve(dict->get("Kids") ? *dict->get("Kids") : cos::Object());
        if (const cos::Array* kid_list = kids->as_array())
            for (const cos::Object& kid : *kid_list) work.push_back({kid, name, signature, item.depth + 1});
    }
}

cos::Dictionary layout_summary(const StaticFormContext& context, std::uint64_t pages) {
    cos::Array warnings;
    for (const std::string& warning : context.warnings)
        warnings.push_back(cos::Object::string(cos::encode_text_string(warning)));
    cos::Dictionary summary;
    summary.set("Pages", cos::Object::from_i64(static_cast<std::int64_t>(pages)));
    summary.set("Fields", cos::Object::from_i64(static_cast<std::int64_t>(context.field_count)));
    summary.set("Warnings", cos::Object::array(std::move(warnings)));
    return summary;
}

cos::Dictionary resolved_or_empty(const cos::Document& document, const cos::Dictionary& dict, std::string_view key) {
    const cos::Object* entry = dict.get(key);
    if (!entry) return {};
    return document.resolved_dictionary(*entry).value_or(cos::Dictionary());
}

void add_default_fonts(const cos::Document& document, cos::Dictionary& acroform) {
    cos::Dictionary dr = resolved_or_empty(document, acroform, "DR");
    cos::Dictionary fonts = resolved_or_empty(document, dr, "Font");
    static constexpr std::string_view kOrder[] = {"Helv", "HeBo", "HeOb", "HeBO", "Cour", "CoBo",
                                                  "CoOb", "CoBO", "TiRo", "TiBo", "TiIt", "TiBI"};
    for (std::string_view resource : kOrder) {
        if (fonts.contains_key(resource)) continue;
        const auto& all = standard_font_resources();
        const auto found = std::ranges::find(all, resource, &StandardFontResource::resource);
        fonts.set(std::string(resource), standard_font_dictionary(found->base_font));
    }
    if (!fonts.contains_key("ZaDb")) {
        cos::Dictionary zapf;
        zapf.set("Type", cos::Object::name("Font"));
        zapf.set("Subtype", cos::Object::name("Type1"));
        zapf.set("BaseFont", cos::Object::name("ZapfDingbats"));
        fonts.set("ZaDb", cos::Object::from_dictionary(std::move(zapf)));
    }
    dr.set("Font", cos::Object::from_dictionary(std::move(fonts)));
    acroform.set("DR", cos::Object::from_dictionary(std::move(dr)));
}

}  // namespace

XfaResult<void> complete_field_group(cos::Document& document, cos::ObjectId parent, const std::vector<cos::ObjectId>& kids,
                                     const std::optional<std::string>& on_state) {
    auto edited = document.edit_in_place(parent, [&](cos::Dictionary& dict) {
        cos::Array refs;
        for (cos::ObjectId kid : kids) refs.push_back(cos::Object::reference(kid));
        dict.set("Kids", cos::Object::array(std::move(refs)));
        if (on_state) dict.set("V", cos::Object::name(*on_state));
    });
    if (!edited) return std::unexpected(XfaError(cos::CosError::not_dictionary(parent)));
    return {};
}

XfaResult<void> replace_page_kids(cos::Document& document, cos::ObjectId node, const std::vector<cos::Object>& kids,
                                  std::uint64_t count) {
    auto edited = document.edit_in_place(node, [&](cos::Dictionary& dict) {
        dict.set("Type", cos::Object::name("Pages"));
        dict.set("Kids", cos::Object::array(kids));
        dict.set("Count", cos::Object::from_i64(static_cast<std::int64_t>(count)));
        dict.remove("Parent");
    });
    if (!edited) return std::unexpected(XfaError(cos::CosError::not_dictionary(node)));
    return {};
}

SignedFields collect_signed_fields(const cos::Document& document) {
    SignedFields out;
    if (const std::optional<AcroFormCopy> acroform = read_acroform(document))
        collect_signed_fields_of(document, acroform->dictionary, out);
    return out;
}

XfaResult<StaticFormOutput> write_static_form(cos::Document& document, const std::vector<LaidOutPage>& pages) {
    return write_static_form_keeping(document, pages, {});
}

XfaResult<StaticFormOutput> write_static_form_keeping(cos::Document& document, const std::vector<LaidOutPage>& pages,
                                                      SignedFields signed_fields) {
    const std::optional<cos::ObjectId> catalog_id = document.catalog_id();
    if (!catalog_id) return std::unexpected(XfaError::template_error("the document has no catalog"));
    const cos::ObjectRef catalog_object = document.get_object(catalog_id->number);
    if (!catalog_object->as_dictionary())
        return std::unexpected(XfaError::template_error("the catalog is not a dictionary"));
    cos::Dictionary catalog = *catalog_object->as_dictionary();

    std::optional<cos::ObjectId> node_id;
    bool node_created = false;
    if (const cos::Object* pages_entry = catalog.get("Pages"); pages_entry && pages_entry->as_reference()) {
        const cos::ObjectRef node = document.get_object(pages_entry->as_reference()->number);
        if (node->as_dictionary() && !node->as_stream()) node_id = *pages_entry->as_reference();
    }
    if (!node_id) {
        cos::Dictionary node;
        node.set("Type", cos::Object::name("Pages"));
        auto id = add_new_object(document, cos::Object::from_dictionary(std::move(node)));
        if (!id) return std::unexpected(id.error());
        node_id = *id;
        node_created = true;
        catalog.set("Pages", cos::Object::reference(*id));
    }

    StaticFormContext context(document);
    collect_pictures(context, *document.get_object(node_id->number)->as_dictionary());
    const cos::Object* acroform_entry = catalog.get("AcroForm");
    std::optional<cos::Dictionary> old_acroform = acroform_entry ? document.resolved_dictionary(*acroform_entry) : std::nullopt;
    context.signed_fields = std::move(signed_fields);
    if (old_acroform) collect_signed_fields_of(document, *old_acroform, context.signed_fields);

    std::vector<cos::Object> page_refs;
    PageContents page_contents;
    context.page_contents = &page_contents;
    for (const LaidOutPage& page : pages) {
        auto id = write_page(context, page, *node_id);
        if (!id) return std::unexpected(id.error());
        page_refs.push_back(cos::Object::reference(*id));
    }
    context.page_contents = nullptr;
    page_contents.store(document);
    for (const auto& [name, group] : context.groups) {
        const auto value = context.group_values.find(name);
        const std::optional<std::string> state =
            value == context.group_values.end() ? std::nullopt : std::optional<std::string>(value->second);
        if (auto done = complete_field_group(document, group.parent, group.kids, state); !done)
            return std::unexpected(done.error());
    }
    if (auto done = replace_page_kids(document, *node_id, page_refs, page_refs.size()); !done)
        return std::unexpected(done.error());

    const std::optional<cos::ObjectId> acroform_id = acroform_entry ? acroform_entry->as_reference() : std::nullopt;
    cos::Dictionary acroform = old_acroform.value_or(cos::Dictionary());
    cos::Array fields;
    const cos::Object* fields_entry = acroform.get("Fields");
    const cos::ObjectRef old_fields = document.resolve(fields_entry ? *fields_entry : cos::Object());
    if (const cos::Array* list = old_fields->as_array()) fields = *list;
    for (cos::ObjectId id : context.fields) fields.push_back(cos::Object::reference(id));
    acroform.set("Fields", cos::Object::array(std::move(fields)));
    add_default_fonts(document, acroform);
    if (!acroform.contains_key("DA")) acroform.set("DA", cos::Object::string(cos::PdfString::literal("/Helv 0 Tf 0 g")));
    acroform.set("ZTXfaLayout", cos::Object::from_dictionary(layout_summary(context, page_refs.size())));

    if (acroform_id && old_acroform) {
        document.set_object(acroform_id->number, acroform_id->generation, cos::Object::from_dictionary(std::move(acroform)));
        if (node_created) document.set_object(catalog_id->number, catalog_id->generation, cos::Object::from_dictionary(catalog));
    } else {
        catalog.set("AcroForm", cos::Object::from_dictionary(std::move(acroform)));
        document.set_object(catalog_id->number, catalog_id->generation, cos::Object::from_dictionary(std::move(catalog)));
    }
    return StaticFormOutput{std::move(context.warnings), page_refs.size(), context.field_count};
}

}  // namespace zantorel::xfa
