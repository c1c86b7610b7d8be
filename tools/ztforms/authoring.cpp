// The authoring commands of ztforms: adding, deleting, changing and copying fields,
// a push button's picture, and field detection (through the engine, which reads the
// pages' text) or the ruling of one page.
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>

#include "args.hpp"
#include "commands.hpp"
#include "dump.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/create/images.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/forms/author.hpp"
#include "zantorel/forms/detection.hpp"
#include "zantorel/forms/field_properties.hpp"

using namespace zantorel;

namespace ztforms {

namespace {

using zantorel::tools::parse_position;

std::optional<std::vector<std::size_t>> page_indices_of(const std::vector<std::string>& words, std::size_t from) {
    std::vector<std::size_t> out;
    for (std::size_t i = from; i < words.size(); ++i) {
        const std::optional<std::uint64_t> index = parse_position(words[i]);
        if (!index) return std::nullopt;
        out.push_back(*index);
    }
    return out;
}

// --key=value and bare --flag switches; nothing when one is not in the list.
std::optional<std::map<std::string, std::string>> switch_values(const std::vector<std::string>& switches,
                                                                std::initializer_list<std::string_view> known) {
    std::map<std::string, std::string> out;
    for (const std::string& s : switches) {
        const std::size_t equals = s.find('=');
        const std::string key = s.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        if (std::find(known.begin(), known.end(), key) == known.end()) return std::nullopt;
        out[key] = equals == std::string::npos ? std::string() : s.substr(equals + 1);
    }
    return out;
}

std::optional<std::vector<std::string>> texts_of(const json& list) {
    if (!list.is_array()) return std::nullopt;
    std::vector<std::string> out;
    for (const json& item : list) {
        if (!item.is_string()) return std::nullopt;
        out.push_back(item.get<std::string>());
    }
    return out;
}

std::optional<forms::NewFieldKind> kind_of(std::string_view kind, const std::map<std::string, std::string>& s) {
    const auto has = [&](const char* key) { return s.contains(key); };
    const auto value = [&](const char* key) -> std::optional<std::string> {
        const auto found = s.find(key);
        return found == s.end() ? std::nullopt : std::optional<std::string>(found->second);
    };
    std::vector<std::string> options;
    if (const std::optional<std::string> list = value("options")) {
        const std::optional<std::vector<std::string>> texts = texts_of(json::parse(*list, nullptr, false));
        if (!texts) return std::nullopt;
        options = *texts;
    }
    if (kind == "text") return forms::NewTextField{has("multiline")};
    if (kind == "date") return forms::NewDateField{};
    if (kind == "check") return forms::NewCheckBox{};
    if (kind == "radio") return forms::NewRadioButton{value("export").value_or(""), value("group")};
    if (kind == "dropdown") return forms::NewDropdown{options, has("editable")};
    if (kind == "list") return forms::NewListBox{options, has("multi-select")};
    if (kind == "button") return forms::NewPushButton{value("caption").value_or("")};
    if (kind == "image") return forms::NewImageButton{};
    if (kind == "signature") return forms::NewSignatureField{};
    return std::nullopt;
}

template <class T>
bool read_optional(const json& edit, const char* key, std::optional<T>& out) {
    if (!edit.contains(key)) return true;
    if constexpr (std::is_same_v<T, bool>) {
        if (!edit[key].is_boolean()) return false;
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!edit[key].is_string()) return false;
    } else {
        if (!edit[key].is_number()) return false;
    }
    out = edit[key].get<T>();
    return true;
}

// The property edit a JSON object asks for; nothing when a member has the wrong type.
std::optional<forms::FieldPropertyEdit> property_edit_of(const json& edit) {
    if (!edit.is_object()) return std::nullopt;
    forms::FieldPropertyEdit out;
    if (!read_optional(edit, "name", out.name) || !read_optional(edit, "tooltip", out.tooltip) ||
        !read_optional(edit, "read_only", out.read_only) || !read_optional(edit, "required", out.required) ||
        !read_optional(edit, "multiline", out.multiline) || !read_optional(edit, "font_size", out.font_size) ||
        !read_optional(edit, "alignment", out.alignment) || !read_optional(edit, "locked", out.locked))
        return std::nullopt;
    if (edit.contains("max_len")) {
        const json& limit = edit["max_len"];
        if (limit.is_null()) out.max_len = forms::EntryEdit<std::uint64_t>::remove();
        else if (limit.is_number_unsigned()) out.max_len = forms::EntryEdit<std::uint64_t>::set(limit.get<std::uint64_t>());
        else return std::nullopt;
    }
    if (edit.contains("default_value")) {
        const json& value = edit["default_value"];
        if (value.is_null()) out.default_value = forms::EntryEdit<std::string>::remove();
        else if (value.is_string()) out.default_value = forms::EntryEdit<std::string>::set(value.get<std::string>());
        else return std::nullopt;
    }
    if (edit.contains("options")) {
        out.options = texts_of(edit["options"]);
        if (!out.options) return std::nullopt;
    }
    if (edit.contains("rect")) {
        const json& r = edit["rect"];
        if (!r.is_array() || r.size() != 5 || !r[0].is_number_unsigned()) return std::nullopt;
        for (std::size_t i = 1; i < 5; ++i)
            if (!r[i].is_number()) return std::nullopt;
        out.rect = {{r[0].get<std::size_t>(), geom::Rect::from_corners(r[1].get<double>(), r[2].get<double>(),
                                                                        r[3].get<double>(), r[4].get<double>())}};
    }
    return out;
}

std::string kind_name(forms::ProposedKind kind) { return kind == forms::ProposedKind::CheckBox ? "check" : "text"; }

json rect_json(const geom::Rect& r) { return json::array({r.x0, r.y0, r.x1, r.y1}); }

int print_ruling(const Arguments& a) {
    if (a.words.size() != 2 || a.switches.size() != 1) return usage();
    const std::optional<std::uint64_t> page = parse_position(a.words[1]);
    if (!page) return usage();
    std::string error;
    std::optional<cos::Document> document = open_document(a.words[0], a.password, error);
    if (!document) return fail(error);
    const forms::PageRuling ruling = forms::detect_fields(*document, *page);
    json out = {{"boxes", json::array()}, {"lines", json::array()}};
    for (const geom::Rect& box : ruling.boxes) out["boxes"].push_back(rect_json(box));
    for (const geom::Rect& line : ruling.lines) out["lines"].push_back(rect_json(line));
    std::printf("%s\n", out.dump().c_str());
    return 0;
}

}  // namespace

