// Edits of the XFA data text: each edit parses the text once, turns its changes into
// byte-range replacements and applies them from the end, so that every byte outside the
// replaced ranges stays as it was.
#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <unordered_map>

#include "zantorel/base/utf8.hpp"
#include "zantorel/xfa/data_edits.hpp"
#include "zantorel/xfa/xml.hpp"

#include "data/data_writer.hpp"
#include "xml/check.hpp"

namespace zantorel::xfa {

namespace {

constexpr std::string_view kWrapStart =
    "<zantorel-wrap xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\" xmlns:xdp=\"http://ns.adobe.com/xdp/\">";
constexpr std::string_view kWrapEnd = "</zantorel-wrap>";
static_assert(kWrapStart.size() == 104 && kWrapEnd.size() == 16);

constexpr std::size_t kMaxNewNodes = 20'000;
constexpr std::size_t kMaxNewSteps = 64;
constexpr std::uint64_t kMaxNewOccurrence = 10'000;
constexpr std::size_t kMaxFieldWarnings = 20;
constexpr std::size_t kMaxWrittenAttributes = 256;
constexpr std::size_t kMaxWrittenDepth = 64;

constexpr std::string_view kStructured = "XFA data not written for fields whose data node holds structured content";
constexpr std::string_view kTooDeep = "XFA data not written for fields whose data path is too deep or repeats too often";
constexpr std::string_view kDropped = "Characters XML can't hold were left out of the XFA data of";
constexpr std::string_view kSameNode = "XFA data not written for fields bound to the same data node as another field";

struct Replacement {
    std::string text;
    std::size_t start = 0;
    std::size_t end = 0;
};

// The parsed text of one edit: wrapped when a packet needed the usual prefixes declared.
struct ParsedData {
    std::string wrapped_text;  // the wrapped text, when the text itself did not parse
    std::string_view source;   // the text parsed (the wrapped one when wrapped)
    XmlDocument xml;
    bool wrapped = false;
    XmlNode datasets;
    XmlNode data;
};

// A data element still to be written.
struct NewDataNode {
    std::string name;
    std::string value;
    std::vector<std::unique_ptr<NewDataNode>> children;
    std::unordered_map<std::string, std::vector<NewDataNode*>> by_name;
};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Held in place: its nodes point at its document, and the document at its source.
std::unique_ptr<ParsedData> parse_data(std::string_view text, bool whole_document, std::vector<std::string>& warnings) {
    auto parsed = std::make_unique<ParsedData>();
    parsed->source = text;
    // The reader measures the nesting before it parses.
    auto first = read_xml(parsed->source);
    if (!first && first.error().kind == XmlError::Kind::TooDeep) {
        warnings.emplace_back(
            "The XFA data nests XML elements deeper than the reader accepts; the field values were not written to it");
        return nullptr;
    }
    if (first) {
        parsed->xml = std::move(*first);
    } else {
        bool read = false;
        if (!whole_document) {
            parsed->wrapped_text = std::string(kWrapStart) + std::string(text) + std::string(kWrapEnd);
            parsed->source = parsed->wrapped_text;
            if (auto wrapped = read_xml(parsed->source)) {
                parsed->xml = std::move(*wrapped);
                parsed->wrapped = true;
                read = true;
            }
        }
        if (!read) {
            warnings.push_back("The XFA data could not be read (" + first.error().message() +
                               "); the field values were not written to it");
            return nullptr;
        }
    }
    XmlNode any_datasets;
    const XmlNode top = parsed->xml.root();
    for (XmlNode node = top.next_in(top); node; node = node.next_in(top)) {
        if (!node.is_element() || node.local_name() != "datasets") continue;
        if (node.namespace_name() == kXfaDataNamespace) {
            parsed->datasets = node;
            break;
        }
        if (!any_datasets) any_datasets = node;
    }
    if (!parsed->datasets) parsed->datasets = any_datasets;
    if (parsed->datasets) parsed->data = parsed->datasets.child_element("data");
    return parsed;
}

// The first ">" of the element's start tag outside quoted values.
std::optional<std::size_t> start_tag_end(std::string_view source, XmlRange range) {
    char quote = 0;
    for (std::size_t i = range.start; i < range.end && i < source.size(); ++i) {
        const char c = source[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i;
        }
    }
    return std::nullopt;
}

// Where an element's content can change: an empty-element tag rewritten from its "/" on
// (with its name for the end tag), or the bytes between its start tag's ">" and the
// start of its end tag.
struct ContentPlace {
    std::size_t content_start = 0;  // after ">", or the "/" of an empty-element tag
    std::size_t content_end = 0;    // the end tag's "<", or the element's end
    std::optional<std::string> empty_tag_name;
};

std::optional<ContentPlace> content_place(std::string_view source, XmlNode element) {
    const XmlRange range = element.range();
    const std::optional<std::size_t> gt = start_tag_end(source, range);
    if (!gt) return std::nullopt;
    if (*gt + 1 == range.end) {
        std::optional<std::string> name = element_tag_name(source, range.start, range.end);
        if (*gt == 0 || source[*gt - 1] != '/' || !name) return std::nullopt;
        return ContentPlace{*gt - 1, range.end, std::move(name)};
    }
    const std::size_t close = source.substr(0, range.end).rfind("</");
    if (close == std::string_view::npos || close <= *gt || close < range.start) return std::nullopt;
    return ContentPlace{*gt + 1, close, std::nullopt};
}

Replacement empty_tag_filled(const ContentPlace& place, const std::string& text) {
    return {">" + text + "</" + *place.empty_tag_name + ">", place.content_start, place.content_end};
}

// A replacement that puts `text` as the last content of the element.
std::optional<Replacement> insert_as_last_content(std::string_view source, XmlNode element, std::string text) {
    const std::optional<ContentPlace> place = content_place(source, element);
    if (!place) return std::nullopt;
    if (place->empty_tag_name) return empty_tag_filled(*place, text);
    return Replacement{std::move(text), place->content_end, place->content_end};
}

// The element's content (between its start and end tags) replaced by `text`.
std::optional<Replacement> replace_content(std::string_view source, XmlNode element, std::string text) {
    const std::optional<ContentPlace> place = content_place(source, element);
    if (!place) return std::nullopt;
    if (place->empty_tag_name) return empty_tag_filled(*place, text);
    return Replacement{std::move(text), place->content_start, place->content_end};
}

std::string direct_text(XmlNode element) {
    std::string text;
    for (XmlNode child : element.children())
        if (child.is_text()) text += child.text();
    return text;
}

bool has_child_element(XmlNode element) { return static_cast<bool>(element.first_child_element()); }

// The prefix the XFA data namespace is bound to at the element, when one is.
std::optional<std::string> data_prefix(XmlNode element) {
    for (XmlNode at = element; at; at = at.parent()) {
        if (!at.is_element()) break;
        for (const XmlNamespaceBinding& binding : at.namespace_declarations()) {
            if (binding.namespace_name != kXfaDataNamespace) continue;
            if (binding.prefix.empty()) return std::nullopt;
            if (element.lookup_namespace(binding.prefix) == kXfaDataNamespace) return std::string(binding.prefix);
        }
    }
    return std::nullopt;
}

// The steps from `from`, comparing each step's name (through `rename` when given).
struct PathWalk {
    XmlNode reached;
    std::size_t found = 0;
    std::uint64_t same_name_children = 0;  // of the last element found, named as the next step
};

PathWalk walk_path(XmlNode from, const DataPath& path, bool through_xml_name) {
    PathWalk walk{from, 0, 0};
    for (const DataStep& step : path) {
        const std::string name = through_xml_name ? xml_name(step.name) : step.name;
        std::uint64_t seen = 0;
        XmlNode next;
        for (XmlNode child : walk.reached.child_elements()) {
            if (child.local_name() != name) continue;
            if (seen++ == step.occurrence) {
                next = child;
                break;
            }
        }
        if (!next) {
            walk.same_name_children = seen;
            return walk;
        }
        walk.reached = next;
        ++walk.found;
    }
    return walk;
}

// The children of elements by local name, built once per element for one edit.
class ChildIndex {
public:
    const std::vector<XmlNode>* named(XmlNode element, const std::string& name) {
        auto [at, fresh] = index_.try_emplace(element.id());
        if (fresh)
            for (XmlNode child : element.child_elements()) at->second[std::string(child.local_name())].push_back(child);
        const auto found = at->second.find(name);
        return found == at->second.end() ? nullptr : &found->second;
    }

private:
    std::unordered_map<std::uint32_t, std::unordered_map<std::string, std::vector<XmlNode>>> index_;
};

PathWalk walk_indexed(ChildIndex& index, XmlNode from, const DataPath& path) {
    PathWalk walk{from, 0, 0};
    for (const DataStep& step : path) {
        const std::vector<XmlNode>* children = index.named(walk.reached, step.name);
        const std::uint64_t count = children ? children->size() : 0;
        if (step.occurrence >= count) {
            walk.same_name_children = count;
            return walk;
        }
        walk.reached = (*children)[step.occurrence];
        ++walk.found;
    }
    return walk;
}

// The node at the steps inside the tree, made with the nodes on the way against the budget.
NewDataNode* insert_path(NewDataNode& root, const DataPath& steps, std::size_t& budget) {
    if (steps.size() > kMaxNewSteps) return nullptr;
    NewDataNode* current = &root;
    for (const DataStep& step : steps) {
        if (step.occurrence > kMaxNewOccurrence) return nullptr;
        const std::string name = xml_name(step.name);
        std::vector<NewDataNode*>& same = current->by_name[name];
        if (step.occurrence >= same.size()) {
            const std::uint64_t missing = step.occurrence - same.size() + 1;
            if (missing > budget) return nullptr;
            budget -= missing;
            for (std::uint64_t i = 0; i < missing; ++i) {
                auto child = std::make_unique<NewDataNode>();
                child->name = name;
                same.push_back(child.get());
                current->children.push_back(std::move(child));
            }
        }
        current = same[step.occurrence];
    }
    return current;
}

void render_nodes(const NewDataNode& node, std::string& out) {
    for (const auto& child : node.children) {
        out += "<" + child->name + ">";
        if (child->children.empty())
            out += escape_xml_text(child->value).text;
        else
            render_nodes(*child, out);
        out += "</" + child->name + ">";
    }
}

std::string datasets_text(std::string_view content) {
    return "<xfa:datasets xmlns:xfa=\"" + std::string(kXfaDataNamespace) + "\"><xfa:data>" + std::string(content) +
           "</xfa:data></xfa:datasets>";
}

// Replacements in order, overlaps dropped; the new text, or none when a range is unusable.
std::optional<std::string> apply_replacements(const ParsedData& parsed, std::vector<Replacement> replacements,
                                              std::vector<std::string>& warnings) {
    std::stable_sort(replacements.begin(), replacements.end(), [](const Replacement& a, const Replacement& b) {
        return a.start != b.start ? a.start < b.start : a.end < b.end;
    });
    std::vector<Replacement> accepted;
    for (Replacement& r : replacements) {
        if (accepted.empty() || r.start >= accepted.back().end) {
            accepted.push_back(std::move(r));
        } else if (r.text != accepted.back().text &&
                   std::ranges::find(warnings, std::string(kSameNode)) == warnings.end()) {
            warnings.emplace_back(kSameNode);
        }
    }
    // One pass over the text: each kept stretch, then each replacement, in order.
    const std::string_view source = parsed.source;
    const auto on_boundary = [&](std::size_t at) {
        return at == 0 || at >= source.size() || (static_cast<unsigned char>(source[at]) & 0xC0) != 0x80;
    };
    std::size_t size = source.size();
    for (const Replacement& r : accepted) {
        if (r.start > r.end || r.end > source.size() || !on_boundary(r.start) || !on_boundary(r.end)) {
            warnings.emplace_back("The XFA data could not be updated; the field values were not written to it");
            return std::nullopt;
        }
        size = size - (r.end - r.start) + r.text.size();
    }
    std::string out;
    out.reserve(size);
    std::size_t copied = 0;
    for (const Replacement& r : accepted) {
        out.append(source, copied, r.start - copied);
        out += r.text;
        copied = r.end;
    }
    out.append(source, copied, std::string::npos);
    if (parsed.wrapped) {
        if (out.size() < kWrapStart.size() + kWrapEnd.size()) return std::nullopt;
        out = out.substr(kWrapStart.size(), out.size() - kWrapStart.size() - kWrapEnd.size());
    }
    return out;
}

// New data for a form whose datasets (or whole document) has no `data` element yet.
std::optional<Replacement> add_data_element(const ParsedData& parsed, bool whole_document, const std::string& content,
                                            std::vector<std::string>& warnings) {
    if (parsed.datasets) {
        const XmlRange range = parsed.datasets.range();
        const std::string name = element_tag_name(parsed.source, range.start, range.end).value_or("");
        const std::size_t colon = name.find(':');
        const std::string prefix = colon == std::string::npos ? "" : name.substr(0, colon + 1);
        auto r = insert_as_last_content(parsed.source, parsed.datasets,
                                        "<" + prefix + "data>" + content + "</" + prefix + "data>");
        if (!r) warnings.emplace_back("The XFA datasets could not be extended with data; the field values were not written");
        return r;
    }
    if (whole_document) {
        const XmlNode root = parsed.xml.root_element();
        auto r = root ? insert_as_last_content(parsed.source, root, datasets_text(content)) : std::nullopt;
        if (!r) warnings.emplace_back("The XFA packets could not be extended with data; the field values were not written");
        return r;
    }
    warnings.emplace_back("The XFA datasets packet holds no datasets element; the field values were not written to it");
    return std::nullopt;
}

void write_value(const ParsedData& parsed, ChildIndex& index, const XfaFieldValue& value,
                 std::vector<Replacement>& replacements, std::vector<std::pair<XmlNode, std::unique_ptr<NewDataNode>>>& trees,
                 std::size_t& budget, std::vector<std::string>& warnings) {
    const EscapedText escaped = escape_xml_text(value.value);
    const PathWalk walk = walk_indexed(index, parsed.data, value.data_path);
    if (walk.found == value.data_path.size()) {
        if (value.create_empty && value.value.empty()) return;
        const XmlNode node = walk.reached;
        if (has_child_element(node)) {
            if (base::trim_white_space(element_text(node)) != base::trim_white_space(value.value))
                add_field_warning(warnings, kStructured, value.som_path);
            return;
        }
        if (direct_text(node) == value.value) return;
        if (auto r = replace_content(parsed.source, node, escaped.text))
            replacements.push_back(std::move(*r));
        else
            add_field_warning(warnings, kStructured, value.som_path);
        if (escaped.dropped) add_field_warning(warnings, kDropped, value.som_path);
        return;
    }
    if (value.value.empty() && !value.create_empty) return;
    DataPath rest(value.data_path.begin() + static_cast<std::ptrdiff_t>(walk.found), value.data_path.end());
    rest.front().occurrence -= std::min(rest.front().occurrence, walk.same_name_children);
    auto tree = std::ranges::find_if(trees, [&](const auto& t) { return t.first == walk.reached; });
    if (tree == trees.end()) {
        trees.emplace_back(walk.reached, std::make_unique<NewDataNode>());
        tree = trees.end() - 1;
    }
    NewDataNode* made = insert_path(*tree->second, rest, budget);
    if (!made) {
        add_field_warning(warnings, kTooDeep, value.som_path);
        return;
    }
    made->value = value.value;
    if (escaped.dropped) add_field_warning(warnings, kDropped, value.som_path);
}

DataEditOutcome finish(const ParsedData& parsed, std::vector<Replacement> replacements, std::vector<std::string>& warnings) {
    if (replacements.empty()) return {DataEditOutcome::Kind::Unchanged, {}};
    auto text = apply_replacements(parsed, std::move(replacements), warnings);
    if (!text) return {DataEditOutcome::Kind::Failed, {}};
    return {DataEditOutcome::Kind::Changed, std::move(*text)};
}

DataEditOutcome failed() { return {DataEditOutcome::Kind::Failed, {}}; }

DataEditOutcome write_values(const ParsedData& parsed, bool whole_document, const XfaDataEdit::WriteValues& edit,
                             std::vector<std::string>& warnings) {
    if (!parsed.data) {
        auto r = add_data_element(parsed, whole_document, render_field_values(edit.values, warnings), warnings);
        if (!r) return failed();
        return finish(parsed, {std::move(*r)}, warnings);
    }
    ChildIndex index;
    std::vector<Replacement> replacements;
    std::vector<std::pair<XmlNode, std::unique_ptr<NewDataNode>>> trees;
    std::size_t budget = kMaxNewNodes;
    for (const XfaFieldValue& value : edit.values) write_value(parsed, index, value, replacements, trees, budget, warnings);
    for (const auto& [parent, tree] : trees) {
        std::string text;
        render_nodes(*tree, text);
        if (auto r = insert_as_last_content(parsed.source, parent, std::move(text)))
            replacements.push_back(std::move(*r));
        else
            warnings.emplace_back("Some XFA data nodes could not be added; their field values were not written");
    }
    return finish(parsed, std::move(replacements), warnings);
}

DataEditOutcome remove_node(const ParsedData& parsed, const XfaDataEdit::RemoveNode& edit) {
    if (!parsed.data) return {};
    const PathWalk walk = walk_path(parsed.data, edit.path, false);
    if (walk.found != edit.path.size() || edit.path.empty()) return {};
    const XmlRange range = walk.reached.range();
    std::size_t start = range.start;
    while (start > 0 && is_blank(parsed.source[start - 1])) --start;
    std::vector<std::string> none;
    return finish(parsed, {Replacement{"", start, range.end}}, none);
}

std::string data_elements_text(const std::vector<DataElement>& elements, std::string_view prefix) {
    std::string content;
    for (const DataElement& element : elements) write_data_elements(element, prefix, content, 0);
    return content;
}

DataEditOutcome replace_data(const ParsedData& parsed, bool whole_document, const XfaDataEdit::ReplaceData& edit,
                             std::vector<std::string>& warnings) {
    if (!parsed.data) {
        auto r = add_data_element(parsed, whole_document, data_elements_text(edit.elements, "xfa"), warnings);
        if (!r) return failed();
        return finish(parsed, {std::move(*r)}, warnings);
    }
    const std::string prefix = data_prefix(parsed.data).value_or("xfa");
    auto r = replace_content(parsed.source, parsed.data, data_elements_text(edit.elements, prefix));
    if (!r) {
        warnings.emplace_back("The XFA data element could not be rewritten; the data was not imported");
        return failed();
    }
    return finish(parsed, {std::move(*r)}, warnings);
}

// The written elements with `prefix` for the XFA data namespace.
std::string with_data_prefix(XfaDataEdit::ReplaceDataText edit, std::string_view prefix) {
    if (prefix == edit.prefix) return std::move(edit.text);
    std::string out;
    out.reserve(edit.text.size() + edit.prefix_at.size() * prefix.size());
    std::size_t copied = 0;
    for (const std::size_t at : edit.prefix_at) {
        out.append(edit.text, copied, at - copied);
        out.append(prefix);
        copied = at + edit.prefix.size();
    }
    out.append(edit.text, copied);
    return out;
}

// Taken by value: an import's text is moved in, not copied.
DataEditOutcome replace_data_text(const ParsedData& parsed, bool whole_document, XfaDataEdit::ReplaceDataText edit,
                                  std::vector<std::string>& warnings) {
    if (!parsed.data) {
        auto r = add_data_element(parsed, whole_document, with_data_prefix(std::move(edit), "xfa"), warnings);
        if (!r) return failed();
        return finish(parsed, {std::move(*r)}, warnings);
    }
    const std::string prefix = data_prefix(parsed.data).value_or("xfa");
    auto r = replace_content(parsed.source, parsed.data, with_data_prefix(std::move(edit), prefix));
    if (!r) {
        warnings.emplace_back("The XFA data element could not be rewritten; the data was not imported");
        return failed();
    }
    return finish(parsed, {std::move(*r)}, warnings);
}

std::string joined_step_names(const DataPath& path) {
    std::string out;
    for (const DataStep& step : path) out += (out.empty() ? "" : ".") + step.name;
    return out;
}

DataEditOutcome write_picture(const ParsedData& parsed, const XfaDataEdit::WritePicture& edit,
                              std::vector<std::string>& warnings) {
    if (!parsed.data) return {};
    const PathWalk walk = walk_path(parsed.data, edit.path, true);
    if (walk.found != edit.path.size() || edit.path.empty()) return {};
    const XmlNode node = walk.reached;
    if (has_child_element(node)) {
        add_field_warning(warnings, kStructured, joined_step_names(edit.path));
        return {};
    }
    const XmlRange range = node.range();
    const std::string name = element_tag_name(parsed.source, range.start, range.end).value_or("value");
    const std::string type = escape_xml_text(edit.content_type).text;
    const std::optional<std::string> prefix = data_prefix(node);
    const std::string attributes = prefix ? *prefix + ":contentType=\"" + type + "\""
                                          : "xmlns:xfa=\"" + std::string(kXfaDataNamespace) + "\" xfa:contentType=\"" +
                                                type + "\"";
    return finish(parsed, {Replacement{"<" + name + " " + attributes + ">" + edit.base64 + "</" + name + ">",
                                       range.start, range.end}},
                  warnings);
}

std::string qualified(std::string_view prefix, std::string_view name) {
    return std::string(prefix) + ":" + xml_name(name);
}

}  // namespace

namespace {

// One edit on the text; an edit passed as an rvalue gives up what it holds.
template <class Edit>
DataEditOutcome apply_edit(std::string_view text, bool whole_document, Edit&& edit, std::vector<std::string>& warnings) {
    std::unique_ptr<ParsedData> parsed = parse_data(text, whole_document, warnings);
    if (!parsed) return failed();
    return std::visit(
        [&](auto&& change) -> DataEditOutcome {
            using T = std::decay_t<decltype(change)>;
            if constexpr (std::is_same_v<T, XfaDataEdit::WriteValues>) return write_values(*parsed, whole_document, change, warnings);
            if constexpr (std::is_same_v<T, XfaDataEdit::RemoveNode>) return remove_node(*parsed, change);
            if constexpr (std::is_same_v<T, XfaDataEdit::ReplaceData>) return replace_data(*parsed, whole_document, change, warnings);
            if constexpr (std::is_same_v<T, XfaDataEdit::WritePicture>) return write_picture(*parsed, change, warnings);
            if constexpr (std::is_same_v<T, XfaDataEdit::ReplaceDataText>)
                return replace_data_text(*parsed, whole_document, std::forward<decltype(change)>(change), warnings);
        },
        std::forward<Edit>(edit).change);
}

}  // namespace

DataEditOutcome apply_data_edit(std::string_view text, bool whole_document, const XfaDataEdit& edit,
                                std::vector<std::string>& warnings) {
    return apply_edit(text, whole_document, edit, warnings);
}

namespace {

// The edits in order, `done` called with each once it has been applied.
template <class Edits, class Done>
std::optional<std::string> apply_each_edit(std::string_view text, bool whole_document, Edits& edits,
                                           std::vector<std::string>& warnings, Done done) {
    std::optional<std::string> current;
    for (auto& edit : edits) {
        const std::string_view latest = current ? std::string_view(*current) : text;
        DataEditOutcome outcome = std::is_const_v<std::remove_reference_t<decltype(edit)>>
                                      ? apply_edit(latest, whole_document, edit, warnings)
                                      : apply_edit(latest, whole_document, std::move(edit), warnings);
        done(edit);
        if (outcome.kind == DataEditOutcome::Kind::Changed) current = std::move(outcome.text);
    }
    return current;
}

}  // namespace

std::optional<std::string> apply_data_edits(std::string_view text, bool whole_document,
                                            const std::vector<XfaDataEdit>& edits, std::vector<std::string>& warnings) {
    return apply_each_edit(text, whole_document, edits, warnings, [](const XfaDataEdit&) {});
}

std::optional<std::string> apply_data_edits(std::string_view text, bool whole_document, std::vector<XfaDataEdit>&& edits,
                                            std::vector<std::string>& warnings) {
    // An import's edit holds the whole data file's elements: they go once written.
    return apply_each_edit(text, whole_document, edits, warnings, [](XfaDataEdit& edit) { edit = XfaDataEdit{}; });
}

std::string render_field_values(const std::vector<XfaFieldValue>& values, std::vector<std::string>& warnings) {
    NewDataNode root;
    std::size_t budget = kMaxNewNodes;
    for (const XfaFieldValue& value : values) {
        NewDataNode* made = insert_path(root, value.data_path, budget);
        if (!made) {
            add_field_warning(warnings, kTooDeep, value.som_path);
            continue;
        }
        made->value = value.value;
        if (escape_xml_text(value.value).dropped) add_field_warning(warnings, kDropped, value.som_path);
    }
    std::string out;
    render_nodes(root, out);
    return out;
}

bool check_data_text(std::string_view text, bool whole_document, std::vector<std::string>& warnings) {
    if (text.size() > kMaxDataTextBytes) {
        warnings.emplace_back("The XFA data would be larger than 48 MB; it was not written");
        return false;
    }
    if (xml_text_reads(text)) return true;
    if (!whole_document) {
        const std::string wrapped = std::string(kWrapStart) + std::string(text) + std::string(kWrapEnd);
        if (xml_text_reads(wrapped)) return true;
    }
    warnings.emplace_back("The XFA data would not be well-formed XML after this change; it was not written");
    return false;
}

namespace {

// Printable ASCII that XML text holds as it is, and the two white-space characters kept:
// a table, looked up for each byte of megabytes of imported text.
constexpr std::array<bool, 256> kPlainTextByte = [] {
    std::array<bool, 256> plain{};
    for (std::size_t b = 0x20; b < 0x7F; ++b) plain[b] = b != '&' && b != '<' && b != '>' && b != '"';
    plain['\t'] = plain['\n'] = true;
    return plain;
}();

constexpr bool is_plain_text_byte(unsigned char b) { return kPlainTextByte[b]; }

void append_escaped_char(std::string& out, bool& dropped, char32_t c) {
    switch (c) {
        case '&': out += "&amp;"; return;
        case '<': out += "&lt;"; return;
        case '>': out += "&gt;"; return;
        case '"': out += "&quot;"; return;
        case '\r': out += "&#xD;"; return;
        case '\t':
        case '\n': out.push_back(static_cast<char>(c)); return;
        default: break;
    }
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xFFFE || c == 0xFFFF) {
        dropped = true;
        return;
    }
    base::append_utf8(out, c);
}

// The text escaped onto the end of `out`, runs of plain bytes copied as they are.
void append_escaped_text(std::string& out, bool& dropped, std::string_view text) {
    const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size();) {
        std::size_t plain = i;
        while (plain < text.size() && is_plain_text_byte(bytes[plain])) ++plain;
        out.append(text, i, plain - i);
        if (plain == text.size()) break;
        const base::Utf8Char ch = base::decode_utf8(text, plain);
        append_escaped_char(out, dropped, ch.c);
        i = plain + ch.length;
    }
}

