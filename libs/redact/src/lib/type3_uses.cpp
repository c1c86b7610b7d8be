// The glyphs of a Type 3 font that the document still draws. A marked page draws a
// copy of a Type 3 font without the procedures of its removed glyphs, but the font
// itself stays for the other pages and forms that show it, and with it those
// procedures and the text they show. Once every page is done, the font loses each of
// them that no content still draws.
#include <algorithm>
#include <unordered_set>
#include <utility>

#include "zantorel/content/content.hpp"
#include "zantorel/content/page.hpp"
#include "zantorel/edit/lib.hpp"
#include "zantorel/redact/apply.hpp"
#include "zantorel/redact/interp.hpp"
#include "zantorel/redact/marks.hpp"
#include "zantorel/redact/pages.hpp"

namespace zantorel::redact {

namespace {

using content::Operation;
using cos::Dictionary;
using cos::Object;
using cos::ObjectId;

// Contents read at most looking for uses of one font; beyond them its uses are unknown.
constexpr std::uint64_t kMaxUseContents = 100'000;

struct PairHash {
    std::size_t operator()(const std::pair<ObjectId, ObjectId>& p) const noexcept {
        return std::hash<ObjectId>()(p.first) * 31 + std::hash<ObjectId>()(p.second);
    }
};

// The codes that every content of the document shows with one Type 3 font: pages,
// the forms, tiling cells, soft-mask groups and other Type 3 fonts' procedures they
// draw, and annotation appearances. Unsure when a content can't be read.
class FontUses {
public:
    FontUses(const cos::Document& document, ObjectId font) : document_(document), font_(font) {}

    std::unordered_set<std::uint32_t> codes;
    bool unsure = false;

    void read_page(const content::PageRef& page, std::uint64_t index) {
        const Object* value = page.dict.get("Resources");
        const Dictionary resources = value ? document_.resolved_dictionary(*value).value_or(Dictionary()) : Dictionary();
        auto pieces = read_page_contents(document_, page.dict, index);
        if (!pieces) {
            unsure = true;
            return;
        }
        const std::vector<base::ByteVec> bytes = piece_bytes(*pieces);
        read(base::ByteView(content::join_lines_with_offsets(bytes).bytes), resources, page.id, 0);
        const cos::Array annotations = page_annotation_items(document_, page.dict);
        for (const Object& item : annotations)
            if (const auto annotation = document_.resolved_dictionary(item)) read_appearances(*annotation);
    }

private:
    void read_appearances(const Dictionary& annotation) {
        const Object* value = annotation.get("AP");
        const auto appearances = value ? document_.resolved_dictionary(*value) : std::nullopt;
        if (!appearances) return;
        for (const auto& [kind, entry] : *appearances) {
            if (const auto id = entry.as_reference(); id && document_.get_object(id->number)->as_stream()) {
                read_stream(entry, Dictionary(), *id, 0);
                continue;
            }
            // Appearance states: a dictionary of streams.
            if (const auto states = document_.resolved_dictionary(entry))
                for (const auto& [state, stream] : *states)
                    if (const auto id = stream.as_reference()) read_stream(stream, Dictionary(), *id, 0);
        }
    }

    // The content of a stream (a form, a cell, a group, a procedure) drawn by a content
    // whose names resolve in `resources`, owned by `owner`.
    void read_stream(const Object& value, const Dictionary& resources, ObjectId owner, std::uint64_t depth) {
        const auto id = value.as_reference();
        if (!id || unsure) return;
        const cos::ObjectRef object = document_.get_object(id->number);
        const cos::Stream* stream = object->as_stream();
        if (!stream) return;
        const Object* own_value = stream->dict.get("Resources");
        const auto own = own_value ? document_.resolved_dictionary(*own_value) : std::nullopt;
        if (own) owner = *id;
        if (!read_.insert({*id, owner}).second) return;
        if (depth >= kMaxFormDepth || read_.size() > kMaxUseContents) {
            unsure = true;
            return;
        }
        const auto data = stream->decoded_data_strict_limited(document_.decode_limit());
        if (!data) {
            unsure = true;
            return;
        }
        read(base::ByteView(*data), own ? *own : resources, owner, depth + 1);
    }

    void read_type3_procedures(const Object& entry, const Dictionary& resources, ObjectId owner, std::uint64_t depth) {
        const auto font = document_.resolved_dictionary(entry);
        if (!font || font->get_name("Subtype") != "Type3") return;
        const Object* own_value = font->get("Resources");
        const auto own = own_value ? document_.resolved_dictionary(*own_value) : std::nullopt;
        const Object* procs_value = font->get("CharProcs");
        const auto procs = procs_value ? document_.resolved_dictionary(*procs_value) : std::nullopt;
        if (!procs) return;
        for (const auto& [glyph, value] : *procs) read_stream(value, own ? *own : resources, owner, depth);
    }

