// Headings for bookmarks: two walks of the tag tree with explicit stacks, sharing one
// set of followed references and one step count, and the text each page shows
// inside its marked content.
#include "zantorel/a11y/headings.hpp"

#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "common.hpp"
#include "zantorel/a11y/content.hpp"
#include "zantorel/a11y/structure.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/content/content.hpp"
#include "zantorel/content/page.hpp"
#include "zantorel/fonts/pdf_font.hpp"
#include "zantorel/fonts/unicode_map.hpp"

namespace zantorel::a11y {

namespace {

using content::Operation;

// A value inside a shared object.
struct Node {
    cos::ObjectRef owner;
    const cos::Object* value = nullptr;
};

// A marked-content id with the page its MCR or enclosing element names.
struct CollectedId {
    std::optional<cos::ObjectId> page;
    std::int64_t mcid = 0;
};

using McidTexts = std::unordered_map<std::int64_t, std::string>;

// The text one text-showing operation draws with its font, where an accent set as a
// glyph of its own over the letter before or after it (as TeX's older fonts set
// accents) reads as the accented letter. Positions go along the baseline in ems.
class ShownText {
public:
    explicit ShownText(const fonts::PdfFont& font) : font_(font) {}

    void show(const cos::Object& operand) {
        const cos::PdfString* s = operand.as_string();
        if (!s) return;
        for (const fonts::CharCode& code : font_.split_codes(s->view())) {
            const fonts::PlacedChar placed{0, x_, x_ + font_.code_width(code.code)};
            x_ = placed.x1;
            const auto text = font_.code_text(code.code);
            if (!text || text->empty()) continue;
            if (text->size() == 1 && last_)
                if (const auto composed = fonts::accent_over_letter(*last_, {(*text)[0], placed.x0, placed.x1})) {
                    text_.pop_back();
                    text_ += composed->text();
                    last_.reset();  // one accent a letter
                    continue;
                }
            text_ += *text;
            last_.reset();
            if (text->size() == 1) last_ = fonts::PlacedChar{(*text)[0], placed.x0, placed.x1};
        }
    }
    // A TJ number: thousandths of an em back along the baseline.
    void move_back(double thousandths) { x_ -= thousandths / 1000.0; }
    // A gap wide enough to part words.
    void word_break() {
        text_ += U' ';
        last_.reset();
    }

    std::string utf8() const {
        std::string out;
        for (char32_t c : text_) base::append_utf8(out, c);
        return out;
    }

private:
    const fonts::PdfFont& font_;
    std::u32string text_;
    double x_ = 0;
    std::optional<fonts::PlacedChar> last_;
};

// The text shown inside each marked-content id of a page, decoded with its fonts.
McidTexts page_mcid_texts(const cos::Document& document, const content::PageRef& page) {
    const cos::Dictionary resources = detail::resolved_subdictionary(document, page.dict, "Resources");
    const cos::Dictionary font_resources = detail::resolved_subdictionary(document, resources, "Font");
    const cos::Dictionary properties = detail::resolved_subdictionary(document, resources, "Properties");
    const content::ParsedContent parsed = content::parse_content(base::ByteView(page_content_bytes(document, page)));

    McidTexts texts;
    std::vector<std::optional<std::int64_t>> marks;
    std::optional<std::string> font_name;
    std::map<std::string, fonts::PdfFont, std::less<>> loaded;
    const auto decode = [&](const fonts::PdfFont& font, const cos::Object& operand) -> std::string {
        ShownText shown(font);
        shown.show(operand);
        return shown.utf8();
    };
    for (const Operation& op : parsed.operations) {
        const std::string& k = op.op;
        if (k == "Tf") {
            const auto name = op.name_operand(0);
            font_name = name ? std::optional<std::string>(std::string(*name)) : std::nullopt;
            if (font_name && !loaded.contains(*font_name))
                if (const cos::Object* entry = font_resources.get(*font_name))
                    if (const auto dict = document.resolved_dictionary(*entry))
                        loaded.emplace(*font_name, fonts::PdfFont::load(document, *dict));
            continue;
        }
        if (k == "BDC") {
            std::optional<std::int64_t> mcid;
            if (op.operands.size() >= 2) {
                const cos::Object& list = op.operands[1];
                if (const cos::Dictionary* dict = list.as_dictionary()) {
                    mcid = dict->get_integer("MCID");
                } else if (const auto name = list.as_name()) {
                    if (const cos::Object* entry = properties.get(*name))
                        if (const auto dict = document.resolved_dictionary(*entry)) mcid = dict->get_integer("MCID");
                }
            }
            marks.push_back(mcid);
            continue;
        }
        if (k == "BMC") {
            marks.push_back(std::nullopt);
            continue;
        }
        if (k == "EMC") {
            if (!marks.empty()) marks.pop_back();
            continue;
        }
        std::optional<std::int64_t> current;
        for (auto it = marks.rbegin(); it != marks.rend(); ++it)
            if (*it) {
                current = *it;
                break;
            }
        if (!current || !font_name) continue;
        const auto font = loaded.find(*font_name);
        if (font == loaded.end()) continue;
        if (const auto held = texts.find(*current); held != texts.end() && held->second.size() >= kMaxHeadingContentText)
            continue;
        if (k == "Tj") {
            if (!op.operands.empty()) texts[*current] += decode(font->second, op.operands.back());
        } else if (k == "'" || k == "\"") {
            std::string& text = texts[*current];
            text += ' ';
            if (!op.operands.empty()) text += decode(font->second, op.operands.back());
        } else if (k == "TJ") {
            const cos::Array* array = op.operands.empty() ? nullptr : op.operands.back().as_array();
            if (!array) continue;
            ShownText shown(font->second);
            for (const cos::Object& element : *array) {
                if (element.as_string()) {
                    shown.show(element);
                } else if (const auto x = element.as_f64()) {
                    shown.move_back(*x);
                    if (*x < -200) shown.word_break();
                }
            }
            texts[*current] += shown.utf8();
        } else if (k == "Td" || k == "TD" || k == "Tm" || k == "T*") {
            texts[*current] += ' ';
        }
    }
    return texts;
}

// White space runs as single blanks, no blank at either end, at most 256 characters.
std::string normalised_title(std::string_view text) {
    std::string out;
    bool blank = false;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size() && characters < kMaxHeadingTitle;) {
        const base::Utf8Char c = base::decode_utf8(text, i);
        if (base::is_white_space(c.c)) {
            blank = !out.empty();
        } else {
            if (blank) {
                out += ' ';
                ++characters;
                blank = false;
                if (characters >= kMaxHeadingTitle) break;
            }
            out.append(text.substr(i, c.length));
            ++characters;
        }
        i += c.length;
    }
    return out;
}

std::optional<std::string> text_entry(const cos::Document& document, const cos::Dictionary& dict, std::string_view key) {
    std::optional<std::string> text = cos::dictionary_text(document, dict, key);
    if (!text || !detail::has_visible_text(*text)) return std::nullopt;
    return text;
}

class HeadingWalk {
public:
    explicit HeadingWalk(const cos::Document& document)
        : document_(document), pages_(content::list_pages(document)), page_map_(build_page_map(pages_)) {}

