// The checker's scan of page content: drawing outside tagged or artifact content,
// the fonts selected, and whether text or images are drawn at all.
//
// A Form XObject counts each time it is drawn. Forms drawn from forms would make that
// exponential (ten draws a level over twelve levels), so the result of scanning a
// form is kept, by form, covered state, the resources it reads and its nesting,
// whenever no form was left out of it for a loop: such a result is the same wherever
// the form is drawn at that nesting, and each later draw adds it again.
#include <memory>
#include <unordered_map>

#include "common.hpp"
#include "zantorel/a11y/content.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/content/content.hpp"
#include "zantorel/cos/object_copy.hpp"

namespace zantorel::a11y {

namespace {

using content::Operation;

// Which resources a scan reads names from: the page's own dictionary, a shared
// resources object, or a form's own direct dictionary.
struct ResourcesKey {
    enum class Kind : std::uint8_t { Page, Shared, FormOwn };
    Kind kind = Kind::Page;
    cos::ObjectId id;
    friend bool operator==(const ResourcesKey&, const ResourcesKey&) = default;
};

struct Resources {
    cos::Dictionary fonts;
    cos::Dictionary xobjects;
    cos::Dictionary properties;
    ResourcesKey key;
};

// What one stream's scan (with the forms it draws) found.
struct ScanResult {
    std::uint64_t untagged = 0;
    ObjectIdSet fonts;
    bool has_text = false;
    bool has_image = false;
    // A form was left out because it was being entered already (or the page's form
    // scans ran out): the result depends on where the stream is drawn.
    bool loop_cut = false;

    void add(const ScanResult& inner) {
        untagged = base::saturating_add(untagged, inner.untagged);
        fonts.insert(inner.fonts.begin(), inner.fonts.end());
        has_text = has_text || inner.has_text;
        has_image = has_image || inner.has_image;
        loop_cut = loop_cut || inner.loop_cut;
    }
};

struct MemoKey {
    cos::ObjectId form;
    bool covered = false;
    ResourcesKey resources;
    std::size_t depth = 0;
    friend bool operator==(const MemoKey&, const MemoKey&) = default;
};

struct MemoKeyHash {
    std::size_t operator()(const MemoKey& k) const noexcept {
        const std::hash<cos::ObjectId> h;
        return ((h(k.form) * 31 + h(k.resources.id)) * 7 + static_cast<std::size_t>(k.resources.kind)) * 29 +
               k.depth * 2 + (k.covered ? 1 : 0);
    }
};

Resources read_resources(const cos::Document& document, const cos::Dictionary& dict, ResourcesKey key) {
    return {resource_subdictionary(document, dict, "Font"), resource_subdictionary(document, dict, "XObject"),
            resource_subdictionary(document, dict, "Properties"), key};
}

bool is_painting(const Operation& op) {
    for (std::string_view k : {"B", "B*", "b", "b*", "f", "f*", "F", "S", "s", "sh"})
        if (op.op == k) return true;
    return false;
}

bool is_text_showing(const Operation& op) { return op.op == "Tj" || op.op == "TJ" || op.op == "'" || op.op == "\""; }

class Scanner {
public:
    explicit Scanner(const cos::Document& document) : document_(document) {}

    ScanResult scan_page(const content::PageRef& page, std::uint64_t position) {
        form_scans_ = 0;
        parsed_forms_.clear();
        entering_.clear();
        const cos::Object* value = page.dict.get("Resources");
        ResourcesKey key{ResourcesKey::Kind::Page, cos::ObjectId{static_cast<std::uint32_t>(position), 0}};
        // A Resources object shared by several pages reads the same names on each of them.
        if (value && value->as_reference()) key = {ResourcesKey::Kind::Shared, *value->as_reference()};
        const cos::Dictionary dict = detail::resolved_subdictionary(document_, page.dict, "Resources");
        const Resources resources = read_resources(document_, dict, key);
        const base::ByteVec bytes = page_content_bytes(document_, page);
        return scan(content::parse_content(base::ByteView(bytes)).operations, resources, false, 0);
    }

private:
    ScanResult scan(const std::vector<Operation>& operations, const Resources& resources, bool inherited_covered,
                    std::size_t depth) {
        ScanResult result;
        std::vector<bool> stack;
        for (const Operation& op : operations) {
            const bool covered = inherited_covered || (!stack.empty() && stack.back());
            const std::string& k = op.op;
            if (k == "BMC") {
                stack.push_back(covered || op.name_operand(0) == "Artifact");
            } else if (k == "BDC") {
                stack.push_back(covered || op.name_operand(0) == "Artifact" || tagged_properties(op, resources));
            } else if (k == "EMC") {
                if (!stack.empty()) stack.pop_back();
            } else if (is_painting(op)) {
                if (!covered) result.untagged = base::saturating_add(result.untagged, 1);
            } else if (is_text_showing(op)) {
                result.has_text = true;
                if (!covered) result.untagged = base::saturating_add(result.untagged, 1);
            } else if (k == "BI") {
                result.has_image = true;
                if (!covered) result.untagged = base::saturating_add(result.untagged, 1);
            } else if (k == "Do") {
                draw_xobject(op, resources, covered, depth, result);
            } else if (k == "Tf") {
                const auto name = op.name_operand(0);
                const cos::Object* entry = name ? resources.fonts.get(*name) : nullptr;
                if (entry && entry->as_reference()) result.fonts.insert(*entry->as_reference());
            }
        }
        return result;
    }