void append_escaped_text(std::string& out, std::string_view text) {
    bool dropped = false;
    append_escaped_text(out, dropped, text);
}

bool is_name_byte(unsigned char b) {
    return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '.' || b == '-' || b == '_';
}

}  // namespace

EscapedText escape_xml_text(std::string_view text) {
    EscapedText out;
    out.text.reserve(text.size());
    append_escaped_text(out.text, out.dropped, text);
    return out;
}

std::string xml_name(std::string_view text) {
    std::string out;
    if (std::ranges::all_of(text, [](char c) { return is_name_byte(static_cast<unsigned char>(c)); })) {
        out = text;
    } else {
        base::for_each_utf8(text, [&](char32_t c) {
            const bool keep = (c < 0x80) && (std::isalnum(static_cast<int>(c)) || c == '.' || c == '-' || c == '_');
            out.push_back(keep ? static_cast<char>(c) : '_');
        });
    }
    if (out.empty() || !(std::isalpha(static_cast<unsigned char>(out[0])) || out[0] == '_')) out.insert(0, "_");
    return out;
}

std::optional<std::string> element_tag_name(std::string_view text, std::size_t start, std::size_t end) {
    if (start >= end || end > text.size() || text[start] != '<') return std::nullopt;
    for (std::size_t i = start + 1; i < end; ++i) {
        const char c = text[i];
        if (is_blank(c) || c == '>' || c == '/') {
            if (i == start + 1) return std::nullopt;
            return std::string(text.substr(start + 1, i - start - 1));
        }
    }
    return std::nullopt;
}