    std::vector<HeadingEntry> run() {
        const cos::ObjectRef root = struct_tree_root(document_);
        if (!root) return {};
        role_map_ = role_map_of(document_, *root->as_dictionary());
        if (const cos::Object* k = root->as_dictionary()->get("K")) walk_headings({root, k});
        return std::move(headings_);
    }

private:
    // Counts a step; false when the node is to be passed over.
    bool step(std::size_t depth) {
        const bool over = steps_ >= kMaxHeadingSteps;
        ++steps_;
        return !(depth > kMaxHeadingDepth || over || headings_.size() >= kMaxHeadings);
    }

    // The element a node stands for (itself, or the dictionary it refers to), with /S;
    // a reference is followed once in the whole walk.
    std::optional<Node> element_of(const Node& node) {
        if (const auto id = node.value->as_reference()) {
            if (!visited_.insert(*id).second) return std::nullopt;
            cos::ObjectRef object = document_.get_object(id->number);
            if (!object->as_dictionary() || !object->as_dictionary()->contains_key("S")) return std::nullopt;
            const cos::Object* value = object.get();
            return Node{std::move(object), value};
        }
        if (node.value->kind() == cos::ObjectKind::Dictionary && node.value->as_dictionary()->contains_key("S"))
            return node;
        return std::nullopt;
    }

    void walk_headings(Node start) {
        struct Item {
            Node node;
            std::optional<cos::ObjectId> page;
            std::uint8_t sections = 0;
            std::size_t depth = 0;
        };
        std::vector<Item> stack{{std::move(start), std::nullopt, 0, 0}};
        while (!stack.empty()) {
            Item item = std::move(stack.back());
            stack.pop_back();
            if (!step(item.depth)) continue;
            if (const cos::Array* array = item.node.value->as_array()) {
                for (auto it = array->rbegin(); it != array->rend(); ++it)
                    stack.push_back({{item.node.owner, &*it}, item.page, item.sections, item.depth + 1});
                continue;
            }
            const std::optional<cos::ObjectId> id = item.node.value->as_reference();
            const std::optional<Node> element = element_of(item.node);
            if (!element) continue;
            const cos::Dictionary& dict = *element->value->as_dictionary();
            const std::optional<cos::ObjectId> page = dict.get_reference("Pg") ? dict.get_reference("Pg") : item.page;
            const std::optional<std::string_view> s = dict.get_name("S");
            const std::string type = s ? resolve_role(document_, role_map_, *s) : std::string();
            const TypeClass type_class = classify_type(type);
            if (type_class.kind == ElementKind::Heading) {
                emit_heading(*element, id, page, type_class.level, item.depth);
                continue;
            }
            if (type == "H") {
                emit_heading(*element, id, page, std::max<std::uint8_t>(item.sections, 1), item.depth);
                continue;
            }
            std::uint8_t sections = item.sections;
            if ((type == "Part" || type == "Art" || type == "Sect") && sections < 255) ++sections;
            if (const cos::Object* k = dict.get("K"))
                stack.push_back({{element->owner, k}, page, sections, item.depth + 1});
        }
    }

