// Fill & Sign marks: annotations that carry the private entry ZTFillSign = true.
#include "services.hpp"
#include "zantorel/organize/page_tree.hpp"

namespace zantorel::engine::services {

namespace {

constexpr std::int64_t kHiddenFlag = 2;

bool is_visible_fill_sign_mark(const cos::Document& document, const cos::Object& entry) {
    const cos::ObjectRef annot = document.resolve(entry);
    const cos::Dictionary* dict = annot ? annot->as_dictionary() : nullptr;
    if (!dict) return false;
    const cos::Object* mark = dict->get("ZTFillSign");
    if (!mark || document.resolve(*mark)->as_bool() != std::optional<bool>(true)) return false;
    if (const cos::Object* flags = dict->get("F"))
        if (auto value = document.resolve(*flags)->as_integer(); value && (*value & kHiddenFlag)) return false;
    return true;
}

}  // namespace

bool has_fill_sign_marks(const cos::Document& document) {
    auto pages = organize::walk_page_tree(document);
    if (!pages) return false;
    for (const organize::PageEntry& page : *pages) {
        const cos::ObjectRef object = document.get_object(page.id.number);
        const cos::Dictionary* dict = object ? object->as_dictionary() : nullptr;
        const cos::Object* annots = dict ? dict->get("Annots") : nullptr;
        if (!annots) continue;
        const cos::ObjectRef list = document.resolve(*annots);
        const cos::Array* array = list ? list->as_array() : nullptr;
        if (!array) continue;
        for (const cos::Object& entry : *array)
            if (is_visible_fill_sign_mark(document, entry)) return true;
    }
    return false;
}

}  // namespace zantorel::engine::services
