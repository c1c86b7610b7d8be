#include "zantorel/create/assembly.hpp"

namespace zantorel::create {

namespace {

std::optional<cos::ObjectId> page_tree_root(const cos::Document& document) {
    const std::optional<cos::ObjectId> catalog = document.catalog_id();
    if (!catalog) return std::nullopt;
    const cos::ObjectRef object = document.get_object(catalog->number);
    const cos::Dictionary* dict = object->as_dictionary();
    if (!dict) return std::nullopt;
    return dict->get_reference("Pages");
}

// Both numbers of the box are written as reals, the origin as integers.
cos::Array media_box(double width, double height) {
    return {cos::Object::from_i64(0), cos::Object::from_i64(0), cos::Object::real(width), cos::Object::real(height)};
}

cos::ObjectId store_page(cos::Document& document, cos::ObjectId root, double width, double height,
                         cos::Dictionary resources, std::optional<base::ByteView> content) {
    cos::Dictionary page;
    page.set("Type", cos::Object::name("Page"));
    page.set("Parent", cos::Object::reference(root));
    page.set("MediaBox", cos::Object::array(media_box(width, height)));
    page.set("Resources", cos::Object::from_dictionary(std::move(resources)));
    if (content) {
        const auto contents = document.add_object(cos::Object::stream(cos::Stream::new_flate({}, *content)));
        page.set("Contents", cos::Object::reference(*contents));
    }
    return *document.add_dictionary(std::move(page));
}

void store_root(cos::Document& document, cos::ObjectId root, cos::Array kids) {
    const cos::ObjectRef object = document.get_object(root.number);
    cos::Dictionary dict = object->as_dictionary() ? *object->as_dictionary() : cos::Dictionary{};
    dict.set("Count", cos::Object::from_i64(static_cast<std::int64_t>(kids.size())));
    dict.set("Kids", cos::Object::array(std::move(kids)));
    document.set_object(root.number, root.generation, cos::Object::from_dictionary(std::move(dict)));
}

}  // namespace

CreateResult<cos::ObjectId> add_page(cos::Document& document, double width, double height, cos::Dictionary resources,
                                     std::optional<base::ByteView> content) {
    const std::optional<cos::ObjectId> root = page_tree_root(document);
    if (!root) return std::unexpected(CreateError::plain(std::string(kNoPageTree)));
    const cos::ObjectId page = store_page(document, *root, width, height, std::move(resources), content);
    append_page_reference(document, *root, page);
    return page;
}

void append_page_reference(cos::Document& document, cos::ObjectId root, cos::ObjectId page) {
    const cos::ObjectRef object = document.get_object(root.number);
    cos::Array kids;
    if (const cos::Dictionary* dict = object->as_dictionary())
        if (const cos::Array* existing = dict->get_array("Kids")) kids = *existing;
    kids.push_back(cos::Object::reference(page));
    store_root(document, root, std::move(kids));
}

void set_document_info(cos::Document& document, std::string_view title) {
    cos::Dictionary info;
    info.set("Title", cos::Object::string(cos::encode_text_string(title)));
    info.set("Producer", cos::Object::string(cos::encode_text_string("Zantorel")));
    const auto id = document.add_dictionary(std::move(info));
    document.trailer_mut().set("Info", cos::Object::reference(*id));
}

CreateResult<PageAssembly> PageAssembly::start(cos::Document& document) {
    const std::optional<cos::ObjectId> root = page_tree_root(document);
    if (!root) return std::unexpected(CreateError::plain(std::string(kNoPageTree)));
    return PageAssembly(document, *root);
}

cos::ObjectId PageAssembly::add_page(double width, double height, cos::Dictionary resources,
                                     std::optional<base::ByteView> content) {
    const cos::ObjectId page = store_page(*document_, root_, width, height, std::move(resources), content);
    pages_.push_back(page);
    return page;
}

void PageAssembly::finish() {
    const cos::ObjectRef object = document_->get_object(root_.number);
    cos::Array kids;
    if (const cos::Dictionary* dict = object->as_dictionary())
        if (const cos::Array* existing = dict->get_array("Kids")) kids = *existing;
    kids.reserve(kids.size() + pages_.size());
    for (const cos::ObjectId& page : pages_) kids.push_back(cos::Object::reference(page));
    store_root(*document_, root_, std::move(kids));
}

std::string_view title_of_file_name(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? name : name.substr(0, dot);
}

}  // namespace zantorel::create