void add_field_warning(std::vector<std::string>& warnings, std::string_view message, std::string_view field) {
    for (std::string& line : warnings) {
        if (!line.starts_with(message)) continue;
        std::size_t commas = 0;
        for (std::size_t at = line.find(", "); at != std::string::npos; at = line.find(", ", at + 2)) ++commas;
        if (commas < 4)
            line += ", " + std::string(field);
        else if (!line.ends_with("\xE2\x80\xA6"))
            line += ", \xE2\x80\xA6";
        return;
    }
    if (warnings.size() < kMaxFieldWarnings) warnings.push_back(std::string(message) + ": " + std::string(field));
}

std::string write_data_start_tag(std::string& out, std::optional<std::string_view> namespace_name, std::string_view name,
                                 std::span<const DataAttributeView> attributes, std::string_view prefix,
                                 std::vector<std::size_t>* prefix_at) {
    std::vector<std::pair<std::string, std::string_view>> declarations;  // (prefix, namespace)
    bool data_prefixed = false;  // set by name_in when it wrote `prefix`
    const auto name_in = [&](std::optional<std::string_view> ns, std::string_view local, bool reuse) -> std::string {
        data_prefixed = false;
        if (!ns) return xml_name(local);
        if (*ns == kXmlNamespace) return qualified("xml", local);
        if (*ns == kXfaDataNamespace) {
            data_prefixed = true;
            return qualified(prefix, local);
        }
        if (reuse)
            for (const auto& [p, n] : declarations)
                if (n == *ns) return qualified(p, local);
        std::string p = "n" + std::to_string(declarations.size());
        declarations.emplace_back(p, *ns);
        return qualified(p, local);
    };
    std::string qualified_name = name_in(namespace_name, name, false);
    if (prefix_at && data_prefixed) prefix_at->push_back(out.size() + 1);
    // The attributes are written after the declarations their names may add.
    std::string written;
    std::vector<std::size_t> written_prefixes;
    for (std::size_t i = 0; i < attributes.size() && i < kMaxWrittenAttributes; ++i) {
        const DataAttributeView& a = attributes[i];
        written += ' ';
        const std::size_t at = written.size();
        written += name_in(a.namespace_name, a.name, true);
        if (data_prefixed) written_prefixes.push_back(at);
        written += "=\"";
        append_escaped_text(written, a.value);
        written += '"';
    }
    out += '<';
    out += qualified_name;
    for (const auto& [p, ns] : declarations) {
        out += " xmlns:";
        out += p;
        out += "=\"";
        append_escaped_text(out, ns);
        out += '"';
    }
    if (prefix_at)
        for (const std::size_t at : written_prefixes) prefix_at->push_back(out.size() + at);
    out += written;
    return qualified_name;
}

