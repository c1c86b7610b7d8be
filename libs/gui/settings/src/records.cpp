#include "zantorel/gui/settings/records.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "zantorel/base/base64.hpp"

namespace zantorel::gui::settings {

namespace {

template <class T>
std::unexpected<RecordError> fail(const Read<T>& r) {
    return std::unexpected(r.error());
}

RecordError invalid(std::string text) { return RecordError::invalid(std::move(text)); }

// The one key of an object that stands for a variant with content.
Read<std::pair<std::string, const Json*>> single_key(const Json& value) {
    if (!value.is_object() || value.size() != 1)
        return std::unexpected(invalid("expected an object with a single key, found " + json_type_name(value)));
    auto it = value.begin();
    return std::pair<std::string, const Json*>(it.key(), &it.value());
}

bool finite_in_single_precision(double v) {
    return std::isfinite(v) && std::fabs(v) <= std::numeric_limits<float>::max();
}

// The bytes of Base64 text, with no size limit.
Read<base::SharedBytes> read_base64(const Json& value) {
    auto text = read_text(value);
    if (!text) return fail(text);
    auto bytes = base::decode_base64(*text);
    if (!bytes) return std::unexpected(invalid(bytes.error()));
    return base::SharedBytes(std::move(*bytes));
}

Json base64_of(const base::SharedBytes& bytes) { return Json(base::encode_base64(bytes.view())); }

}  // namespace

// --- recent files and digital IDs ---------------------------------------------

Json serialize(const RecentFile& file) {
    return Json{{"name", file.name}, {"path", file.path}, {"pages", file.pages}, {"size", file.size}};
}

// The array form: the four fields in their order.
Read<RecentFile> read_recent_file_array(const Json& value) {
    if (value.size() != 4) return std::unexpected(RecordError::invalid("expected struct RecentFile"));
    auto name = read_text(value[0]);
    if (!name) return fail(name);
    auto path = read_text(value[1]);
    if (!path) return fail(path);
    auto pages = read_count(value[2]);
    if (!pages) return fail(pages);
    auto size = read_count(value[3]);
    if (!size) return fail(size);
    return RecentFile{std::move(*name), std::move(*path), *pages, *size};
}

Read<RecentFile> read_recent_file(const Json& value) {
    if (value.is_array()) return read_recent_file_array(value);
    if (!value.is_object()) return std::unexpected(RecordError::invalid("expected struct RecentFile"));
    auto name = read_member(value, "name", read_text);
    if (!name) return fail(name);
    auto path = read_member(value, "path", read_text);
    if (!path) return fail(path);
    auto pages = read_member(value, "pages", read_count);
    if (!pages) return fail(pages);
    auto size = read_member(value, "size", read_count);
    if (!size) return fail(size);
    return RecentFile{std::move(*name), std::move(*path), *pages, *size};
}

Json serialize(const DigitalIdEntry& entry) {
    Json j{{"path", entry.path},
           {"name", entry.name},
           {"issuer", entry.issuer},
           {"email", entry.email},
           {"expires", entry.expires}};
    if (entry.unusable) j["unusable"] = *entry.unusable;
    return j;
}

Read<DigitalIdEntry> read_digital_id(const Json& value) {
    if (auto o = expect_object(value); !o) return std::unexpected(o.error());
    DigitalIdEntry e;
    std::pair<const char*, std::string*> texts[] = {
        {"path", &e.path}, {"name", &e.name}, {"issuer", &e.issuer}, {"email", &e.email}, {"expires", &e.expires}};
    for (auto& [key, field] : texts) {
        auto t = read_member(value, key, read_text);
        if (!t) return fail(t);
        *field = std::move(*t);
    }
    if (auto it = value.find("unusable"); it != value.end()) {
        auto u = read_optional_text(*it);
        if (!u) return std::unexpected(invalid("unusable: " + u.error().text));
        e.unusable = std::move(*u);
    }
    return e;
}

bool kept_in_system_store(const DigitalIdEntry& entry) {
    return entry.path.starts_with("keychain:") || entry.path.starts_with("windows:");
}

// --- last session ----------------------------------------------------------------

std::optional<LastSessionFile> last_session_file_from_json(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    auto path = value.find("path");
    if (path == value.end() || !path->is_string() || path->get_ref<const std::string&>().empty()) return std::nullopt;
    LastSessionFile f{path->get<std::string>(), 0};
    if (auto page = value.find("page"); page != value.end())
        if (auto n = read_count(*page)) f.page = *n;
    return f;
}

Json serialize(const LastSession& session) {
    Json files = Json::array();
    for (const LastSessionFile& f : session.files) files.push_back(Json{{"path", f.path}, {"page", f.page}});
    return Json{{"files", std::move(files)}, {"active", session.active ? Json(*session.active) : Json()}};
}

LastSession last_session_from_json(const Json& value) {
    LastSession s;
    if (!value.is_object()) return s;
    if (auto files = value.find("files"); files != value.end() && files->is_array()) {
        const std::size_t n = std::min(files->size(), kLastSessionLimit);
        for (std::size_t i = 0; i < n; ++i)
            if (auto f = last_session_file_from_json((*files)[i])) s.files.push_back(std::move(*f));
    }
    if (auto active = value.find("active"); active != value.end() && active->is_string())
        s.active = active->get<std::string>();
    return s;
}

// --- reading colours ---------------------------------------------------------------

Json serialize(const render::ReadingColors& colors) {
    if (!colors.params) return Json{{"params", nullptr}};
    const render::ReadingParams& p = *colors.params;
    return Json{{"params",
                 {{"text", {p.text[0], p.text[1], p.text[2]}},
                  {"background", {p.background[0], p.background[1], p.background[2]}},
                  {"only_black", p.only_black},
                  {"line_art", p.line_art}}}};
}

Read<render::ReadingParams> read_reading_params(const Json& value) {
    if (auto o = expect_object(value); !o) return std::unexpected(o.error());
    auto text = read_member(value, "text", read_colour);
    if (!text) return fail(text);
    auto background = read_member(value, "background", read_colour);
    if (!background) return fail(background);
    auto only_black = read_member(value, "only_black", read_flag);
    if (!only_black) return fail(only_black);
    auto line_art = read_member(value, "line_art", read_flag);
    if (!line_art) return fail(line_art);
    return render::ReadingParams{*text, *background, *only_black, *line_art};
}

Read<render::ReadingColors> read_reading_colors(const Json& value) {
    if (auto o = expect_object(value); !o) return std::unexpected(o.error());
    auto params = value.find("params");
    if (params == value.end() || params->is_null()) return render::ReadingColors{};
    auto p = read_reading_params(*params);
    if (!p) return std::unexpected(invalid("params: " + p.error().text));
    return render::ReadingColors{*p};
}

// --- custom stamps ---------------------------------------------------------------------

Json serialize(const CustomStamp& stamp) {
    return Json{{"category", stamp.category}, {"name", stamp.name}, {"file", stamp.file},
                {"page", stamp.page},         {"data", base64_of(stamp.data)}};
}

Read<CustomStamp> read_custom_stamp(const Json& value) {
    if (auto o = expect_object(value); !o) return std::unexpected(o.error());
    CustomStamp s;
    std::pair<const char*, std::string*> texts[] = {{"category", &s.category}, {"name", &s.name}, {"file", &s.file}};
    for (auto& [key, field] : texts) {
        auto t = read_member(value, key, read_text);
        if (!t) return fail(t);
        *field = std::move(*t);
    }
    if (auto page = value.find("page"); page != value.end()) {
        auto n = read_count(*page);
        if (!n) return std::unexpected(invalid("page: " + n.error().text));
        s.page = *n;
    }
    auto data = read_member(value, "data", read_base64);
    if (!data) return fail(data);
    s.data = std::move(*data);
    return s;
}

std::vector<CustomStamp> read_custom_stamps(std::span<const Json> elements) {
    std::vector<CustomStamp> out;
    for (const Json& element : elements) {
        auto stamp = read_custom_stamp(element);
        if (stamp && stamp->data.size() <= kCustomStampLimit) out.push_back(std::move(*stamp));
    }
    return out;
}

// --- combine columns ---------------------------------------------------------------------

Json serialize(const CombineColumns& columns) {
    Json order = Json::array();
    for (SortKey k : columns.order) order.push_back(serialize(k));
    Json widths;
    if (columns.widths)
        for (float w : *columns.widths) widths.push_back(static_cast<double>(w));
    return Json{{"order", std::move(order)}, {"widths", std::move(widths)}};
}

CombineColumns combine_columns_from_json(const Json& value) {
    CombineColumns c;
    if (!value.is_object()) return c;
    if (auto order = value.find("order"); order != value.end() && order->is_array() && order->size() == 5) {
        std::array<SortKey, 5> keys{};
        std::array<bool, 5> seen{};
        bool ok = true;
        for (std::size_t i = 0; i < 5 && ok; ++i) {
            auto k = deserialize_word<SortKey>((*order)[i]);
            ok = k && !seen[static_cast<std::size_t>(*k)];
            if (ok) {
                keys[i] = *k;
                seen[static_cast<std::size_t>(*k)] = true;
            }
        }
        if (ok) c.order = keys;
    }
    if (auto widths = value.find("widths"); widths != value.end() && widths->is_array() && widths->size() == 5) {
        std::array<float, 5> w{};
        bool ok = true;
        for (std::size_t i = 0; i < 5 && ok; ++i) {
            const Json& n = (*widths)[i];
            ok = n.is_number() && finite_in_single_precision(n.get<double>());
            if (ok)
                w[i] = std::clamp(static_cast<float>(n.get<double>()), CombineColumns::kMinimumWidths[i],
                                  CombineColumns::kMaximumWidth);
        }
        if (ok) c.widths = w;
    }
    return c;
}

// --- signatures -------------------------------------------------------------------------

Json serialize(const SignatureImage& image) { return base64_of(image.png); }

Read<SignatureImage> read_image_text(const Json& value, const SignatureImageLoader& loader) {
    auto text = read_text(value);
    if (!text) return fail(text);
    if (text->size() > kImageTextLimit) return std::unexpected(invalid("signature image exceeds 4 MiB"));
    auto bytes = base::decode_base64(*text);
    if (!bytes) return std::unexpected(invalid(bytes.error()));
    if (!loader)
        return std::unexpected(RecordError::not_available("signature pictures can't be read yet: the picture loader is not available"));
    auto image = loader(*bytes);
    if (!image) return std::unexpected(invalid(image.error()));
    return std::move(*image);
}

Json serialize_strokes(const Strokes& strokes) {
    Json out = Json::array();
    for (const auto& stroke : strokes) {
        Json s = Json::array();
        for (const Point& p : stroke) s.push_back(Json::array({static_cast<double>(p[0]), static_cast<double>(p[1])}));
        out.push_back(std::move(s));
    }
    return out;
}

Read<Strokes> read_strokes(const Json& value) {
    if (!value.is_array()) return std::unexpected(invalid("expected strokes, found " + json_type_name(value)));
    Strokes out;
    for (const Json& stroke : value) {
        if (!stroke.is_array()) return std::unexpected(invalid("expected a stroke, found " + json_type_name(stroke)));
        std::vector<Point>& points = out.emplace_back();
        for (const Json& p : stroke) {
            if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number())
                return std::unexpected(invalid("expected a point [x, y]"));
            const double x = p[0].get<double>(), y = p[1].get<double>();
            if (!finite_in_single_precision(x) || !finite_in_single_precision(y))
                return std::unexpected(invalid("a point is not finite in single precision"));
            points.push_back({static_cast<float>(x), static_cast<float>(y)});
        }
    }
    return out;
}

