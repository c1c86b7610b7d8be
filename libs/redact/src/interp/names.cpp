// Areas, clips and optional content tests of the interpreter, and the bookkeeping of
// XObject resource names: fresh names, names a rewritten content no longer draws,
// and names of released objects pruned from inherited resource dictionaries (a page
// or form whose content is damaged draws the names its bytes hold).
#include <algorithm>
#include <unordered_set>

#include "zantorel/content/page.hpp"
#include "zantorel/redact/interp.hpp"
#include "zantorel/redact/objects.hpp"
#include "zantorel/redact/pages.hpp"

namespace zantorel::redact {

namespace {

using content::Operation;
using cos::Dictionary;
using cos::Object;

// The operations of joined pieces; none when the content is damaged.
std::optional<std::vector<Operation>> parse_pieces(std::span<const base::ByteVec> pieces) {
    const content::PageContent joined = content::join_lines_with_offsets(pieces);
    content::ParsedContent parsed = content::parse_content_from_vec(joined.bytes);
    if (parsed.skipped != 0 || parsed.limit_message) return std::nullopt;
    return std::move(parsed.operations);
}

// Removes the listed names that no operation of the kind names as operand `index`.
void drop_unnamed(Dictionary& dict, std::span<const std::string> names, std::span<const base::ByteVec> pieces,
                  std::string_view op_name, std::size_t index) {
    if (names.empty()) return;
    std::unordered_set<std::string> used;
    const content::PageContent joined = content::join_lines_with_offsets(pieces);
    for (const Operation& op : content::parse_content_from_vec(joined.bytes).operations)
        if (op.is(op_name))
            if (const auto name = op.name_operand(index)) used.emplace(*name);
    for (const std::string& name : names)
        if (!used.contains(name)) dict.remove(name);
}

// What a reader of a stream that doesn't decode whole may find names in: its bytes as
// far as they decode, and as they stand.
std::vector<base::ByteVec> bytes_as_they_go(const cos::Document& document, const cos::Stream& stream) {
    std::vector<base::ByteVec> out;
    if (auto data = stream.decoded_data_limited(document.decode_limit())) out.push_back(std::move(*data));
    out.emplace_back(stream.raw_data().begin(), stream.raw_data().end());
    return out;
}

// The same for each content stream of a page whose content can't be read.
std::vector<base::ByteVec> page_bytes_as_they_go(const cos::Document& document, const Dictionary* page) {
    std::vector<base::ByteVec> out;
    const Object* contents = page ? page->get("Contents") : nullptr;
    if (!contents) return out;
    const cos::ObjectRef followed = document.resolve(*contents);
    std::vector<Object> items;
    if (const cos::Array* list = followed->as_array())
        items.assign(list->begin(), list->end());
    else
        items.push_back(*contents);
    for (const Object& item : items) {
        const cos::ObjectRef object = document.resolve(item);
        if (const cos::Stream* stream = object->as_stream())
            for (base::ByteVec& bytes : bytes_as_they_go(document, *stream)) out.push_back(std::move(bytes));
    }
    return out;
}

geom::Point mapped(const geom::Matrix& m, double x, double y) { return m.transform_point(x, y); }

void add_polygon(std::vector<Operation>& out, const geom::Matrix& inverse, std::span<const geom::Point> points) {
    for (std::size_t i = 0; i < points.size(); ++i) {
        const geom::Point p = mapped(inverse, points[i].x, points[i].y);
        out.emplace_back(i == 0 ? "m" : "l",
                         std::vector<Object>{content::number_object(p.x), content::number_object(p.y)});
    }
    out.emplace_back("h");
}

}  // namespace

bool any_area_overlaps(std::span<const geom::Rect> areas, const geom::Rect& rect) {
    return std::ranges::any_of(areas, [&](const geom::Rect& a) { return a.overlaps(rect, 0); });
}

bool any_area_contains(std::span<const geom::Rect> areas, const geom::Rect& rect) {
    return std::ranges::any_of(areas, [&](const geom::Rect& a) { return a.contains(rect, 0.01); });
}

std::optional<std::vector<Operation>> exclusion_clip(std::span<const geom::Rect> areas, const geom::Matrix& ctm,
                                                     const geom::Rect& box) {
    const auto inverse = ctm.inverse();
    if (!inverse) return std::nullopt;
    std::vector<Operation> out;
    for (const geom::Rect& a : areas) {
        if (!a.overlaps(box, 0)) continue;
        const geom::Point outer[] = {{box.x0 - 10, box.y0 - 10},
                                     {box.x1 + 10, box.y0 - 10},
                                     {box.x1 + 10, box.y1 + 10},
                                     {box.x0 - 10, box.y1 + 10}};
        const geom::Point inner[] = {{a.x0, a.y0}, {a.x0, a.y1}, {a.x1, a.y1}, {a.x1, a.y0}};
        add_polygon(out, *inverse, outer);
        add_polygon(out, *inverse, inner);
        out.emplace_back("W*");
        out.emplace_back("n");
    }
    return out;
}

cos::Dictionary resource_subdictionary(const cos::Document& document, const cos::Dictionary& resources,
                                       std::string_view key) {
    const Object* value = resources.get(key);
    if (!value) return {};
    return document.resolved_dictionary(*value).value_or(Dictionary());
}

std::string fresh_redacted_name(Interpreter& interpreter, const cos::Dictionary& xobjects) {
    std::uint64_t n = interpreter.issued_names.size() + 1;
    for (;; ++n) {
        std::string name = "ZTRedacted" + std::to_string(n);
        if (xobjects.contains_key(name) || std::ranges::find(interpreter.issued_names, name) != interpreter.issued_names.end())
            continue;
        interpreter.issued_names.push_back(name);
        return name;
    }
}

void drop_stale_xobject_names(cos::Dictionary& xobjects, std::span<const std::string> names,
                              std::span<const base::ByteVec> pieces) {
    drop_unnamed(xobjects, names, pieces, "Do", 0);
}

void drop_stale_property_names(cos::Dictionary& properties, std::span<const std::string> names,
                               std::span<const base::ByteVec> pieces) {
    drop_unnamed(properties, names, pieces, "BDC", 1);
}

XObjectUse content_uses_xobject(const cos::Document& document, std::span<const base::ByteVec> pieces,
                                const cos::Dictionary& xobjects, std::string_view name, std::uint64_t depth,
                                std::unordered_set<cos::ObjectId>& visited) {
    // A damaged content draws, for a reader that reads past the damage, at most the
    // names its bytes hold.
    std::vector<std::string> drawn;
    if (const auto operations = parse_pieces(pieces)) {
        for (const Operation& op : *operations)
            if (const auto operand = op.is("Do") ? op.name_operand(0) : std::nullopt) drawn.emplace_back(*operand);
    } else {
        const std::unordered_set<std::string> tokens =
            name_tokens(base::ByteView(content::join_lines_with_offsets(pieces).bytes));
        drawn.assign(tokens.begin(), tokens.end());
    }
    for (const std::string& drawn_name : drawn) {
        if (drawn_name == name) return XObjectUse::Yes;
        const Object* entry = xobjects.get(drawn_name);
        const auto id = entry ? entry->as_reference() : std::nullopt;
        if (!id) continue;
        const cos::ObjectRef object = document.get_object(id->number);
        const cos::Stream* stream = object->as_stream();
        if (!stream || stream->dict.get_name("Subtype") != "Form" || stream->dict.contains_key("Resources")) continue;
        if (!visited.insert(*id).second) continue;
        if (depth >= kMaxFormDepth) return XObjectUse::Undecided;
        auto data = stream->decoded_data_strict_limited(document.decode_limit());
        const std::vector<base::ByteVec> inner = data ? std::vector<base::ByteVec>{std::move(*data)}
                                                      : bytes_as_they_go(document, *stream);
        const XObjectUse use = content_uses_xobject(document, inner, xobjects, name, depth + 1, visited);
        if (use != XObjectUse::No) return use;
    }
    return XObjectUse::No;
}

namespace {

struct ResourceOwner {
    cos::ObjectId node;
    std::vector<cos::ObjectId> pages;
};

std::vector<ResourceOwner> resource_owners(const cos::Document& document, cos::ObjectId pages_root) {
    std::vector<ResourceOwner> owners;
    std::vector<std::pair<cos::ObjectId, std::optional<std::size_t>>> stack{{pages_root, std::nullopt}};
    std::unordered_set<cos::ObjectId> visited;
    while (!stack.empty()) {
        auto [id, owner] = stack.back();
        stack.pop_back();
        if (visited.contains(id) || visited.size() >= kMaxPruneNodes) continue;
        visited.insert(id);
        const cos::ObjectRef object = document.get_object(id.number);
        const Dictionary* node = object->as_dictionary();
        if (!node) continue;
        if (node->contains_key("Resources")) {
            owners.push_back({id, {}});
            owner = owners.size() - 1;
        }
        const auto type = node->get_name("Type");
        if (type == "Pages" || (node->contains_key("Kids") && type != "Page")) {
            if (const Object* kids_value = node->get("Kids")) {
                const cos::ObjectRef kids = document.resolve(*kids_value);
                if (const cos::Array* items = kids->as_array())
                    for (const Object& kid : *items)
                        if (const auto kid_id = kid.as_reference()) stack.emplace_back(*kid_id, owner);
            }
            continue;
        }
        if (owner) owners[*owner].pages.push_back(id);
    }
    return owners;
}

}  // namespace

RedactResult<void> prune_inherited_xobject_names(cos::Document& document, std::span<const cos::ObjectId> released) {
    if (released.empty()) return {};
    const std::unordered_set<cos::ObjectId> released_set(released.begin(), released.end());
    const auto catalog_id = document.catalog_id();
    if (!catalog_id) return {};
    const cos::ObjectRef catalog = document.get_object(catalog_id->number);
    const Dictionary* catalog_dict = catalog->as_dictionary();
    const auto pages_root = catalog_dict ? catalog_dict->get_reference("Pages") : std::nullopt;
    if (!pages_root) return {};
    const std::vector<ResourceOwner> owners = resource_owners(document, *pages_root);
    const std::vector<content::PageRef> listed = content::list_pages(document);
    const auto page_index = [&](const cos::ObjectId& id) -> std::uint64_t {
        const auto at = std::ranges::find_if(listed, [&](const content::PageRef& p) { return p.id == id; });
        return at == listed.end() ? 0 : static_cast<std::uint64_t>(at - listed.begin());
    };
    for (const ResourceOwner& owner : owners) {
        const cos::ObjectRef node = document.get_object(owner.node.number);
        const Dictionary* node_dict = node->as_dictionary();
        const Object* value = node_dict ? node_dict->get("Resources") : nullptr;
        auto resources = value ? document.resolved_dictionary(*value) : std::nullopt;
        if (!resources) continue;
        Dictionary xobjects = resource_subdictionary(document, *resources, "XObject");
        std::vector<std::string> candidates;
        for (const auto& [name, entry] : xobjects)
            if (const auto id = entry.as_reference(); id && released_set.contains(*id)) candidates.push_back(name);
        if (candidates.empty()) continue;
        std::vector<std::vector<base::ByteVec>> contents;
        for (const cos::ObjectId& page : owner.pages) {
            const cos::ObjectRef page_object = document.get_object(page.number);
            const Dictionary* page_dict = page_object->as_dictionary();
            auto pieces = read_page_contents(document, page_dict ? *page_dict : Dictionary(), page_index(page));
            contents.push_back(pieces ? piece_bytes(*pieces) : page_bytes_as_they_go(document, page_dict));
        }
        bool removed = false;
        for (const std::string& name : candidates) {
            XObjectUse use = XObjectUse::No;
            std::size_t drawing = 0;
            for (; drawing < contents.size(); ++drawing) {
                std::unordered_set<cos::ObjectId> visited;
                use = content_uses_xobject(document, contents[drawing], xobjects, name, 0, visited);
                if (use != XObjectUse::No) break;
            }
            if (use == XObjectUse::Undecided)
                return std::unexpected(RedactError::message_text(
                    "page " + std::to_string(page_index(owner.pages[drawing]) + 1) +
                    " draws forms nested too deeply to tell whether it still draws what the redaction removed, so "
                    "nothing was changed"));
            if (use == XObjectUse::No) {
                xobjects.remove(name);
                removed = true;
            }
        }
        if (!removed) continue;
        resources->set("XObject", Object::from_dictionary(std::move(xobjects)));
        auto stored = update_dictionary(document, owner.node, change::SetResources{Object::from_dictionary(std::move(*resources))});
        if (!stored) return std::unexpected(RedactError(stored.error()));
    }
    return {};
}

}  // namespace zantorel::redact
