// Photographed pages made into clean, upright pages. The sheet inside four corners is
// straightened by a perspective transform (straighten_page); the camera tool then asks
// for the sheet's corners and for the enhancement, which replaces the page by a
// straightened, cleaned picture page as one undoable step "Enhance camera image".
//
// The page is copied out of the engine on the interface thread (camera_page); the
// drawing and the picture work run on any thread over that copy; the new page goes in
// on the interface thread again, and only while the document is still at the copy's
// revision (apply_enhanced_page).
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/engine/camera_clean.hpp"
#include "zantorel/engine/camera_edges.hpp"
#include "zantorel/engine/document.hpp"
#include "zantorel/engine/edit.hpp"
#include "zantorel/engine/error.hpp"
#include "zantorel/render/geometry.hpp"

namespace zantorel::engine {

class Engine;

// An upright picture: 3 bytes (R, G, B) a pixel, rows top to bottom.
struct StraightenedPage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgb;
};

// The size of the picture the corners (ordered as order_convex_quad orders them)
// straighten to: the longer of each pair of opposite sides, scaled down to at most
// about 40 million pixels. "the corners are out of range" when a side is infinite.
std::expected<std::pair<std::uint32_t, std::uint32_t>, std::string> straightened_size(const PageCorners& ordered);

// The premultiplied RGBA raster inside the corners (raster pixels, any order) as an
// upright picture over white, sampled bilinearly.
std::expected<StraightenedPage, std::string> straighten_page(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                                             std::uint32_t height, const PageCorners& corners);

// --- the camera operations --------------------------------------------------------

// Four points in PDF page coordinates.
using PdfCorners = std::array<std::pair<double, double>, 4>;

inline constexpr std::string_view kEnhanceCameraLabel = "Enhance camera image";

// One page of an open document as the camera work needs it, detached from the engine.
struct CameraPage {
    DocId doc;
    std::uint64_t revision = 0;
    base::SharedBytes bytes;
    std::optional<std::string> password;
    std::uint64_t page = 0;
    render::PageGeometry geometry;
    std::optional<float> native_resolution;  // pixels per point of the page's photo
};

// The page copied out: "no such document", "this document can't be edited: {e}" (when
// `for_editing`), "there is no page {n}".
std::expected<CameraPage, EngineError> camera_page(const Engine& engine, DocId id, std::uint64_t page,
                                                   bool for_editing);

// The scale the corners are looked for at: the long side drawn at about 1200 pixels.
float corner_render_scale(float displayed_width, float displayed_height) noexcept;
// The scale the page is enhanced at: its photo's own resolution (300 dpi without one),
// 72 to 600 dpi, at most about 40 million pixels.
float enhance_render_scale(std::optional<float> native_resolution, float displayed_width,
                           float displayed_height) noexcept;

// The sheet's corners on the page, top-left first and then clockwise as displayed;
// none when the page can't be drawn or shows no sheet.
std::optional<PdfCorners> find_page_corners(const CameraPage& page);

// A picture page made from a photographed one, for the document revision it was made from.
struct EnhancedPage {
    DocId doc;
    std::uint64_t revision = 0;
    std::uint64_t page = 0;
    std::string picture_name;   // "camera.jpg" or "camera.png"
    base::SharedBytes document;  // a one-page PDF of the picture
};

// The page drawn at its photo's resolution, straightened within the corners (PDF
// page coordinates, any order), cleaned, encoded and made a one-page PDF. Each stage's
// input is let go as soon as the next stage has its own.
std::expected<EnhancedPage, EngineError> enhance_camera_page(const CameraPage& page, const PdfCorners& corners,
                                                             CleanupMode mode, std::uint8_t strength);

// The one step "Enhance camera image": the page replaced by the new document's page.
Edit enhanced_page_edit(const EnhancedPage& enhanced);

// "the document changed while its camera image was enhanced"
inline constexpr std::string_view kDocumentChangedDuringEnhance =
    "the document changed while its camera image was enhanced";

// The new page put in place, when the document is still at the revision it was made from.
std::expected<void, EngineError> apply_enhanced_page(Engine& engine, const EnhancedPage& enhanced);

// Both operations on the calling thread, for callers that may wait.
std::optional<PdfCorners> find_page_corners(const Engine& engine, DocId id, std::uint64_t page);
std::expected<void, EngineError> enhance_camera_image(Engine& engine, DocId id, std::uint64_t page,
                                                      const PdfCorners& corners, CleanupMode mode,
                                                      std::uint8_t strength);

}  // namespace zantorel::engine
