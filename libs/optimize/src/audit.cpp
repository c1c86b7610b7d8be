// The space audit: objects reached from chosen entries of the catalog and the pages
// are attributed to the category of the first walk that reaches them; then each
// attributed object's written size counts for its category.
#include "zantorel/optimize/audit.hpp"

#include <array>
#include <unordered_map>
#include <unordered_set>

#include "zantorel/content/page.hpp"
#include "zantorel/cos/writer.hpp"

namespace zantorel::optimize {

namespace {

// Bytes of an object's header, trailer lines and cross-reference entry.
constexpr std::uint64_t kObjectFrameBytes = 40;

class Attribution {
public:
    explicit Attribution(const cos::Document& doc) : doc_(doc) {}

    bool entered(std::uint32_t number) const { return map_.contains(number); }
    void enter(std::uint32_t number, SpaceCategory category) { map_.emplace(number, category); }
    const std::unordered_map<std::uint32_t, SpaceCategory>& map() const { return map_; }

    // Every object the value reaches that no walk has entered yet, except pages and
    // page tree nodes, which are neither entered nor walked through.
    void attribute(const cos::Object& start, SpaceCategory category) {
        std::vector<cos::Object> stack{start};
        std::unordered_set<std::uint32_t> visited;
        while (!stack.empty()) {
            cos::Object value = std::move(stack.back());
            stack.pop_back();
            if (const auto id = value.as_reference()) {
                if (!visited.insert(id->number).second || entered(id->number)) continue;
                auto object = doc_.get_object(id->number);
                if (const auto* dict = object->as_dictionary()) {
                    const auto type = dict->get_name("Type");
                    if (type == "Page" || type == "Pages") continue;
                }
                enter(id->number, category);
                stack.push_back(*object);
            } else if (const auto* array = value.as_array()) {
                stack.insert(stack.end(), array->begin(), array->end());
            } else if (const auto* dict = value.as_dictionary()) {
                for (const auto& [key, entry] : *dict) stack.push_back(entry);
            }
        }
    }

    void attribute_entry(const cos::Dictionary& dict, std::string_view key, SpaceCategory category) {
        if (const cos::Object* value = dict.get(key)) attribute(*value, category);
    }

    void attribute_annotations(const cos::Dictionary& page) {
        const cos::Object* annots = page.get("Annots");
        if (!annots) return;
        auto list = doc_.resolve(*annots);
        const auto* elements = list->as_array();
        if (!elements) return;
        for (const auto& element : *elements) {
            bool widget = false;
            if (const auto id = element.as_reference()) {
                auto object = doc_.get_object(id->number);
                const auto* dict = object->as_dictionary();
                widget = dict && !object->as_stream() && dict->get_name("Subtype") == "Widget";
            }
            attribute(element, widget ? SpaceCategory::Forms : SpaceCategory::Comments);
        }
    }