void write_data_elements(const DataElement& element, std::string_view prefix, std::string& out, std::size_t depth) {
    if (depth > kMaxWrittenDepth) return;
    std::vector<DataAttributeView> attributes;
    attributes.reserve(element.attributes.size());
    for (const DataAttribute& a : element.attributes)
        attributes.push_back({a.name, a.namespace_name ? std::optional<std::string_view>(*a.namespace_name) : std::nullopt,
                              a.value});
    const std::optional<std::string_view> ns =
        element.namespace_name ? std::optional<std::string_view>(*element.namespace_name) : std::nullopt;
    const std::string name = write_data_start_tag(out, ns, element.name, attributes, prefix, nullptr);
    if (element.text.empty() && element.children.empty()) {
        out += "/>";
        return;
    }
    out += '>';
    append_escaped_text(out, element.text);
    for (const DataElement& child : element.children) write_data_elements(child, prefix, out, depth + 1);
    out += "</";
    out += name;
    out += '>';
}

bool is_namespace_declaration(const XmlAttribute& attribute) {
    return attribute.local_name == "xmlns" || attribute.namespace_name == "http://www.w3.org/2000/xmlns/";
}

namespace {

// Whether the text is only white space, read up to its first other character.
bool is_blank_text(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const base::Utf8Char ch = base::decode_utf8(text, i);
        if (!ch.valid || !base::is_white_space(ch.c)) return false;
        i += ch.length;
    }
    return true;
}

}  // namespace