int add_field(const Arguments& a) {
    if (a.words.size() != 8) return usage();
    const auto s = switch_values(a.switches, {"name", "multiline", "options", "editable", "multi-select", "export",
                                              "group", "caption"});
    const std::optional<std::uint64_t> page = parse_position(a.words[2]);
    const std::optional<forms::NewFieldKind> kind = s ? kind_of(a.words[3], *s) : std::nullopt;
    std::optional<double> corners[4];
    for (std::size_t i = 0; i < 4; ++i) corners[i] = zantorel::tools::parse_value<double>(a.words[4 + i]);
    if (!page || !kind || !corners[0] || !corners[1] || !corners[2] || !corners[3]) return usage();
    const geom::Rect rect = geom::Rect::from_corners(*corners[0], *corners[1], *corners[2], *corners[3]);
    const auto name = s->contains("name") ? std::optional<std::string>(s->at("name")) : std::nullopt;
    return change_document(a.words[0], a.words[1], a.password, [&](cos::Document& d) -> forms::FormResult<void> {
        forms::FormResult<std::string> created = forms::create_field(d, *page, rect, *kind, name);
        if (!created) return std::unexpected(created.error());
        std::printf("%s\n", created->c_str());
        return {};
    });
}

int delete_field(const Arguments& a) {
    if (a.words.size() != 3 || !a.switches.empty()) return usage();
    return change_document(a.words[0], a.words[1], a.password,
                           [&](cos::Document& d) { return forms::delete_field(d, a.words[2]); });
}

int field_properties(const Arguments& a) {
    if (a.words.size() != 4 || !a.switches.empty()) return usage();
    const std::optional<forms::FieldPropertyEdit> edit = property_edit_of(json::parse(a.words[3], nullptr, false));
    if (!edit) return usage();
    return change_document(a.words[0], a.words[1], a.password, [&](cos::Document& d) -> forms::FormResult<void> {
        forms::FormResult<std::string> name = forms::update_field_properties(d, a.words[2], *edit);
        if (!name) return std::unexpected(name.error());
        std::printf("%s\n", name->c_str());
        return {};
    });
}

int copy_field(const Arguments& a) {
    if (a.words.size() < 4 || !a.switches.empty()) return usage();
    const std::optional<std::vector<std::size_t>> pages = page_indices_of(a.words, 3);
    if (!pages) return usage();
    return change_document(a.words[0], a.words[1], a.password, [&](cos::Document& d) -> forms::FormResult<void> {
        forms::FormResult<std::size_t> copies = forms::place_field_on_pages(d, a.words[2], *pages);
        if (!copies) return std::unexpected(copies.error());
        std::printf("%zu cop%s\n", *copies, *copies == 1 ? "y" : "ies");
        return {};
    });
}

int button_icon(const Arguments& a) {
    if (a.words.size() != 4 || !a.switches.empty()) return usage();
    auto image = base::read_file(a.words[3]);
    if (!image) return fail(image.error());
    const base::SharedBytes bytes(std::move(*image));
    return change_document(a.words[0], a.words[1], a.password, [&](cos::Document& d) -> forms::FormResult<void> {
        auto placed = create::image_file_to_xobject(d, a.words[3], bytes);
        if (!placed) return std::unexpected(forms::FormError::message_text(placed.error().message()));
        const cos::ObjectRef object = d.get_object(placed->id.number);
        const cos::Dictionary* dict = object->as_dictionary();
        const auto side = [&](std::string_view key) {
            const std::optional<std::int64_t> value = dict ? dict->get_integer(key) : std::nullopt;
            return value && *value > 0 ? static_cast<std::uint64_t>(*value) : std::uint64_t{1};
        };
        return forms::set_button_icon(d, a.words[2], placed->id, side("Width"), side("Height"));
    });
}

int detect(const Arguments& a) {
    if (a.switches == std::vector<std::string>{"--ruling"}) return print_ruling(a);
    if (a.words.size() < 2 || !a.switches.empty()) return usage();
    const std::optional<std::vector<std::size_t>> listed = page_indices_of(a.words, 2);
    if (!listed) return usage();
    engine::Engine engine;
    auto id = engine.open(engine::OpenRequest::file(a.words[0], a.password));
    if (!id) return fail(id.error().message());
    const engine::PageList pages(listed->begin(), listed->end());
    for (const engine::DetectedField& field : engine.detect_page_fields(*id, pages)) {
        const json line = {{"page", field.page + 1}, {"name", field.name}, {"kind", kind_name(field.kind)},
                           {"rect", rect_json(field.rect)}};
        std::printf("%s\n", line.dump().c_str());
    }
    auto added = engine.detect_form_fields(*id, pages);
    if (!added) return fail(added.error().message());
    auto saved = engine.save_bytes(*id, engine::SaveMode::FullIfNeeded);
    if (!saved) return fail(saved.error().message());
    if (auto written = base::write_file_atomic(a.words[1], saved->view()); !written) return fail(written.error());
    return 0;
}

}  // namespace ztforms
