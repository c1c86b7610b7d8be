// What the engine reads through the page organiser: information entries, the
// initial view and the outline, in the engine's own records.
#include <array>
#include <utility>

#include "services.hpp"
#include "zantorel/cos/info.hpp"
#include "zantorel/organize/outline.hpp"

namespace zantorel::engine::services {

namespace {

constexpr std::array<std::pair<organize::PageMode, std::string_view>, 5> kPageModes{{
    {organize::PageMode::UseNone, "UseNone"},
    {organize::PageMode::UseOutlines, "UseOutlines"},
    {organize::PageMode::UseThumbs, "UseThumbs"},
    {organize::PageMode::UseAttachments, "UseAttachments"},
    {organize::PageMode::UseOC, "UseOC"},
}};

constexpr std::array<std::pair<organize::PageLayout, std::string_view>, 6> kPageLayouts{{
    {organize::PageLayout::SinglePage, "SinglePage"},
    {organize::PageLayout::OneColumn, "OneColumn"},
    {organize::PageLayout::TwoPageLeft, "TwoPageLeft"},
    {organize::PageLayout::TwoColumnLeft, "TwoColumnLeft"},
    {organize::PageLayout::TwoPageRight, "TwoPageRight"},
    {organize::PageLayout::TwoColumnRight, "TwoColumnRight"},
}};

constexpr std::string_view kFullScreen = "FullScreen";

// The viewer-preference flags, as the engine and the organiser name them.
struct FlagPair {
    bool InitialView::* engine;
    bool organize::InitialView::* organizer;
};
constexpr std::array<FlagPair, 7> kFlags{{
    {&InitialView::fit_window, &organize::InitialView::fit_window},
    {&InitialView::center_window, &organize::InitialView::center_window},
    {&InitialView::display_doc_title, &organize::InitialView::display_doc_title},
    {&InitialView::hide_menubar, &organize::InitialView::hide_menubar},
    {&InitialView::hide_toolbar, &organize::InitialView::hide_toolbar},
    {&InitialView::hide_window_ui, &organize::InitialView::hide_window_ui},
    {&InitialView::direction_r2l, &organize::InitialView::right_to_left},
}};

}  // namespace

std::optional<std::string> info_text(const cos::Document& document, std::string_view key) {
    return cos::info_text(document, key);
}

bool display_doc_title(const cos::Document& document) { return organize::wants_document_title(document); }

InitialView engine_view(const organize::InitialView& view) {
    InitialView out;
    if (view.full_screen) {
        out.page_mode = std::string(kFullScreen);
    } else if (view.page_mode != organize::PageMode::UseNone) {
        out.page_mode = std::string(kPageModes[static_cast<std::size_t>(view.page_mode)].second);
    }
    if (view.page_layout != organize::PageLayout::Unset)
        out.page_layout = std::string(kPageLayouts[static_cast<std::size_t>(view.page_layout) - 1].second);
    out.lang = view.lang;
    for (const FlagPair& flag : kFlags) out.*flag.engine = view.*flag.organizer;
    out.open_page = view.open_page;
    out.open_zoom = view.open_zoom;
    return out;
}

std::expected<organize::InitialView, std::string> organizer_view(const InitialView& view, organize::InitialView base) {
    base.full_screen = false;
    base.page_mode = organize::PageMode::UseNone;
    if (view.page_mode && *view.page_mode == kFullScreen) {
        base.full_screen = true;
    } else if (view.page_mode) {
        bool known = false;
        for (const auto& [value, name] : kPageModes)
            if (*view.page_mode == name) {
                base.page_mode = value;
                known = true;
            }
        if (!known) return std::unexpected("unknown page mode " + *view.page_mode);
    }
    base.page_layout = organize::PageLayout::Unset;
    if (view.page_layout) {
        bool known = false;
        for (const auto& [value, name] : kPageLayouts)
            if (*view.page_layout == name) {
                base.page_layout = value;
                known = true;
            }
        if (!known) return std::unexpected("unknown page layout " + *view.page_layout);
    }
    base.lang = view.lang;
    for (const FlagPair& flag : kFlags) base.*flag.organizer = view.*flag.engine;
    // Without an opening page the document keeps its own (and its zoom).
    if (view.open_page) base.open_page = *view.open_page;
    if (view.open_zoom) base.open_zoom = *view.open_zoom;
    return base;
}

std::optional<InitialView> read_initial_view(const cos::Document& document) {
    return engine_view(organize::read_initial_view(document));
}

std::optional<std::vector<OutlineRecord>> read_outline_pages(const cos::Document& document) {
    organize::BookmarkListing listing =
        organize::read_bookmarks(document, organize::kNoLimit, 0, organize::kNoLimit);
    std::vector<OutlineRecord> out;
    out.reserve(listing.items.size());
    for (organize::Bookmark& b : listing.items) out.push_back(OutlineRecord{std::move(b.title), b.page});
    return out;
}

}  // namespace zantorel::engine::services

namespace zantorel::engine {

organize::InitialView organizer_initial_view(const InitialView& view) {
    InitialView known = view;
    const organize::InitialView blank;
    if (auto read = services::organizer_view(known, blank)) return *read;
    known.page_mode.reset();
    known.page_layout.reset();
    if (auto read = services::organizer_view(known, blank)) return *read;
    return blank;
}

InitialView engine_initial_view(const organize::InitialView& view) { return services::engine_view(view); }

}  // namespace zantorel::engine