    std::vector<CollectedId> collect_heading_mcids(Node start, std::optional<cos::ObjectId> page, std::size_t depth) {
        struct Item {
            Node node;
            std::optional<cos::ObjectId> page;
            std::size_t depth = 0;
        };
        std::vector<CollectedId> out;
        std::vector<Item> stack{{std::move(start), page, depth}};
        while (!stack.empty()) {
            Item item = std::move(stack.back());
            stack.pop_back();
            if (!step(item.depth)) continue;
            const cos::Object& value = *item.node.value;
            if (value.kind() == cos::ObjectKind::Integer) {
                out.push_back({item.page, *value.as_integer()});
                continue;
            }
            if (const cos::Array* array = value.as_array()) {
                for (auto it = array->rbegin(); it != array->rend(); ++it)
                    stack.push_back({{item.node.owner, &*it}, item.page, item.depth + 1});
                continue;
            }
            if (value.kind() == cos::ObjectKind::Dictionary && value.as_dictionary()->get_name("Type") == "MCR") {
                const cos::Dictionary& mcr = *value.as_dictionary();
                if (const auto mcid = mcr.get_integer("MCID"))
                    out.push_back({mcr.get_reference("Pg") ? mcr.get_reference("Pg") : item.page, *mcid});
                continue;
            }
            const std::optional<Node> element = element_of(item.node);
            if (!element) continue;
            const cos::Dictionary& dict = *element->value->as_dictionary();
            if (const cos::Object* k = dict.get("K"))
                stack.push_back({{element->owner, k}, dict.get_reference("Pg") ? dict.get_reference("Pg") : item.page,
                                 item.depth + 1});
        }
        return out;
    }

    std::optional<std::size_t> page_index(const std::optional<cos::ObjectId>& page) const {
        if (!page) return std::nullopt;
        const auto found = page_map_.find(*page);
        if (found == page_map_.end()) return std::nullopt;
        return found->second;
    }

    const McidTexts& texts_of(std::size_t page) {
        auto found = page_texts_.find(page);
        if (found == page_texts_.end())
            found = page_texts_.emplace(page, page < pages_.size() ? page_mcid_texts(document_, pages_[page]) : McidTexts())
                        .first;
        return found->second;
    }

    std::optional<std::string> content_text(const std::vector<CollectedId>& ids, std::size_t heading_page) {
        std::vector<const std::string*> pieces;
        std::size_t gathered = 0;
        for (const CollectedId& id : ids) {
            if (gathered >= kMaxHeadingContentText) break;
            const std::size_t page = page_index(id.page).value_or(heading_page);
            const McidTexts& texts = texts_of(page);
            const auto found = texts.find(id.mcid);
            if (found == texts.end()) continue;
            pieces.push_back(&found->second);
            gathered += found->second.size() + 1;
        }
        std::string joined;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (i > 0) joined += ' ';
            joined += *pieces[i];
        }
        if (!detail::has_visible_text(joined)) return std::nullopt;
        return joined;
    }

    void emit_heading(const Node& element, std::optional<cos::ObjectId> id, std::optional<cos::ObjectId> page,
                      std::uint8_t level, std::size_t depth) {
        const cos::Dictionary& dict = *element.value->as_dictionary();
        std::vector<CollectedId> ids;
        if (const cos::Object* k = dict.get("K")) ids = collect_heading_mcids({element.owner, k}, page, depth + 1);
        std::optional<cos::ObjectId> heading_page = page;
        if (!heading_page)
            for (const CollectedId& c : ids)
                if (c.page) {
                    heading_page = c.page;
                    break;
                }
        const std::optional<std::size_t> index = page_index(heading_page);
        if (!index) return;
        std::optional<std::string> title = text_entry(document_, dict, "ActualText");
        if (!title) title = content_text(ids, *index);
        if (!title) title = text_entry(document_, dict, "Alt");
        if (!title) title = text_entry(document_, dict, "T");
        if (!title) return;
        headings_.push_back({normalised_title(*title), *index, id, level});
    }

    const cos::Document& document_;
    const std::vector<content::PageRef> pages_;
    const PageMap page_map_;
    cos::Dictionary role_map_;
    std::vector<HeadingEntry> headings_;
    std::unordered_set<cos::ObjectId> visited_;
    std::unordered_map<std::size_t, McidTexts> page_texts_;
    std::uint64_t steps_ = 0;
};

}  // namespace

std::vector<HeadingEntry> collect_headings(const cos::Document& document) { return HeadingWalk(document).run(); }

}  // namespace zantorel::a11y
