// The page organiser's operations the engine needs now: the document information
// dictionary and the viewer preference that shows its title.
#include <unordered_set>

#include "services.hpp"

namespace zantorel::engine::services {

namespace {

std::optional<cos::Dictionary> info_dictionary(const cos::Document& document) {
    const cos::Object* info = document.trailer().get("Info");
    if (!info) return std::nullopt;
    cos::ObjectRef resolved = document.resolve(*info);
    if (!resolved || resolved->kind() != cos::ObjectKind::Dictionary) return std::nullopt;
    return *resolved->as_dictionary();
}

}  // namespace

std::expected<void, std::string> set_info_entry(cos::Document& document, std::string_view key,
                                                std::string_view value) {
    if (key.empty()) return std::unexpected(std::string("the information entry needs a name"));
    cos::Object text = cos::Object::string(cos::encode_text_string(value));
    const cos::Object* info = document.trailer().get("Info");
    if (info && info->is_reference()) {
        const cos::ObjectId id = *info->as_reference();
        auto loaded = document.load_object(id.number);
        if (loaded && *loaded && (*loaded)->kind() == cos::ObjectKind::Dictionary) {
            cos::Dictionary dict = *(*loaded)->as_dictionary();
            dict.set(std::string(key), std::move(text));
            document.set_object(id.number, document.generation(id.number), cos::Object::from_dictionary(std::move(dict)));
            return {};
        }
    }
    // A direct Info dictionary becomes an object of its own; without a usable one a
    // new one is made.
    cos::Dictionary dict;
    if (info && info->kind() == cos::ObjectKind::Dictionary) dict = *info->as_dictionary();
    dict.set(std::string(key), std::move(text));
    auto added = document.add_dictionary(std::move(dict));
    if (!added) return std::unexpected(std::string("the document has no free object number left"));
    document.trailer_mut().set("Info", cos::Object::reference(*added));
    return {};
}

std::optional<std::string> info_text(const cos::Document& document, std::string_view key) {
    auto dict = info_dictionary(document);
    if (!dict) return std::nullopt;
    const cos::Object* value = dict->get(key);
    if (!value) return std::nullopt;
    cos::ObjectRef resolved = document.resolve(*value);
    if (!resolved) return std::nullopt;
    if (const cos::PdfString* s = resolved->as_string()) return cos::decode_text_string(s->view());
    return std::nullopt;
}

bool display_doc_title(const cos::Document& document) {
    auto root = document.catalog_id();
    if (!root) return false;
    cos::ObjectRef catalog = document.get_object(root->number);
    const cos::Dictionary* cat = catalog ? catalog->as_dictionary() : nullptr;
    if (!cat) return false;
    const cos::Object* prefs = cat->get("ViewerPreferences");
    if (!prefs) return false;
    cos::ObjectRef resolved = document.resolve(*prefs);
    const cos::Dictionary* p = resolved ? resolved->as_dictionary() : nullptr;
    if (!p) return false;
    const cos::Object* flag = p->get("DisplayDocTitle");
    if (!flag) return false;
    cos::ObjectRef value = document.resolve(*flag);
    return value && value->as_bool() == std::optional<bool>(true);
}

std::optional<InitialView> read_initial_view(const cos::Document&) { return std::nullopt; }

std::optional<std::vector<OutlineRecord>> read_outline_pages(const cos::Document&) { return std::nullopt; }

}  // namespace zantorel::engine::services
