// What the App keeps for making new documents (documents/creating.hpp): the "Create PDF
// from images" dialog's pictures and choices, and the documents being made off the frame.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "zantorel/gui/open/file_names.hpp"

namespace zantorel::gui::app {

using open::NamedFile;

// How the page size follows from a picture's pixels.
enum class ImageDpiMode : std::uint8_t {
    FromImage,  // each picture's own resolution, 72 DPI when it has none
    Dpi72,      // one point per pixel
    CustomDpi,  // the dialog's custom value
};

inline constexpr double kImagesDpiMin = 1, kImagesDpiMax = 1200, kImagesDpiDefault = 300;

// The dialog's state: the pictures waiting (none while no dialog is pending), the
// custom resolution and the mode.
struct CreateImagesState {
    std::optional<std::vector<NamedFile>> images;
    double dpi = kImagesDpiDefault;
    ImageDpiMode mode = ImageDpiMode::FromImage;
};

// What the dialog's view hands back in a frame: the choices as they now stand, and
// whether "Create" or "Cancel" was pressed.
struct CreateImagesAnswer {
    ImageDpiMode mode = ImageDpiMode::FromImage;
    double dpi = kImagesDpiDefault;
    bool create = false;
    bool close = false;
};

// A new document being made off the interface thread: its name, and the bytes or the
// failure's text once the worker is done.
class CreatingJobs {
public:
    CreatingJobs();
    ~CreatingJobs();  // waits for the workers
    CreatingJobs(const CreatingJobs&) = delete;
    CreatingJobs& operator=(const CreatingJobs&) = delete;

    struct Finished;
    struct Shared;
    std::shared_ptr<Shared> shared;
};

}  // namespace zantorel::gui::app