DataTextWriter::DataTextWriter(std::string prefix) { out_.prefix = std::move(prefix); }

void DataTextWriter::close_start_tag(Open& element) {
    if (element.tag_closed) return;
    out_.text += '>';
    element.tag_closed = true;
    element.content_at = out_.text.size();
}

void DataTextWriter::first_child_of(Open& element) {
    if (element.had_child) return;
    close_start_tag(element);
    element.had_child = true;
    // White space so far stays out unless later text makes the whole more than that.
    if (element.blank) out_.text.resize(element.content_at);
    element.text_end = out_.text.size();
}

void DataTextWriter::open(std::string_view name, std::string_view namespace_name,
                          std::span<const XmlAttribute> attributes) {
    if (!open_.empty()) first_child_of(open_.back());
    attributes_.clear();
    for (const XmlAttribute& a : attributes) {
        if (is_namespace_declaration(a)) continue;
        attributes_.push_back({a.local_name,
                               a.namespace_name.empty() ? std::nullopt : std::optional<std::string_view>(a.namespace_name),
                               a.value});
    }
    const std::optional<std::string_view> ns =
        namespace_name.empty() ? std::nullopt : std::optional<std::string_view>(namespace_name);
    Open element;
    element.name = write_data_start_tag(out_.text, ns, name, attributes_, out_.prefix, &out_.prefix_at);
    element.data_prefixed = namespace_name == kXfaDataNamespace;
    open_.push_back(std::move(element));
}