    void shown(const Operation& op) {
        const auto add = [&](const Object& operand) {
            if (const cos::PdfString* text = operand.as_string())
                for (const char byte : text->bytes) codes.insert(static_cast<std::uint8_t>(byte));
        };
        if (op.operands.empty()) return;
        if (!op.is("TJ")) return add(op.operands.back());
        if (const cos::Array* items = op.operands.front().as_array())
            for (const Object& item : *items) add(item);
    }

    bool is_form(const Object& entry) const {
        const cos::ObjectRef object = document_.resolve(entry);
        const cos::Stream* stream = object->as_stream();
        return stream && stream->dict.get_name("Subtype") == "Form";
    }

    void read(base::ByteView bytes, const Dictionary& resources, ObjectId owner, std::uint64_t depth) {
        const content::ParsedContent parsed = content::parse_content(bytes);
        if (parsed.skipped != 0 || parsed.limit_message) {
            unsure = true;
            return;
        }
        const Dictionary fonts = resource_subdictionary(document_, resources, "Font");
        const Dictionary xobjects = resource_subdictionary(document_, resources, "XObject");
        const Dictionary patterns = resource_subdictionary(document_, resources, "Pattern");
        const Dictionary states = resource_subdictionary(document_, resources, "ExtGState");
        bool selected = false;
        for (const Operation& op : parsed.operations) {
            if (unsure) return;
            if (op.is("Tj") || op.is("TJ") || op.is("'") || op.is("\"")) {
                if (selected) shown(op);
                continue;
            }
            const auto named = named_resource(op);
            if (!named) continue;
            const std::string name(named->second);
            if (op.is("Tf")) {
                const Object* entry = fonts.get(name);
                selected = entry && entry->as_reference() == font_;
                if (entry && !selected) read_type3_procedures(*entry, resources, owner, depth);
            } else if (op.is("Do")) {
                if (const Object* entry = xobjects.get(name); entry && is_form(*entry))
                    read_stream(*entry, resources, owner, depth);
            } else if (op.is("scn") || op.is("SCN")) {
                if (const Object* entry = patterns.get(name)) read_stream(*entry, resources, owner, depth);
            } else if (op.is("gs")) {
                const Object* entry = states.get(name);
                const auto state = entry ? document_.resolved_dictionary(*entry) : std::nullopt;
                const Object* mask_value = state ? state->get("SMask") : nullptr;
                const auto mask = mask_value ? document_.resolved_dictionary(*mask_value) : std::nullopt;
                if (const Object* group = mask ? mask->get("G") : nullptr) read_stream(*group, resources, owner, depth);
            }
        }
    }

    const cos::Document& document_;
    ObjectId font_;
    // (content, owner of the resources its names resolve in) pairs read.
    std::unordered_set<std::pair<ObjectId, ObjectId>, PairHash> read_;
};

}  // namespace

RedactResult<void> strip_undrawn_type3_procedures(cos::Document& document, std::span<const Type3Removal> removals) {
    std::vector<ObjectId> fonts;
    for (const Type3Removal& removal : removals)
        if (std::find(fonts.begin(), fonts.end(), removal.font) == fonts.end()) fonts.push_back(removal.font);
    if (fonts.empty()) return {};
    const std::vector<content::PageRef> pages = content::list_pages(document);
    for (const ObjectId font_id : fonts) {
        FontUses uses(document, font_id);
        for (std::size_t i = 0; i < pages.size() && !uses.unsure; ++i) uses.read_page(pages[i], i);
        if (uses.unsure) continue;
        const cos::ObjectRef object = document.get_object(font_id.number);
        const Dictionary* font = object->as_dictionary();
        const Object* procs_value = font ? font->get("CharProcs") : nullptr;
        auto procs = procs_value ? document.resolved_dictionary(*procs_value) : std::nullopt;
        if (!procs) continue;
        const auto drawn = type3_glyphs_of_codes(document, *font, *procs, uses.codes);
        if (!drawn) continue;
        bool stripped = false;
        for (const Type3Removal& removal : removals) {
            if (removal.font != font_id) continue;
            for (const std::string& glyph : removal.glyphs)
                if (!drawn->contains(glyph)) stripped = procs->remove(glyph).has_value() || stripped;
        }
        if (!stripped) continue;
        auto stored = edit::update_dictionary_object(
            document, font_id, [&](Dictionary& dict) { dict.set("CharProcs", Object::from_dictionary(*procs)); });
        if (!stored) return std::unexpected(RedactError(stored.error()));
    }
    return {};
}

}  // namespace zantorel::redact