    // A BDC whose property list (inline, or named in Properties) carries an MCID.
    bool tagged_properties(const Operation& op, const Resources& resources) const {
        if (op.operands.size() < 2) return false;
        const cos::Object& properties = op.operands[1];
        if (const cos::Dictionary* dict = properties.as_dictionary())
            return properties.kind() == cos::ObjectKind::Dictionary && dict->contains_key("MCID");
        const std::optional<std::string_view> name = properties.as_name();
        const cos::Object* entry = name ? resources.properties.get(*name) : nullptr;
        if (!entry) return false;
        const std::optional<cos::Dictionary> dict = document_.resolved_dictionary(*entry);
        return dict && dict->contains_key("MCID");
    }

    void draw_xobject(const Operation& op, const Resources& resources, bool covered, std::size_t depth,
                      ScanResult& result) {
        const auto name = op.name_operand(0);
        const cos::Object* entry = name ? resources.xobjects.get(*name) : nullptr;
        const std::optional<cos::ObjectId> id = entry ? entry->as_reference() : std::nullopt;
        if (!id) return;
        const cos::ObjectRef object = document_.get_object(id->number);
        const cos::Stream* stream = object->as_stream();
        if (!stream) return;
        const std::optional<std::string_view> subtype = stream->dict.get_name("Subtype");
        if (subtype == "Image") {
            result.has_image = true;
            if (!covered) result.untagged = base::saturating_add(result.untagged, 1);
            return;
        }
        if (subtype != "Form") return;
        if (depth >= kMaxScanFormDepth) return;
        if (entering_.contains(*id)) {
            result.loop_cut = true;
            return;
        }
        const cos::Object* own = stream->dict.get("Resources");
        std::optional<cos::Dictionary> own_dict;
        if (own) own_dict = cos::clone_object_dictionary(document_.resolve(*own).get());
        ResourcesKey key = resources.key;
        if (own_dict)
            key = own->as_reference() ? ResourcesKey{ResourcesKey::Kind::Shared, *own->as_reference()}
                                      : ResourcesKey{ResourcesKey::Kind::FormOwn, *id};
        const MemoKey memo_key{*id, covered, key, depth + 1};
        if (const auto found = memo_.find(memo_key); found != memo_.end()) {
            result.add(found->second);
            return;
        }
        if (form_scans_ >= kMaxFormScansPerPage) {
            result.loop_cut = true;
            return;
        }
        ++form_scans_;
        const Resources form_resources = own_dict ? read_resources(document_, *own_dict, key) : resources;
        entering_.insert(*id);
        const ScanResult inner = scan(form_operations(*id, *stream), form_resources, covered, depth + 1);
        entering_.erase(*id);
        if (!inner.loop_cut) memo_.insert_or_assign(memo_key, inner);
        result.add(inner);
    }

    const std::vector<Operation>& form_operations(cos::ObjectId id, const cos::Stream& stream) {
        auto& parsed = parsed_forms_[id];
        if (!parsed) {
            auto decoded = stream.decoded_data_limited(document_.decode_limit());
            const base::ByteVec bytes = decoded ? std::move(*decoded) : base::ByteVec();
            parsed = std::make_shared<const std::vector<Operation>>(
                content::parse_content(base::ByteView(bytes)).operations);
        }
        return *parsed;
    }

    const cos::Document& document_;
    std::unordered_map<MemoKey, ScanResult, MemoKeyHash> memo_;
    // Per page: the forms being entered, each form's operations, and the form scans made.
    std::unordered_set<cos::ObjectId> entering_;
    std::unordered_map<cos::ObjectId, std::shared_ptr<const std::vector<Operation>>> parsed_forms_;
    std::uint64_t form_scans_ = 0;
};

}  // namespace

ContentScan scan_pages(const cos::Document& document, const std::vector<content::PageRef>& pages,
                       const std::vector<std::uint64_t>& selected) {
    ContentScan scan;
    Scanner scanner(document);
    for (const std::uint64_t index : selected) {
        if (index >= pages.size()) continue;
        const ScanResult found = scanner.scan_page(pages[index], index);
        if (found.untagged > 0) scan.untagged[index] = base::saturating_add(scan.untagged[index], found.untagged);
        if (!found.fonts.empty()) scan.fonts[index].insert(found.fonts.begin(), found.fonts.end());
        scan.has_text = scan.has_text || found.has_text;
        scan.has_image = scan.has_image || found.has_image;
    }
    return scan;
}

}  // namespace zantorel::a11y