void DataTextWriter::text(std::string_view piece) {
    if (open_.empty() || piece.empty()) return;
    Open& element = open_.back();
    const bool was_blank = element.blank;
    element.blank = element.blank && is_blank_text(piece);
    if (element.had_child) {
        element.after.append(piece);
        return;
    }
    if (element.blank)
        element.held.append(piece);
    else if (was_blank)
        element.held.clear();
    close_start_tag(element);
    append_escaped_text(out_.text, piece);
}

void DataTextWriter::close() {
    if (open_.empty()) return;
    Open& element = open_.back();
    std::string& out = out_.text;
    if (!element.tag_closed) {
        out += "/>";
        open_.pop_back();
        return;
    }
    if (element.had_child && !element.blank) {
        // Text after a child goes before the children, as the element's one text.
        std::string late;
        append_escaped_text(late, element.held);
        append_escaped_text(late, element.after);
        if (!late.empty()) {
            out.insert(element.text_end, late);
            auto moved = std::ranges::lower_bound(out_.prefix_at, element.text_end);
            for (; moved != out_.prefix_at.end(); ++moved) *moved += late.size();
        }
    }
    out += "</";
    if (element.data_prefixed) out_.prefix_at.push_back(out.size());
    out += element.name;
    out += '>';
    open_.pop_back();
}

XfaDataEdit::ReplaceDataText DataTextWriter::take() { return std::move(out_); }

}  // namespace zantorel::xfa
