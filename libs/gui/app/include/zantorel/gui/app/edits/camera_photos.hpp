// The camera tool's steps on a photographed page: the proposed corners, the
// enhancement of the framed photo, its quarter turns and its remaking with another
// treatment. The page is copied out in the frame, the picture work runs beside it
// (one enhancement at a time), and the new page goes in through the edit runner in
// the frame that takes the result, only while the document is still where the copy
// was taken.
#pragma once

#include "zantorel/engine/camera.hpp"
#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/canvas/camera_corners.hpp"
#include "zantorel/render/geometry.hpp"

namespace zantorel::gui::app {

// The framed corners (displayed-page points from the top-left, y down) in PDF page space.
engine::PdfCorners camera_corners_to_page(const canvas::CameraCorners& corners, const render::PageGeometry& geometry);
// And back.
canvas::CameraCorners camera_corners_from_page(const engine::PdfCorners& corners, const render::PageGeometry& geometry);

// Looks for the sheet's corners on the active tab's current page; the frame that takes
// them puts them in place of the default corners, unless a corner was moved meanwhile.
void propose_camera_corners(App& app);

// "Enhance page": the framed photo straightened and cleaned (Colour, strength 50).
void enhance_framed_photo(App& app);
// The enhanced photo turned by a quarter, clockwise or not.
void rotate_enhanced_photo(App& app, bool clockwise);
// The enhanced photo made again with the treatment chosen in the bar: its own steps are
// undone, the photo enhanced again and turned as it was. When another edit lies on top
// of them, nothing is redone and the bar shows the applied treatment again.
void redo_enhanced_photo(App& app);

// The frame's step: takes the proposal and the enhancement once they are done.
void take_camera_work(App& app);

}  // namespace zantorel::gui::app
