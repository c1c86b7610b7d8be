// ztinspect FILE [--password P] [--attachment NAME OUT]: prints the document summary as
// JSON, or writes one attachment to OUT as the window saves it. The file opens as
// the program opens it: what the engine reads through a repair of its object tree is
// summarised from that repair, with the tree's warnings.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "zantorel/base/util.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/render/attachments.hpp"
#include "zantorel/render/layout_load.hpp"

using namespace zantorel;
using namespace zantorel::render;
using json = nlohmann::ordered_json;

namespace {

template <class T>
json opt(const std::optional<T>& v) {
    return v ? json(*v) : json(nullptr);
}

json id_json(const ObjectId& id) { return json::array({id.number, id.generation}); }

json view_json(const DestinationView& v) {
    return std::visit(
        [](const auto& x) -> json {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, DestinationView::Xyz>)
                return {{"kind", "XYZ"}, {"left", opt(x.left)}, {"top", opt(x.top)}, {"zoom", opt(x.zoom)}};
            else if constexpr (std::is_same_v<T, DestinationView::Fit>)
                return {{"kind", "Fit"}};
            else if constexpr (std::is_same_v<T, DestinationView::FitH>)
                return {{"kind", "FitH"}, {"top", opt(x.top)}};
            else if constexpr (std::is_same_v<T, DestinationView::FitV>)
                return {{"kind", "FitV"}, {"left", opt(x.left)}};
            else if constexpr (std::is_same_v<T, DestinationView::FitR>)
                return {{"kind", "FitR"}, {"left", x.left}, {"bottom", x.bottom}, {"right", x.right}, {"top", x.top}};
            else
                return {{"kind", "PageOnly"}};
        },
        v.value);
}

json destination_json(const Destination& d) { return {{"page", d.page}, {"view", view_json(d.view)}}; }

json outline_json(const OutlineItem& item) {
    json children = json::array();
    for (const auto& c : item.children) children.push_back(outline_json(c));
    return {{"title", item.title},
            {"page", opt(item.page)},
            {"view", item.view ? view_json(*item.view) : json(nullptr)},
            {"open", item.open},
            {"children", children}};
}

json target_json(const LinkTarget& t) {
    return std::visit(
        [](const auto& x) -> json {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, LinkTarget::GoTo>) {
                return {{"kind", "GoTo"}, {"destination", destination_json(x.destination)}};
            } else if constexpr (std::is_same_v<T, LinkTarget::Uri>) {
                return {{"kind", "Uri"}, {"uri", x.uri}};
            } else if constexpr (std::is_same_v<T, LinkTarget::SetOcgState>) {
                json changes = json::array();
                for (const auto& [state, id] : x.changes)
                    changes.push_back({{"state", state == OcgState::On ? "On" : state == OcgState::Off ? "Off" : "Toggle"},
                                       {"id", id_json(id)}});
                return {{"kind", "SetOcgState"}, {"changes", changes}, {"preserve_rb", x.preserve_rb}};
            } else if constexpr (std::is_same_v<T, LinkTarget::GoToR>) {
                json dest = std::visit(
                    [](const auto& d) -> json {
                        using D = std::decay_t<decltype(d)>;
                        if constexpr (std::is_same_v<D, RemoteDestination::Page>)
                            return {{"page", d.page}, {"view", view_json(d.view)}};
                        else if constexpr (std::is_same_v<D, RemoteDestination::Named>)
                            return {{"named", d.name}};
                        else
                            return nullptr;
                    },
                    x.destination.value);
                return {{"kind", "GoToR"}, {"file", x.file}, {"destination", dest}, {"new_window", opt(x.new_window)}};
            } else {
                return {{"kind", "Other"}, {"action", x.action}};
            }
        },
        t.value);
}

const char* field_kind_name(ListedFieldKind k) {
    switch (k) {
        case ListedFieldKind::TextField: return "TextField";
        case ListedFieldKind::CheckBox: return "CheckBox";
        case ListedFieldKind::RadioButton: return "RadioButton";
        case ListedFieldKind::Button: return "Button";
        case ListedFieldKind::Dropdown: return "Dropdown";
        case ListedFieldKind::ListBox: return "ListBox";
        case ListedFieldKind::Signature: return "Signature";
        case ListedFieldKind::Other: break;
    }
    return "Other";
}

