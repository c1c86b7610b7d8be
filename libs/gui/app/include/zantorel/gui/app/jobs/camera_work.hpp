// The camera tool's work beside the frame: the corner proposal for a page, and one
// enhancement at a time for the whole window (a photo's raster, its straightened copy
// and its cleaned copy are large). Each runs on a thread of its own over a copy of the
// page taken in the frame; the frame takes the result once.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>

#include "zantorel/engine/camera.hpp"
#include "zantorel/gui/app/jobs/one_run.hpp"

namespace zantorel::gui::app {

// The corners proposed for a page of a document.
struct ProposedCorners {
    engine::DocId doc;
    std::uint64_t page = 0;
    std::optional<engine::PdfCorners> corners;
};

// What an enhancement is for: a first one from the framed corners, or a new one with
// the chosen treatment after the bar's steps were undone (`undone` of them).
struct EnhanceRequest {
    engine::DocId doc;
    std::uint64_t page = 0;
    engine::PdfCorners corners{};
    std::uint8_t mode = 1;
    std::uint8_t strength = 50;
    bool redo = false;
    std::uint64_t undone = 0;
    std::int64_t rotation = 0;
};

struct EnhanceOutcome {
    EnhanceRequest request;
    std::expected<engine::EnhancedPage, engine::EngineError> result;
};

struct CameraWork {
    OneRun<ProposedCorners> corners;
    OneRun<EnhanceOutcome> enhance;
};

}  // namespace zantorel::gui::app