    // The page's resources and, one level at a time, those of the Forms they name;
    // a frame per Form level keeps the walk's place, so deep nesting needs no recursion.
    void attribute_resources(const cos::Dictionary& resources) {
        struct Frame {
            cos::Dictionary resources;
            cos::Dictionary xobjects;
            std::size_t next = 0;
        };
        std::vector<Frame> frames;
        auto open = [&](cos::Dictionary dict) {
            Frame frame{std::move(dict), {}, 0};
            if (const cos::Object* x = frame.resources.get("XObject"))
                frame.xobjects = doc_.resolved_dictionary(*x).value_or(cos::Dictionary{});
            frames.push_back(std::move(frame));
        };
        open(resources);
        while (!frames.empty()) {
            Frame& frame = frames.back();
            if (frame.next < frame.xobjects.size()) {
                const auto& [key, value] = frame.xobjects.iter()[frame.next++];
                const auto id = value.as_reference();
                if (!id) continue;
                auto object = doc_.get_object(id->number);
                const auto* stream = object->as_stream();
                if (stream && stream->dict.get_name("Subtype") == "Image") {
                    attribute(value, SpaceCategory::Images);
                } else if (stream) {
                    if (entered(id->number)) continue;
                    enter(id->number, SpaceCategory::XObjectForms);
                    cos::Dictionary form_resources;
                    if (const cos::Object* r = stream->dict.get("Resources"))
                        form_resources = doc_.resolved_dictionary(*r).value_or(cos::Dictionary{});
                    open(std::move(form_resources));
                } else {
                    attribute(value, SpaceCategory::XObjectForms);
                }
                continue;
            }
            const cos::Dictionary done = std::move(frame.resources);
            frames.pop_back();
            attribute_entry(done, "Font", SpaceCategory::Fonts);
            attribute_entry(done, "ColorSpace", SpaceCategory::ColorSpaces);
            attribute_entry(done, "Shading", SpaceCategory::Shadings);
            attribute_entry(done, "Pattern", SpaceCategory::Patterns);
            attribute_entry(done, "ExtGState", SpaceCategory::ExtendedGraphicsStates);
        }
    }

private:
    const cos::Document& doc_;
    std::unordered_map<std::uint32_t, SpaceCategory> map_;
};

cos::Dictionary catalog_copy(const cos::Document& doc) {
    const auto id = doc.catalog_id();
    if (!id) return {};
    auto object = doc.get_object(id->number);
    const auto* dict = object->as_dictionary();
    return dict ? *dict : cos::Dictionary{};
}

}  // namespace

std::string_view label(SpaceCategory category) noexcept {
    static constexpr std::array<std::string_view, kSpaceCategoryCount> kLabels = {
        "Images",        "Content Streams", "Fonts",    "X Object Forms",    "Structure Info", "Bookmarks",
        "Thumbnails",    "Comments",        "Forms",    "Named Destinations", "Color Spaces",  "Shadings",
        "Patterns",      "Extended Graphics States", "Embedded Files", "Document Overhead"};
    const auto index = static_cast<std::size_t>(category);
    return index < kLabels.size() ? kLabels[index] : std::string_view{};
}

std::vector<SpaceUsage> audit_space(const cos::Document& doc, std::uint64_t file_size) {
    Attribution walk(doc);
    const cos::Dictionary catalog = catalog_copy(doc);
    const auto pages = doc.catalog_id() ? content::list_pages(doc) : std::vector<content::PageRef>{};
    if (catalog.contains_key("StructTreeRoot")) {
        for (const auto& page : pages) walk.attribute_annotations(page.dict);
        walk.attribute_entry(catalog, "StructTreeRoot", SpaceCategory::StructureInfo);
    }
    walk.attribute_entry(catalog, "AcroForm", SpaceCategory::Forms);
    for (const auto& page : pages) {
        walk.attribute_annotations(page.dict);
        if (const cos::Object* resources = page.dict.get("Resources"))
            walk.attribute_resources(doc.resolved_dictionary(*resources).value_or(cos::Dictionary{}));
        walk.attribute_entry(page.dict, "Contents", SpaceCategory::ContentStreams);
        walk.attribute_entry(page.dict, "Thumb", SpaceCategory::Thumbnails);
    }
    walk.attribute_entry(catalog, "Outlines", SpaceCategory::Bookmarks);
    cos::Dictionary names;
    if (const cos::Object* value = catalog.get("Names")) names = doc.resolved_dictionary(*value).value_or(cos::Dictionary{});
    if (names.contains_key("Dests")) walk.attribute_entry(names, "Dests", SpaceCategory::NamedDestinations);
    else walk.attribute_entry(catalog, "Dests", SpaceCategory::NamedDestinations);
    walk.attribute_entry(names, "EmbeddedFiles", SpaceCategory::EmbeddedFiles);

    std::array<std::uint64_t, kSpaceCategoryCount> totals{};
    base::ByteVec written;
    for (const std::uint32_t number : doc.object_numbers()) {
        const auto at = walk.map().find(number);
        if (at == walk.map().end()) continue;
        written.clear();
        cos::write_object(*doc.get_object(number), written);
        totals[static_cast<std::size_t>(at->second)] += written.size() + kObjectFrameBytes;
    }
    std::uint64_t attributed = 0;
    for (const auto bytes : totals) attributed += bytes;
    std::uint64_t total = std::max(file_size, attributed);
    totals[static_cast<std::size_t>(SpaceCategory::DocumentOverhead)] = total - attributed;
    if (total == 0) total = 1;
    std::vector<SpaceUsage> rows;
    for (std::size_t i = 0; i < kSpaceCategoryCount; ++i)
        rows.push_back({static_cast<SpaceCategory>(i), totals[i], static_cast<double>(totals[i]) * 100.0 / static_cast<double>(total)});
    return rows;
}

}  // namespace zantorel::optimize