json summary_json(const DocumentSummary& s) {
    json j;
    j["version"] = s.version;
    j["file_size"] = s.file_size;
    json pages = json::array();
    for (const auto& p : s.pages)
        pages.push_back({{"label", p.label}, {"page_box", p.page_box}, {"size", p.size}, {"rotation", p.rotation}});
    j["pages"] = pages;
    for (const char* key : {"title", "author", "subject", "keywords", "creator", "producer"}) j[key] = nullptr;
    j["title"] = opt(s.title);
    j["author"] = opt(s.author);
    j["subject"] = opt(s.subject);
    j["keywords"] = opt(s.keywords);
    j["creator"] = opt(s.creator);
    j["producer"] = opt(s.producer);
    j["encrypted"] = s.encrypted;
    j["tagged"] = s.tagged;
    j["has_javascript"] = s.has_javascript;
    j["outline_truncated"] = s.outline_truncated;
    j["xfa_dynamic"] = opt(s.xfa_dynamic);
    json outline = json::array();
    for (const auto& o : s.outline) outline.push_back(outline_json(o));
    j["outline"] = outline;
    json annotations = json::array();
    for (const auto& a : s.annotations) {
        json quads = json::array();
        for (const auto& q : a.quad_points) quads.push_back(q);
        annotations.push_back({{"subtype", a.subtype},       {"page", a.page},
                               {"index", a.index},           {"rect", a.rect},
                               {"color", opt(a.color)},      {"quad_points", quads},
                               {"author", opt(a.author)},    {"contents", opt(a.contents)},
                               {"modified", opt(a.modified)}, {"name", opt(a.name)},
                               {"in_reply_to", opt(a.in_reply_to)}, {"state", opt(a.state)},
                               {"intent", opt(a.intent)},    {"locked", a.locked},
                               {"fill_sign_item", a.fill_sign_item}});
    }
    j["annotations"] = annotations;
    json fields = json::array();
    for (const auto& f : s.fields)
        fields.push_back({{"name", f.name},
                          {"kind", field_kind_name(f.kind)},
                          {"value", opt(f.value)},
                          {"tooltip", opt(f.tooltip)},
                          {"page", opt(f.page)},
                          {"rect", opt(f.rect)},
                          {"has_actions", f.has_actions}});
    j["fields"] = fields;
    json links = json::array();
    for (const auto& l : s.links)
        links.push_back({{"page", l.page}, {"index", l.index}, {"rect", l.rect}, {"target", target_json(l.target)}});
    j["links"] = links;
    json layers = json::array();
    for (const auto& l : s.layers) layers.push_back({{"name", l.name}, {"id", id_json(l.id)}, {"visible", l.visible}});
    j["layers"] = layers;
    json groups = json::array();
    for (const auto& g : s.layer_radio_groups) {
        json ids = json::array();
        for (const auto& id : g) ids.push_back(id_json(id));
        groups.push_back(ids);
    }
    j["layer_radio_groups"] = groups;
    json fonts = json::array();
    for (const auto& f : s.fonts)
        fonts.push_back({{"name", f.name},
                         {"subtype", f.subtype},
                         {"encoding", opt(f.encoding)},
                         {"substitute", opt(f.substitute)},
                         {"reason", opt(f.reason)},
                         {"embedded", f.embedded},
                         {"subset", f.subset}});
    j["fonts"] = fonts;
    json attachments = json::array();
    for (const auto& a : s.attachments) {
        json source = std::visit(
            [](const auto& x) -> json {
                using T = std::decay_t<decltype(x)>;
                if constexpr (std::is_same_v<T, AttachmentSource::EmbeddedFile>)
                    return {{"kind", "EmbeddedFile"}, {"key", x.key}};
                else
                    return {{"kind", "Annotation"}, {"page", x.page}, {"index", x.index}};
            },
            a.source.value);
        attachments.push_back(
            {{"name", a.name}, {"size", opt(a.size)}, {"description", opt(a.description)}, {"source", source}});
    }
    j["attachments"] = attachments;
    j["warnings"] = s.warnings;
    return j;
}

int usage() {
    std::cerr << "usage: ztinspect FILE [--password P] [--attachment NAME OUT]\n";
    return 2;
}

// Writes the attachment NAME (the first of that name) to OUT as the window's
// attachment list reads it.
int save_attachment(const engine::OpenDocument& doc, const render::DocumentSummary& summary,
                    const std::pair<std::string, std::string>& attachment, const std::optional<std::string>& password) {
    const auto& [name, out] = attachment;
    const auto found = std::ranges::find(summary.attachments, name, &render::AttachmentInfo::name);
    if (found == summary.attachments.end()) {
        std::cerr << "ztinspect: no attachment named " << name << "\n";
        return 1;
    }
    const auto own = doc.reads_rewrite() ? std::optional(doc.bytes()) : std::nullopt;
    auto content = render::extract_shown_attachment(doc.render_bytes(), own, password, *found);
    if (!content) {
        std::cerr << "ztinspect: " << name << ": " << content.error() << "\n";
        return 1;
    }
    auto written = base::write_file_atomic(out, *content);
    if (!written) {
        std::cerr << "ztinspect: " << written.error() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<std::string> file;
    std::optional<std::string> password;
    std::optional<std::pair<std::string, std::string>> attachment;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--password") {
            if (++i >= argc) return usage();
            password = argv[i];
        } else if (arg == "--attachment") {
            if (i + 2 >= argc) return usage();
            attachment.emplace(argv[i + 1], argv[i + 2]);
            i += 2;
        } else if (!file) {
            file = arg;
        } else {
            return usage();
        }
    }
    if (!file) return usage();
    auto bytes = base::read_file(*file);
    if (!bytes) {
        std::cerr << "ztinspect: " << bytes.error() << "\n";
        return 1;
    }
    engine::OpenContext context;
    context.javascript_off = true;
    auto opened = engine::prepare_open(
        context, engine::OpenRequest::file_bytes(*file, *file, base::SharedBytes(std::move(*bytes)), password));
    if (!opened) {
        std::cerr << "ztinspect: " << opened.error().message() << "\n";
        return 1;
    }
    const bool repaired = opened->reads_rewrite();
    auto summary = load_page_layout(repaired ? opened->render_bytes() : opened->bytes(), password);
    if (!summary) {
        std::cerr << "ztinspect: " << summary.error().message() << "\n";
        return 1;
    }
    if (attachment) return save_attachment(*opened, *summary, *attachment, password);
    if (repaired)
        for (std::string& warning : opened->warnings())
            if (std::ranges::find(summary->warnings, warning) == summary->warnings.end())
                summary->warnings.push_back(std::move(warning));
    // Text from documents may hold invalid UTF-8 (names are replaced already); never throw on output.
    std::cout << summary_json(*summary).dump(2, ' ', false, json::error_handler_t::replace) << "\n";
    return 0;
}
