// How a document asks to be opened: page mode, page layout, language, viewer
// preferences and the opening destination.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "zantorel/cos/document.hpp"
#include "zantorel/organize/error.hpp"

namespace zantorel::organize {

enum class PageMode : std::uint8_t { UseNone, UseOutlines, UseThumbs, UseAttachments, UseOC };
enum class PageLayout : std::uint8_t {
    Unset,
    SinglePage,
    OneColumn,
    TwoPageLeft,
    TwoColumnLeft,
    TwoPageRight,
    TwoColumnRight,
};

struct OpenZoom {
    enum class Kind : std::uint8_t { Default, ActualSize, FitPage, FitWidth, FitHeight, FitVisible, Percent };
    Kind kind = Kind::Default;
    double percent = 100;  // Percent only
    friend bool operator==(const OpenZoom&, const OpenZoom&) = default;
};

struct InitialView {
    PageMode page_mode = PageMode::UseNone;
    bool full_screen = false;  // wins over page_mode when written
    PageLayout page_layout = PageLayout::Unset;
    std::optional<std::string> lang;
    bool fit_window = false;
    bool center_window = false;
    bool display_doc_title = false;
    bool hide_menubar = false;
    bool hide_toolbar = false;
    bool hide_window_ui = false;
    bool right_to_left = false;
    std::uint64_t open_page = 0;  // 0-based
    OpenZoom open_zoom;
    friend bool operator==(const InitialView&, const InitialView&) = default;
};

// Never fails: what cannot be read keeps its default.
InitialView read_initial_view(const cos::Document& doc);
// Writes the view into the catalog after checking the page. Given the view the
// document held before, only the members that differ from it are written, so an
// untouched opening action (a script, a position on the page) and entries of
// values this reader doesn't know stay as they are.
OrganizeResult<void> write_initial_view(cos::Document& doc, const InitialView& view,
                                        const std::optional<InitialView>& before = std::nullopt);
// Whether ViewerPreferences DisplayDocTitle is true (references followed).
bool wants_document_title(const cos::Document& doc);

}  // namespace zantorel::organize