Json serialize(const SavedSig& sig) {
    struct Writer {
        Json operator()(const Drawn& d) const { return Json{{"Drawn", serialize_strokes(d.strokes)}}; }
        Json operator()(const Typed& t) const { return Json{{"Typed", t.text}}; }
        Json operator()(const SignatureImage& i) const { return Json{{"Image", serialize(i)}}; }
    };
    return std::visit(Writer{}, sig);
}

Read<SavedSig> read_saved_sig(const Json& value, const SignatureImageLoader& loader) {
    auto variant = single_key(value);
    if (!variant) return fail(variant);
    const auto& [word, content] = *variant;
    if (word == "Drawn") {
        auto strokes = read_strokes(*content);
        if (!strokes) return fail(strokes);
        return SavedSig(Drawn{std::move(*strokes)});
    }
    if (word == "Typed") {
        auto text = read_text(*content);
        if (!text) return fail(text);
        return SavedSig(Typed{std::move(*text)});
    }
    if (word == "Image") {
        auto image = read_image_text(*content, loader);
        if (!image) return fail(image);
        return SavedSig(std::move(*image));
    }
    return std::unexpected(invalid("unknown word \"" + word + "\" (expected one of Drawn, Typed, Image)"));
}

Json serialize(const SignGraphic& graphic) {
    struct Writer {
        Json operator()(const SignerName&) const { return "Name"; }
        Json operator()(const FillSignSignature&) const { return "FillSign"; }
        Json operator()(const SignatureImage& i) const { return Json{{"Image", serialize(i)}}; }
    };
    return std::visit(Writer{}, graphic);
}

