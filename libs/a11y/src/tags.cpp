// The tags panel's list, the property and order edits, and the one-object edits.
#include "zantorel/a11y/tags.hpp"

#include <algorithm>

#include "common.hpp"

namespace zantorel::a11y {

std::string_view tag_property_key(TagProperty property) noexcept {
    switch (property) {
        case TagProperty::Type: return "S";
        case TagProperty::Title: return "T";
        case TagProperty::ActualText: return "ActualText";
        case TagProperty::Alt: return "Alt";
        case TagProperty::Lang: return "Lang";
    }
    return "S";
}

std::optional<TagRow> read_tag_properties(const cos::Document& document, const PageMap& page_map,
                                          const StructElement& element) {
    const std::optional<std::string_view> type = element.dict.get_name("S");
    if (!type) return std::nullopt;
    TagRow row;
    row.type = detail::name_text(*type);
    row.title = cos::dictionary_text(document, element.dict, "T");
    row.actual_text = cos::dictionary_text(document, element.dict, "ActualText");
    row.alt = cos::dictionary_text(document, element.dict, "Alt");
    row.lang = cos::dictionary_text(document, element.dict, "Lang");
    if (element.page)
        if (const auto found = page_map.find(*element.page); found != page_map.end()) row.page_index = found->second;
    row.id = element.id;
    row.depth = element.depth;
    row.parent = element.parent;
    return row;
}

std::vector<TagRow> list_tags(const cos::Document& document) {
    const PageMap page_map = build_page_map(content::list_pages(document));
    std::vector<TagRow> rows;
    for (const StructElement& element : collect_struct_elements(document))
        if (auto row = read_tag_properties(document, page_map, element)) rows.push_back(std::move(*row));
    return rows;
}

std::string TagEditError::message() const {
    switch (kind_) {
        case Kind::NotReachable: return "object " + id_.to_string() + " is not a reachable indirect structure tag";
        case Kind::BadType:
            return "a tag type must be a nonempty PDF name using letters, digits, colon, period, underscore or hyphen";
        case Kind::TextTooLong: return "tag property text is too long (maximum 65536 bytes)";
        case Kind::NotSiblings: return "both tags must be distinct, reachable, direct children of the same structure parent";
        case Kind::BadParentKids: return "the parent must list each tag exactly once in its /K array";
        case Kind::AlreadyThere: return "the tag is already at the requested position";
        case Kind::Cos: return cos_.message();
    }
    return {};
}

namespace {

bool type_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' || c == '.' ||
           c == '_' || c == '-';
}

const StructElement* find_element(const std::vector<StructElement>& elements, cos::ObjectId id) {
    const auto found = std::ranges::find(elements, id, &StructElement::id);
    return found == elements.end() ? nullptr : &*found;
}

}  // namespace

std::optional<TagEditError> check_tag_property_text(TagProperty property, const std::optional<std::string>& text) {
    const bool present = text && !text->empty();
    if (present && text->size() > kMaxTagText) return TagEditError::text_too_long();
    if (property != TagProperty::Type) return std::nullopt;
    if (!present || text->size() > kMaxTagType || !std::ranges::all_of(*text, type_character))
        return TagEditError::bad_type();
    return std::nullopt;
}

std::expected<void, TagEditError> set_tag_property(cos::Document& document, cos::ObjectId element,
                                                   TagProperty property, const std::optional<std::string>& text) {
    if (!find_element(collect_struct_elements(document), element))
        return std::unexpected(TagEditError::not_reachable(element));
    const std::optional<std::string> value = text && !text->empty() ? text : std::nullopt;
    if (auto refusal = check_tag_property_text(property, value)) return std::unexpected(*refusal);
    if (auto stored = edits::set_tag_property(document, element, property, value); !stored)
        return std::unexpected(TagEditError(stored.error()));
    return {};
}

std::expected<void, TagEditError> move_tag(cos::Document& document, cos::ObjectId tag, cos::ObjectId sibling,
                                           bool after) {
    if (tag == sibling) return std::unexpected(TagEditError::not_siblings());
    const std::vector<StructElement> elements = collect_struct_elements(document);
    const StructElement* moved = find_element(elements, tag);
    const StructElement* other = find_element(elements, sibling);
    if (!moved || !other) return std::unexpected(TagEditError::not_siblings());
    const std::optional<cos::ObjectId> parent = moved->dict.get_reference("P");
    if (!parent || parent != other->dict.get_reference("P")) return std::unexpected(TagEditError::not_siblings());
    const cos::ObjectRef parent_object = document.get_object(parent->number);
    const cos::Dictionary* parent_dict = parent_object->as_dictionary();
    const cos::Object* k = parent_dict ? parent_dict->get("K") : nullptr;
    const cos::Array* kids = k ? k->as_array() : nullptr;
    if (!kids) return std::unexpected(TagEditError::bad_parent_kids());
    const std::optional<KidPosition> c = kid_position(*kids, tag);
    const std::optional<KidPosition> d = kid_position(*kids, sibling);
    if (!c || !d || !c->unique || !d->unique) return std::unexpected(TagEditError::bad_parent_kids());
    cos::Array reordered = *kids;
    cos::Object kid = std::move(reordered[c->index]);
    reordered.erase(reordered.begin() + static_cast<std::ptrdiff_t>(c->index));
    const std::size_t sibling_at = c->index < d->index ? d->index - 1 : d->index;
    const std::size_t position = sibling_at + (after ? 1 : 0);
    if (position == c->index) return std::unexpected(TagEditError::already_there());
    reordered.insert(reordered.begin() + static_cast<std::ptrdiff_t>(position), std::move(kid));
    if (auto stored = edits::set_kids_array(document, *parent, std::move(reordered)); !stored)
        return std::unexpected(TagEditError(stored.error()));
    return {};
}

