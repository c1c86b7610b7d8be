#include "zantorel/gui/app/frame/settings_record.hpp"

#include "zantorel/gui/app/documents/last_session.hpp"
#include "zantorel/engine/dates.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include "zantorel/base/log.hpp"
#include "zantorel/base/text.hpp"
#include "zantorel/engine/signature_image.hpp"
#include "zantorel/gui/i18n/language.hpp"
#include "zantorel/gui/settings/folders.hpp"
#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/documents/validating.hpp"
#include "zantorel/sign/x509.hpp"

namespace zantorel::gui::app {

using settings::Json;
namespace st = settings;

namespace {

constexpr std::string_view log_target = "zantorel";

// --- writing ------------------------------------------------------------------------

template <class T, class F>
Json array_of(const std::vector<T>& items, F write) {
    Json out = Json::array();
    for (const T& item : items) out.push_back(write(item));
    return out;
}

Json optional_json(const auto& value) { return value ? st::serialize(*value) : Json(); }

Json trusted_pems(const engine::Engine& engine) {
    Json out = Json::array();
    for (const engine::Certificate& c : *engine.trusted_certificates()) out.push_back(c.to_pem());
    return out;
}

Json last_session_json(const App& app) {
    if (!app.reopen_last_session) return Json();
    return st::serialize(app.quitting_session ? *app.quitting_session : capture_last_session(app));
}

// The saved signature spread over its three keys.
void write_saved_signature(Json& out, const std::optional<st::SavedSig>& sig) {
    out["signature"] = nullptr;
    out["signature_text"] = nullptr;
    out["signature_image"] = nullptr;
    if (!sig) return;
    if (const auto* drawn = std::get_if<st::Drawn>(&*sig)) out["signature"] = st::serialize_strokes(drawn->strokes);
    if (const auto* typed = std::get_if<st::Typed>(&*sig)) out["signature_text"] = typed->text;
    if (std::holds_alternative<st::SignatureImage>(*sig)) out["signature_image"] = st::serialize(*sig);
}

// --- reading --------------------------------------------------------------------------

const Json* member(const Json& record, std::string_view key) {
    auto it = record.find(key);
    return it == record.end() ? nullptr : &*it;
}

void read_flag(const Json& record, std::string_view key, bool& field) {
    if (const Json* v = member(record, key); v && v->is_boolean()) field = v->get<bool>();
}

template <class T>
void read_word(const Json& record, std::string_view key, T& field) {
    if (const Json* v = member(record, key))
        if (auto w = st::deserialize_word<T>(*v)) field = *w;
}

std::optional<double> number(const Json* v) {
    if (!v || !v->is_number()) return std::nullopt;
    return v->get<double>();
}

// A number taken in single precision, when finite there.
std::optional<float> single(const Json* v) {
    const std::optional<double> d = number(v);
    if (!d) return std::nullopt;
    const auto f = static_cast<float>(*d);
    if (!std::isfinite(f)) return std::nullopt;
    return f;
}

void keep(App& app, std::string_view key, const Json& record) {
    if (const Json* v = member(record, key)) app.kept_settings[std::string(key)] = *v;
}

// A word stored as a string, or as an object whose one member is named by the word
// and holds null.
template <class T>
std::optional<T> unit_word(const Json& value) {
    if (value.is_object() && value.size() == 1 && value.begin().value().is_null())
        return st::from_word<T>(value.begin().key());
    if (auto w = st::deserialize_word<T>(value)) return *w;
    return std::nullopt;
}

void read_docking(App& app, const Json& record, const SettingsReaders& readers) {
    const Json* docking = member(record, "docking");
    if (!docking) return;
    if (!readers.read_workspace) {
        for (std::string_view key : {"docking", "docking_left_open", "docking_right"}) keep(app, key, record);
        return;
    }
    const std::optional<bool> holds_tools = readers.read_workspace(app, *docking);
    if (!holds_tools) return;
    const Json* left = member(record, "docking_left_open");
    DockSettings& dock = app.dock.settings;
    dock.docking_left_open = left && left->is_boolean() ? left->get<bool>() : *holds_tools;
    dock.docking_right.reset();
    if (const Json* right = member(record, "docking_right"))
        if (auto panel = unit_word<st::RightPanel>(*right)) dock.docking_right = *panel;
}

void read_combine(App& app, const Json& record) {
    const Json* columns = member(record, "combine_columns");
    app.combine_columns = st::combine_columns_from_json(columns ? *columns : Json());
    if (const Json* view = member(record, "combine_view"); view && view->is_string()) {
        if (*view == "grid") app.combine_view = st::CombineView::Grid;
        if (*view == "list") app.combine_view = st::CombineView::List;
    }
    if (auto zoom = single(member(record, "combine_zoom"))) app.combine_zoom = std::clamp(*zoom, 0.6f, 2.0f);
}

void read_recent(App& app, const Json& record, const SettingsReaders& readers) {
    const Json* v = member(record, "recent");
    if (!v) return;
    if (!v->is_array()) return;
    // An entry that can't be read is passed over; the others stay in the list (and in
    // the next save).
    std::vector<st::RecentFile> read;
    for (const Json& entry : *v)
        if (auto file = st::read_recent_file(entry)) read.push_back(std::move(*file));
    std::optional<std::vector<st::RecentFile>> files = std::move(read);
    // A relative path stored by an older build says nothing about where the file was.
    std::erase_if(*files, [&](const st::RecentFile& f) {
        return !std::filesystem::path(f.path).is_absolute() || !readers.file_exists(f.path);
    });
    app.recent = std::move(*files);
}

void read_session(App& app, const Json& record) {
    read_flag(record, "reopen_last_session", app.reopen_last_session);
    const Json* session = member(record, "last_session");
    app.last_session = st::last_session_from_json(session ? *session : Json());
    read_flag(record, "system_title_bar", app.system_title_bar);
    read_flag(record, "reload_changed_files", app.reload_changed_files);
    if (const Json* v = member(record, "pinned_folders"))
        home::read_pinned_folders(app.pinned_folders, *v);
}

void read_view(App& app, const Json& record) {
    read_word(record, "scroll_speed", app.scroll_speed);
    read_word(record, "animation_effects", app.animation_effects);
    if (const Json* v = member(record, "default_mode"))
        if (auto mode = unit_word<st::Mode>(*v)) app.default_mode = *mode;
    if (const Json* v = member(record, "default_layout"); v && v->is_string())
        if (auto layout = canvas::parse_page_layout(v->get_ref<const std::string&>())) {
            app.default_view.layout = layout->first;
            app.default_view.continuous = layout->second;
        }
    read_word(record, "units", app.units);
    read_flag(record, "highlight_fields", app.default_view.highlight_fields);
    read_flag(record, "comments_panel_closed", app.dock.settings.comments_panel_closed);
    read_flag(record, "right_panel_closed", app.dock.settings.right_panel_closed);
    if (const Json* v = member(record, "default_zoom"); v && v->is_string())
        if (auto zoom = canvas::parse_zoom(app.default_view, v->get_ref<const std::string&>())) app.default_view = *zoom;
}

void read_language(App& app, const Json& record) {
    const Json* v = member(record, "language");
    if (!v || !v->is_string()) return;
    const std::string& code = v->get_ref<const std::string&>();
    if (base::ascii_lower(code) == "auto") {
        app.language = "auto";
    } else if (const i18n::Language* language = i18n::Language::from_code(code)) {
        app.language = std::string(language->code());
    }
}

void read_fill_sign(App& app, const Json& record, const SettingsReaders& readers) {
    read_flag(record, "flatten_fill_sign", app.flatten_fill_sign);
    if (auto size = number(member(record, "fill_text_size")); size && *size >= 4 && *size <= 300) app.fill_text_size = *size;
    if (const Json* v = member(record, "reading_colors"))
        if (auto colors = st::read_reading_colors(*v)) app.reading_colors = *colors;
    if (auto scale = single(member(record, "ui_scale")); scale && *scale >= 0.5f && *scale <= 3.0f) app.ui_scale = *scale;
    if (const Json* v = member(record, "date_format"); v && v->is_string()) {
        if (!readers.check_date_format) {
            keep(app, "date_format", record);
        } else if (auto format = readers.check_date_format(v->get_ref<const std::string&>())) {
            app.engine.date_format = *format;
        }
    }
    if (const Json* v = member(record, "date_language"); v && v->is_string())
        (void)app.engine.set_date_language(v->get_ref<const std::string&>());
    if (const Json* v = member(record, "author"))
        if (auto author = st::read_author(*v)) app.author = std::move(*author);
}

void read_signatures(App& app, const Json& record, const SettingsReaders& readers) {
    if (const Json* v = member(record, "signature"))
        if (auto strokes = st::read_strokes(*v)) app.saved_signature = st::Drawn{std::move(*strokes)};
    if (const Json* v = member(record, "signature_text"); v && v->is_string() && !base::trim_ascii(v->get_ref<const std::string&>()).empty())
        app.saved_signature = st::Typed{v->get<std::string>()};
    if (const Json* v = member(record, "signature_image")) {
        auto sig = st::read_saved_sig(*v, readers.load_signature_image);
        if (sig && std::holds_alternative<st::SignatureImage>(*sig)) app.saved_signature = std::move(*sig);
        if (!sig && sig.error().kind == st::RecordError::Kind::NotAvailable) keep(app, "signature_image", record);
    }
    if (const Json* v = member(record, "initials")) {
        auto sig = st::read_saved_sig(*v, readers.load_signature_image);
        if (sig) app.initials = std::move(*sig);
        if (!sig && sig.error().kind == st::RecordError::Kind::NotAvailable) keep(app, "initials", record);
    }
    app.sign_graphic = st::SignerName{};
    if (const Json* v = member(record, "sign_graphic")) {
        auto graphic = st::read_sign_graphic(*v, readers.load_signature_image);
        if (graphic) app.sign_graphic = std::move(*graphic);
        if (!graphic && graphic.error().kind == st::RecordError::Kind::NotAvailable) keep(app, "sign_graphic", record);
    }
}

void read_lists(App& app, const Json& record) {
    if (const Json* v = member(record, "digital_ids"))
        if (auto ids = st::read_array<st::DigitalIdEntry>(*v, st::read_digital_id)) app.digital_ids = std::move(*ids);
    const Json* stamps = member(record, "custom_stamps");
    app.custom_stamps = stamps && stamps->is_array()
                            ? st::read_custom_stamps(std::vector<Json>(stamps->begin(), stamps->end()))
                            : std::vector<st::CustomStamp>();
    app.actions.clear();
    if (const Json* v = member(record, "actions"); v && v->is_array())
        for (const Json& element : *v)
            if (auto action = st::read_action(element)) app.actions.push_back(std::move(*action));
    if (const Json* v = member(record, "javascript"); v && v->is_boolean()) app.engine.javascript_off = !v->get<bool>();
}

void read_trusted(App& app, const Json& record) {
    const Json* v = member(record, "trusted");
    if (!v || !v->is_array() || !std::ranges::all_of(*v, [](const Json& e) { return e.is_string(); })) return;
    std::vector<engine::Certificate> certificates;
    for (const Json& text : *v) {
        // An entry that does not read is passed over.
        auto found = sign::read_certificates(base::as_bytes(text.get_ref<const std::string&>()));
        if (!found) continue;
        for (sign::Certificate& c : *found) certificates.push_back(std::move(c));
    }
    app.engine.set_trusted_certificates(std::move(certificates));
    revalidate_open_documents(app);
}

// A stored workspace is taken when it reads and passes the dock's rules; the answer is
// whether it holds the Tools panel.
std::optional<bool> read_stored_workspace(App& app, const Json& docking) {
    auto workspace = tavrin::ui::deserialize<Workspace>(docking);
    if (!workspace) {
        base::log_warn(log_target, "stored docking: " + workspace.error().message());
        return std::nullopt;
    }
    if (auto valid = validate_workspace_layout(*workspace); !valid) {
        base::log_warn(log_target, "stored docking: " + valid.error());
        return std::nullopt;
    }
    app.dock.workspace = std::move(*workspace);
    return app.dock.workspace.layout.contains(Panel::Tools);
}

// A stored signature picture decoded as a picked one is, kept as its PNG re-encoding.
std::expected<st::SignatureImage, std::string> load_stored_picture(base::ByteView bytes) {
    auto image = engine::load_signature_image(bytes);
    if (!image) return std::unexpected(image.error().message());
    return st::SignatureImage{image->png()};
}

bool metadata_readable(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

SettingsReaders SettingsReaders::available() {
    SettingsReaders r;
    r.load_signature_image = load_stored_picture;
    r.file_exists = metadata_readable;
    r.read_workspace = read_stored_workspace;
    r.check_date_format = [](std::string_view text) -> std::expected<std::optional<std::string>, std::string> {
        auto valid = engine::validate_date_format(text);
        if (!valid) return std::unexpected(valid.error());
        if (*valid == engine::kDefaultDateFormat) return std::optional<std::string>();
        return std::optional<std::string>(std::move(*valid));
    };
    return r;
}

std::string settings_to_json(const App& app) {
    Json out = Json::object();
    out["actions"] = array_of(app.actions, [](const engine::Action& a) { return st::serialize(a); });
    out["animation_effects"] = st::serialize(app.animation_effects);
    out["author"] = app.author;
    out["combine_columns"] = st::serialize(app.combine_columns);
    out["combine_view"] = st::serialize(app.combine_view);
    out["combine_zoom"] = static_cast<double>(app.combine_zoom);
    out["comment_styles"] = st::serialize(app.comment_styles);
    out["comments_panel_closed"] = app.dock.settings.comments_panel_closed;
    out["custom_stamps"] = array_of(app.custom_stamps, [](const st::CustomStamp& s) { return st::serialize(s); });
    out["date_format"] = app.engine.date_format.value_or("m/d/yyyy");
    out["date_language"] = app.engine.date_language() ? Json(*app.engine.date_language()) : Json();
    out["default_layout"] = std::string(canvas::page_layout_word(app.default_view.layout, app.default_view.continuous));
    out["default_mode"] = st::serialize(app.default_mode);
    out["default_zoom"] = canvas::zoom_word(app.default_view);
    Json ids = Json::array();
    for (const st::DigitalIdEntry& id : app.digital_ids)
        if (!st::kept_in_system_store(id)) ids.push_back(st::serialize(id));
    out["digital_ids"] = std::move(ids);
    out["docking"] = tavrin::ui::serialize(app.dock.workspace);
    out["docking_left_open"] = app.dock.settings.docking_left_open;
    out["docking_right"] = optional_json(app.dock.settings.docking_right);
    out["fill_text_size"] = app.fill_text_size;
    out["flatten_fill_sign"] = app.flatten_fill_sign;
    out["highlight_fields"] = app.default_view.highlight_fields;
    out["initials"] = optional_json(app.initials);
    out["javascript"] = !app.engine.javascript_off;
    out["language"] = app.language;
    out["last_session"] = last_session_json(app);
    out["pinned_folders"] = app.pinned_folders.folders;
    out["reading_colors"] = st::serialize(app.reading_colors);
    out["recent"] = array_of(app.recent, [](const st::RecentFile& f) { return st::serialize(f); });
    out["reload_changed_files"] = app.reload_changed_files;
    out["reopen_last_session"] = app.reopen_last_session;
    out["right_panel_closed"] = app.dock.settings.right_panel_closed;
    out["scroll_speed"] = st::serialize(app.scroll_speed);
    out["sign_graphic"] = st::serialize(app.sign_graphic);
    write_saved_signature(out, app.saved_signature);
    out["system_title_bar"] = app.system_title_bar;
    out["theme"] = st::serialize(app.theme);
    out["trusted"] = trusted_pems(app.engine);
    out["ui_scale"] = app.ui_scale ? Json(static_cast<double>(*app.ui_scale)) : Json();
    out["units"] = st::serialize(app.units);
    for (const auto& [key, value] : app.kept_settings) out[key] = value;
    return st::write_json(out);
}

void apply_settings_json(App& app, std::string_view text, const SettingsReaders& readers) {
    auto parsed = st::parse_json(text);
    if (!parsed) return;
    const Json record = parsed->is_object() ? std::move(*parsed) : Json::object();
    read_docking(app, record, readers);
    read_combine(app, record);
    read_recent(app, record, readers);
    read_session(app, record);
    if (const Json* v = member(record, "theme"))
        if (auto theme = st::deserialize_word<ThemePreference>(*v)) app.set_theme(*theme);
    read_view(app, record);
    read_language(app, record);
    read_fill_sign(app, record, readers);
    if (const Json* v = member(record, "comment_styles")) st::merge_comment_styles(app.comment_styles, *v);
    read_signatures(app, record, readers);
    read_lists(app, record);
    read_trusted(app, record);
}

}  // namespace zantorel::gui::app