Read<SignGraphic> read_sign_graphic(const Json& value, const SignatureImageLoader& loader) {
    if (value.is_string()) {
        const std::string& word = value.get_ref<const std::string&>();
        if (word == "Name") return SignGraphic(SignerName{});
        if (word == "FillSign") return SignGraphic(FillSignSignature{});
        return std::unexpected(invalid("unknown word \"" + word + "\" (expected one of Name, FillSign, Image)"));
    }
    auto variant = single_key(value);
    if (!variant) return fail(variant);
    if (variant->first != "Image")
        return std::unexpected(invalid("unknown word \"" + variant->first + "\" (expected Image with its picture)"));
    auto image = read_image_text(*variant->second, loader);
    if (!image) return fail(image);
    return SignGraphic(std::move(*image));
}

// --- actions -------------------------------------------------------------------------------

Json serialize(const engine::Action& action) {
    Json steps = Json::array();
    for (const engine::ActionStep& step : action.steps)
        steps.push_back(Json::array({std::string(engine::step_kind_id(step.kind())), std::string(step.text().value_or(""))}));
    return Json{{"name", action.name}, {"steps", std::move(steps)}, {"description", action.description}};
}

Read<engine::Action> read_action(const Json& value) {
    if (auto o = expect_object(value); !o) return std::unexpected(o.error());
    auto name = read_member(value, "name", read_text);
    if (!name) return fail(name);
    auto steps = value.find("steps");
    if (steps == value.end() || !steps->is_array()) return std::unexpected(invalid("steps: expected an array"));
    engine::Action action;
    action.name = std::move(*name);
    for (const Json& step : *steps) {
        if (!step.is_array() || step.empty() || !step[0].is_string()) continue;
        const std::string text = step.size() > 1 && step[1].is_string() ? step[1].get<std::string>() : std::string();
        if (auto s = engine::ActionStep::from_id(step[0].get_ref<const std::string&>(), text))
            action.steps.push_back(std::move(*s));
    }
    if (auto d = value.find("description"); d != value.end() && d->is_string()) action.description = d->get<std::string>();
    return action;
}

}  // namespace zantorel::gui::settings
