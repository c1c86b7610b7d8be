#include "zantorel/organize/view.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "cos_names.hpp"
#include "text_util.hpp"
#include "zantorel/organize/object_edits.hpp"
#include "zantorel/organize/page_tree.hpp"

namespace zantorel::organize {

namespace {

constexpr std::array<std::pair<PageMode, std::string_view>, 5> kPageModes{{
    {PageMode::UseNone, "UseNone"},
    {PageMode::UseOutlines, "UseOutlines"},
    {PageMode::UseThumbs, "UseThumbs"},
    {PageMode::UseAttachments, "UseAttachments"},
    {PageMode::UseOC, "UseOC"},
}};

constexpr std::array<std::pair<PageLayout, std::string_view>, 6> kPageLayouts{{
    {PageLayout::SinglePage, "SinglePage"},
    {PageLayout::OneColumn, "OneColumn"},
    {PageLayout::TwoPageLeft, "TwoPageLeft"},
    {PageLayout::TwoColumnLeft, "TwoColumnLeft"},
    {PageLayout::TwoPageRight, "TwoPageRight"},
    {PageLayout::TwoColumnRight, "TwoColumnRight"},
}};

struct Flag {
    bool InitialView::* field;
    std::string_view key;
};
constexpr std::array<Flag, 6> kFlags{{
    {&InitialView::fit_window, "FitWindow"},
    {&InitialView::center_window, "CenterWindow"},
    {&InitialView::display_doc_title, "DisplayDocTitle"},
    {&InitialView::hide_menubar, "HideMenubar"},
    {&InitialView::hide_toolbar, "HideToolbar"},
    {&InitialView::hide_window_ui, "HideWindowUI"},
}};

constexpr double kActualSizeTolerance = 0.000001;

std::optional<std::string_view> resolved_name(const Document& doc, const Dictionary& dict, std::string_view key,
                                              cos::ObjectRef& holder) {
    const Object* value = dict.get(key);
    if (!value) return std::nullopt;
    holder = doc.resolve(*value);
    return holder->as_name();
}

// The destination the open action names: an array, or a GoTo action's array.
std::optional<Array> open_destination(const Document& doc, const Dictionary& catalog) {
    const Object* value = catalog.get("OpenAction");
    if (!value) return std::nullopt;
    const cos::ObjectRef action = doc.resolve(*value);
    if (const Array* array = action->as_array()) return *array;
    if (action->kind() != ObjectKind::Dictionary) return std::nullopt;
    const Dictionary& dict = *action->as_dictionary();
    if (dict.get_name("S") != "GoTo" || !dict.get("D")) return std::nullopt;
    const cos::ObjectRef d = doc.resolve(*dict.get("D"));
    if (const Array* array = d->as_array()) return *array;
    return std::nullopt;
}

OpenZoom zoom_of(const Array& destination) {
    OpenZoom zoom;
    if (destination.size() < 2) return zoom;
    const auto fit = destination[1].as_name();
    if (!fit) return zoom;
    if (*fit == "Fit") zoom.kind = OpenZoom::Kind::FitPage;
    else if (*fit == "FitH") zoom.kind = OpenZoom::Kind::FitWidth;
    else if (*fit == "FitV") zoom.kind = OpenZoom::Kind::FitHeight;
    else if (*fit == "FitB" || *fit == "FitBH" || *fit == "FitBV") zoom.kind = OpenZoom::Kind::FitVisible;
    else if (*fit == "XYZ" && destination.size() >= 5) {
        const std::optional<double> z = destination[4].as_f64();
        if (z && *z > 0) {
            if (std::abs(*z - 1) < kActualSizeTolerance) zoom.kind = OpenZoom::Kind::ActualSize;
            else zoom = OpenZoom{OpenZoom::Kind::Percent, *z * 100};
        }
    }
    return zoom;
}

std::optional<Array> destination_for(const OpenZoom& zoom, std::uint64_t open_page, ObjectId page) {
    const Object ref = Object::reference(page);
    switch (zoom.kind) {
        case OpenZoom::Kind::Default:
            if (open_page == 0) return std::nullopt;
            return Array{ref, Object::name("XYZ"), Object::null(), Object::null(), Object::null()};
        case OpenZoom::Kind::ActualSize:
            return Array{ref, Object::name("XYZ"), Object::null(), Object::null(), Object::real(1)};
        case OpenZoom::Kind::FitPage: return Array{ref, Object::name("Fit")};
        case OpenZoom::Kind::FitWidth: return Array{ref, Object::name("FitH"), Object::null()};
        case OpenZoom::Kind::FitHeight: return Array{ref, Object::name("FitV"), Object::null()};
        case OpenZoom::Kind::FitVisible: return Array{ref, Object::name("FitB")};
        case OpenZoom::Kind::Percent: {
            const double z = std::clamp(zoom.percent / 100, 0.01, 64.0);
            return Array{ref, Object::name("XYZ"), Object::null(), Object::null(), Object::real(std::isnan(z) ? 1 : z)};
        }
    }
    return std::nullopt;
}

// Whether the current open action is a destination (or go-to) that may be removed.
bool open_action_replaceable(const Document& doc, const Dictionary& catalog) {
    const Object* value = catalog.get("OpenAction");
    if (!value) return true;
    const cos::ObjectRef action = doc.resolve(*value);
    if (action->is_null() || action->as_array()) return true;
    return action->kind() == ObjectKind::Dictionary && action->as_dictionary()->get_name("S") == "GoTo";
}

}  // namespace

InitialView read_initial_view(const Document& doc) {
    InitialView view;
    auto catalog = catalog_dictionary(doc);
    if (!catalog) return view;
    const Dictionary& cat = catalog->dict;
    cos::ObjectRef holder;
    if (auto mode = resolved_name(doc, cat, "PageMode", holder)) {
        view.full_screen = *mode == "FullScreen";
        for (const auto& [value, name] : kPageModes)
            if (*mode == name) view.page_mode = value;
    }
    if (auto layout = resolved_name(doc, cat, "PageLayout", holder))
        for (const auto& [value, name] : kPageLayouts)
            if (*layout == name) view.page_layout = value;
    if (const Object* lang = cat.get("Lang")) {
        const cos::ObjectRef resolved = doc.resolve(*lang);
        if (const cos::PdfString* s = resolved->as_string()) {
            std::string text = cos::decode_text_string(s->view());
            if (!text.empty()) view.lang = std::move(text);
        }
    }
    if (const Object* prefs = cat.get("ViewerPreferences")) {
        const cos::ObjectRef resolved = doc.resolve(*prefs);
        if (resolved->kind() == ObjectKind::Dictionary) {
            const Dictionary& p = *resolved->as_dictionary();
            for (const Flag& flag : kFlags) {
                const Object* v = p.get(flag.key);
                view.*flag.field = v && v->as_bool() == std::optional<bool>(true);
            }
            view.right_to_left = resolved_name(doc, p, "Direction", holder) == std::optional<std::string_view>("R2L");
        }
    }
    if (std::optional<Array> destination = open_destination(doc, cat); destination && !destination->empty()) {
        const Object& target = destination->front();
        if (std::optional<ObjectId> page = target.as_reference()) {
            if (auto pages = walk_page_tree(doc)) {
                for (std::size_t i = 0; i < pages->size(); ++i)
                    if ((*pages)[i].id == *page) {
                        view.open_page = i;
                        break;
                    }
            }
        } else if (std::optional<std::int64_t> n = target.as_integer()) {
            view.open_page = static_cast<std::uint64_t>(std::max<std::int64_t>(*n, 0));
        }
        view.open_zoom = zoom_of(*destination);
    }
    return view;
}

OrganizeResult<void> write_initial_view(Document& doc, const InitialView& view,
                                        const std::optional<InitialView>& before) {
    auto catalog = catalog_dictionary(doc);
    if (!catalog) return std::unexpected(catalog.error());
    auto pages = walk_page_tree(doc);
    if (!pages) return std::unexpected(pages.error());
    if (view.open_page >= pages->size()) return std::unexpected(OrganizeError::page_missing(view.open_page));
    const Dictionary& cat = catalog->dict;
    // Without a view to compare with, every member counts as changed.
    const auto changed = [&](auto InitialView::* member) { return !before || (*before).*member != view.*member; };

    Dictionary prefs;
    if (const Object* value = cat.get("ViewerPreferences"))
        if (std::optional<Dictionary> current = doc.resolved_dictionary(*value)) prefs = std::move(*current);
    for (const Flag& flag : kFlags) {
        if (!changed(flag.field)) continue;
        if (view.*flag.field) prefs.set(std::string(flag.key), Object::boolean(true));
        else prefs.remove(flag.key);
    }
    if (changed(&InitialView::right_to_left)) {
        if (view.right_to_left) prefs.set("Direction", Object::name("R2L"));
        else prefs.remove("Direction");
    }
    const bool write_prefs = !before || std::ranges::any_of(kFlags, [&](const Flag& f) { return changed(f.field); }) ||
                             changed(&InitialView::right_to_left);
    const bool write_mode = changed(&InitialView::page_mode) || changed(&InitialView::full_screen);
    const bool write_action = changed(&InitialView::open_page) || changed(&InitialView::open_zoom);
    const bool replaceable = open_action_replaceable(doc, cat);
    const std::optional<Array> destination =
        destination_for(view.open_zoom, view.open_page, (*pages)[view.open_page].id);
    const std::string_view lang = view.lang ? detail::trim_unicode_space(*view.lang) : std::string_view();

    auto written = update_object_dictionary(doc, catalog->id, [&](Dictionary& d) {
        if (write_mode) {
            if (view.full_screen) d.set("PageMode", Object::name("FullScreen"));
            else if (view.page_mode == PageMode::UseNone) d.remove("PageMode");
            else d.set("PageMode", Object::name(kPageModes[static_cast<std::size_t>(view.page_mode)].second));
        }
        if (changed(&InitialView::page_layout)) {
            if (view.page_layout == PageLayout::Unset) d.remove("PageLayout");
            else d.set("PageLayout", Object::name(kPageLayouts[static_cast<std::size_t>(view.page_layout) - 1].second));
        }
        if (write_prefs) {
            if (prefs.empty()) d.remove("ViewerPreferences");
            else d.set("ViewerPreferences", Object::from_dictionary(prefs));
        }
        if (changed(&InitialView::lang)) {
            if (lang.empty()) d.remove("Lang");
            else d.set("Lang", Object::string(cos::encode_text_string(lang)));
        }
        if (write_action) {
            if (destination) d.set("OpenAction", Object::array(*destination));
            else if (replaceable) d.remove("OpenAction");
        }
    });
    if (!written) return std::unexpected(written.error());
    return {};
}

bool wants_document_title(const Document& doc) {
    auto catalog = catalog_dictionary(doc);
    if (!catalog) return false;
    const Object* prefs = catalog->dict.get("ViewerPreferences");
    if (!prefs) return false;
    const cos::ObjectRef resolved = doc.resolve(*prefs);
    const Dictionary* p = resolved->as_dictionary();
    if (!p || resolved->kind() != ObjectKind::Dictionary) return false;
    const Object* flag = p->get("DisplayDocTitle");
    if (!flag) return false;
    return doc.resolve(*flag)->as_bool() == std::optional<bool>(true);
}

}  // namespace zantorel::organize