std::optional<KidPosition> kid_position(std::span<const cos::Object> kids, cos::ObjectId id) {
    std::optional<KidPosition> found;
    for (std::size_t i = 0; i < kids.size(); ++i) {
        if (kids[i].as_reference() != id) continue;
        if (found) {
            found->unique = false;
            break;
        }
        found = KidPosition{i, true};
    }
    return found;
}

void kid_mcids(const cos::Object& kid, std::vector<std::int64_t>& out) {
    if (kid.kind() == cos::ObjectKind::Integer) {
        out.push_back(*kid.as_integer());
        return;
    }
    if (kid.kind() != cos::ObjectKind::Dictionary) return;
    const cos::Dictionary& dict = *kid.as_dictionary();
    if (dict.get_name("Type") != "MCR") return;
    if (const auto mcid = dict.get_integer("MCID")) out.push_back(*mcid);
}

std::array<std::optional<double>, 4> rect_numbers(const cos::Document& document,
                                                  std::span<const cos::Object, 4> values) {
    std::array<std::optional<double>, 4> out;
    for (std::size_t i = 0; i < 4; ++i) out[i] = document.resolve(values[i])->as_f64();
    return out;
}

cos::Array null_references_to(std::span<const cos::Object> elements, cos::ObjectId id) {
    cos::Array out;
    out.reserve(elements.size());
    for (const cos::Object& element : elements)
        out.push_back(element.as_reference() == id ? cos::Object::null() : element);
    return out;
}

namespace edits {

cos::CosResult<void> set_page_contents(cos::Document& document, cos::ObjectId page, cos::ObjectId contents) {
    return document.edit_in_place(page, [&](cos::Dictionary& d) { d.set("Contents", cos::Object::reference(contents)); });
}

cos::CosResult<void> set_kids(cos::Document& document, cos::ObjectId element, cos::Object kids) {
    return document.edit_in_place(element, [&](cos::Dictionary& d) { d.set("K", std::move(kids)); });
}

cos::CosResult<void> set_parent_tree_nums(cos::Document& document, cos::ObjectId node, cos::Array nums) {
    return document.edit_in_place(node, [&](cos::Dictionary& d) { d.set("Nums", cos::Object::array(std::move(nums))); });
}

cos::CosResult<void> set_alt_text(cos::Document& document, cos::ObjectId element,
                                  const std::optional<std::string>& text) {
    return edits::set_tag_property(document, element, TagProperty::Alt, text);
}

cos::CosResult<void> set_tag_property(cos::Document& document, cos::ObjectId element, TagProperty property,
                                      const std::optional<std::string>& value) {
    const std::string key(tag_property_key(property));
    return document.edit_in_place(element, [&](cos::Dictionary& d) {
        if (!value)
            d.remove(key);
        else if (property == TagProperty::Type)
            d.set(key, cos::Object::name(*value));
        else
            d.set(key, cos::Object::string(cos::encode_text_string(*value)));
    });
}

cos::CosResult<void> set_kids_array(cos::Document& document, cos::ObjectId element, cos::Array kids) {
    return set_kids(document, element, cos::Object::array(std::move(kids)));
}

cos::CosResult<void> set_page_tagging(cos::Document& document, cos::ObjectId page, cos::ObjectId contents,
                                      std::int64_t key) {
    return document.edit_in_place(page, [&](cos::Dictionary& d) {
        d.set("Contents", cos::Object::reference(contents));
        d.set("StructParents", cos::Object::from_i64(key));
    });
}

cos::CosResult<void> set_structure_root(cos::Document& document, cos::ObjectId catalog, cos::ObjectId root,
                                        cos::Dictionary mark_info) {
    return document.edit_in_place(catalog, [&](cos::Dictionary& d) {
        d.set("StructTreeRoot", cos::Object::reference(root));
        d.set("MarkInfo", cos::Object::from_dictionary(std::move(mark_info)));
    });
}

}  // namespace edits

}  // namespace zantorel::a11y
