// Alternate text of figures and decorative figures.
#include "zantorel/a11y/alt.hpp"

#include <algorithm>

#include "common.hpp"
#include "zantorel/a11y/content.hpp"
#include "zantorel/a11y/structure.hpp"
#include "zantorel/a11y/tags.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/content/content.hpp"

namespace zantorel::a11y {

std::string AltTextError::message() const {
    switch (kind_) {
        case Kind::NoTags: return "the document has no tags";
        case Kind::NotFigure: return "object " + std::to_string(number_) + " is not a figure";
        case Kind::Cos: return cos_.message();
        case Kind::NoObjectNumber: return "the document has no free object number left";
    }
    return {};
}

std::expected<cos::Dictionary, AltTextError> find_figure(const cos::Document& document, std::uint32_t number) {
    const std::optional<cos::Dictionary> root = struct_tree_root_dict(document);
    if (!root) return std::unexpected(AltTextError::no_tags());
    const cos::Dictionary role_map = role_map_of(document, *root);
    const cos::ObjectRef object = document.get_object(number);
    const cos::Dictionary* dict = object->as_dictionary();
    if (!dict) return std::unexpected(AltTextError::not_figure(number));
    const std::optional<std::string_view> type = dict->get_name("S");
    if (!type || resolve_role(document, role_map, *type) != "Figure") return std::unexpected(AltTextError::not_figure(number));
    return *dict;
}

std::expected<void, AltTextError> set_alt_text(cos::Document& document, cos::ObjectId figure,
                                               const std::optional<std::string>& text) {
    if (auto found = find_figure(document, figure.number); !found) return std::unexpected(found.error());
    std::optional<std::string> trimmed;
    if (text)
        if (const std::string_view t = base::trim_white_space(*text); !t.empty()) trimmed = std::string(t);
    if (auto stored = edits::set_alt_text(document, figure, trimmed); !stored)
        return std::unexpected(AltTextError(stored.error()));
    return {};
}

namespace {

using content::Operation;

// The figure's page: its own Pg when that is a page of the list, else the page the
// tree walk gives it.
std::optional<std::size_t> figure_page(const cos::Document& document, const cos::Dictionary& figure_dict,
                                       cos::ObjectId figure, const std::vector<content::PageRef>& pages) {
    const auto page_index = [&](cos::ObjectId page) -> std::optional<std::size_t> {
        const auto found = std::ranges::find(pages, page, &content::PageRef::id);
        if (found == pages.end()) return std::nullopt;
        return static_cast<std::size_t>(found - pages.begin());
    };
    if (const auto pg = figure_dict.get_reference("Pg")) return page_index(*pg);
    for (const StructElement& element : collect_struct_elements(document))
        if (element.id == figure) return element.page ? page_index(*element.page) : std::nullopt;
    return std::nullopt;
}

// The streams of a page's Contents, each with its bytes when it decodes strictly.
struct ContentStreams {
    bool single = false;               // Contents names one stream, not an array
    std::vector<cos::Object> elements;  // as Contents lists them
    std::vector<bool> readable;
    content::PageContent joined;
};

ContentStreams read_streams(const cos::Document& document, const content::PageRef& page) {
    ContentStreams out;
    const cos::Object* contents = page.dict.get("Contents");
    if (!contents) return out;
    const cos::ObjectRef resolved = document.resolve(*contents);
    if (const cos::Array* array = resolved->as_array()) {
        out.elements = *array;
    } else if (resolved->as_stream()) {
        out.single = true;
        out.elements.push_back(*contents);
    }
    std::vector<base::ByteVec> decoded;
    for (const cos::Object& element : out.elements) {
        const cos::ObjectRef object = document.resolve(element);
        const cos::Stream* stream = object->as_stream();
        auto bytes = stream ? stream->decoded_data_strict_limited(document.decode_limit())
                            : cos::CosResult<base::ByteVec>(std::unexpected(cos::CosError::decode("not a stream")));
        out.readable.push_back(bytes.has_value());
        decoded.push_back(bytes ? std::move(*bytes) : base::ByteVec());
    }
    out.joined = content::join_lines_with_offsets(decoded);
    return out;
}

// Whether a BDC marks content of one of the figure's MCIDs, by an inline property
// list or by one named in the page's Properties.
bool marks_figure(const cos::Document& document, const Operation& op, const McidSet& mcids,
                  const cos::Dictionary& properties) {
    if (!op.is("BDC") || op.operands.size() < 2) return false;
    const cos::Object& list = op.operands[1];
    std::optional<std::int64_t> mcid = detail::direct_mcid(list);
    if (const auto name = list.as_name())
        if (const cos::Object* entry = properties.get(*name))
            if (const auto dict = document.resolved_dictionary(*entry)) mcid = dict->get_integer("MCID");
    return mcid && mcids.contains(*mcid);
}

// Rewrites the BDC operations that open the figure's content as Artifact BMC, each
// in its own bytes; answers whether there was one.
std::expected<bool, AltTextError> mark_content_as_artifact(cos::Document& document, const content::PageRef& page,
                                                           const McidSet& mcids) {
    const ContentStreams streams = read_streams(document, page);
    const cos::Dictionary resources = detail::resolved_subdictionary(document, page.dict, "Resources");
    const cos::Dictionary properties = detail::resolved_subdictionary(document, resources, "Properties");
    const content::ParsedContent parsed = content::parse_content_from_vec(streams.joined.bytes);
    static constexpr std::string_view kArtifact = "/Artifact BMC";
    std::vector<content::ContentEdit> edits;
    std::vector<bool> changed(streams.elements.size(), false);
    for (const Operation& op : parsed.operations) {
        if (!marks_figure(document, op, mcids, properties)) continue;
        edits.push_back({op.range.start, op.range.end, base::ByteVec(kArtifact.begin(), kArtifact.end())});
        const auto [first, last] = streams.joined.stream_span(op);
        for (std::size_t i = first; i <= last && i < changed.size(); ++i) changed[i] = true;
    }
    if (edits.empty()) return false;
    const std::vector<base::ByteVec> rewritten = streams.joined.apply_edits(edits);
    cos::Array elements = streams.elements;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (!changed[i] || !streams.readable[i]) continue;
        const auto id = document.add_object(cos::Object::stream(cos::Stream::new_flate(cos::Dictionary(), rewritten[i])));
        if (!id) return std::unexpected(AltTextError::no_object_number());
        elements[i] = cos::Object::reference(*id);
    }
    std::optional<cos::ObjectId> contents =
        streams.single ? elements.front().as_reference() : document.add_object(cos::Object::array(std::move(elements)));
    if (!contents) return std::unexpected(AltTextError::no_object_number());
    if (auto set = edits::set_page_contents(document, page.id, *contents); !set)
        return std::unexpected(AltTextError(set.error()));
    return true;
}

// The figure's entries in the parent tree array of the page's key become null.
std::expected<void, AltTextError> null_parent_tree_entries(cos::Document& document, const content::PageRef& page,
                                                           cos::ObjectId figure) {
    const std::optional<std::int64_t> key = page.dict.get_integer("StructParents");
    const std::optional<cos::Dictionary> root = struct_tree_root_dict(document);
    const std::optional<cos::ObjectId> tree_id = root ? root->get_reference("ParentTree") : std::nullopt;
    if (!key || !tree_id) return {};
    const cos::ObjectRef tree = document.get_object(tree_id->number);
    const cos::Dictionary* tree_dict = tree->as_dictionary();
    const cos::Object* nums_entry = tree_dict ? tree_dict->get("Nums") : nullptr;
    const cos::Array* nums_array = nums_entry ? nums_entry->as_array() : nullptr;
    if (!nums_array) return {};
    cos::Array nums = *nums_array;
    for (std::size_t i = 0; i + 1 < nums.size(); i += 2) {
        if (nums[i].as_integer() != key) continue;
        cos::Object& value = nums[i + 1];
        if (const cos::Array* slots = value.as_array()) {
            value = cos::Object::array(null_references_to(*slots, figure));
        } else if (const auto id = value.as_reference()) {
            const cos::ObjectRef object = document.get_object(id->number);
            if (const cos::Array* indirect = object->as_array())
                document.set_object(id->number, id->generation, cos::Object::array(null_references_to(*indirect, figure)));
        }
    }
    if (auto set = edits::set_parent_tree_nums(document, *tree_id, std::move(nums)); !set)
        return std::unexpected(AltTextError(set.error()));
    return {};
}

// The figure leaves its parent's kids.
std::expected<void, AltTextError> leave_parent(cos::Document& document, const cos::Dictionary& figure_dict,
                                               cos::ObjectId figure) {
    const std::optional<cos::ObjectId> parent = figure_dict.get_reference("P");
    if (!parent) return {};
    const cos::ObjectRef object = document.get_object(parent->number);
    const cos::Dictionary* dict = object->as_dictionary();
    const cos::Object* k = dict ? dict->get("K") : nullptr;
    if (!k) return {};
    std::optional<cos::Object> kids;
    if (const cos::Array* array = k->as_array()) {
        cos::Array kept = *array;
        std::erase_if(kept, [&](const cos::Object& kid) { return kid.as_reference() == figure; });
        kids = cos::Object::array(std::move(kept));
    } else if (k->as_reference() == figure) {
        kids = cos::Object::array({});
    }
    if (!kids) return {};
    if (auto set = edits::set_kids(document, *parent, std::move(*kids)); !set)
        return std::unexpected(AltTextError(set.error()));
    return {};
}

}  // namespace

std::expected<void, AltTextError> mark_figure_decorative(cos::Document& document, cos::ObjectId figure) {
    auto figure_dict = find_figure(document, figure.number);
    if (!figure_dict) return std::unexpected(figure_dict.error());
    const std::vector<std::int64_t> ids = element_mcids(*figure_dict);
    const McidSet mcids(ids.begin(), ids.end());
    const std::vector<content::PageRef> pages = content::list_pages(document);
    const std::optional<std::size_t> page = figure_page(document, *figure_dict, figure, pages);
    if (page && !mcids.empty()) {
        auto replaced = mark_content_as_artifact(document, pages[*page], mcids);
        if (!replaced) return std::unexpected(replaced.error());
        if (*replaced)
            if (auto nulled = null_parent_tree_entries(document, pages[*page], figure); !nulled) return nulled;
    }
    return leave_parent(document, *figure_dict, figure);
}

}  // namespace zantorel::a11y
