// What the page tools keep for one document tab, for the tab's life.
#pragma once

#include <optional>

#include "zantorel/gui/pagetools/crop.hpp"
#include "zantorel/gui/pagetools/measure.hpp"
#include "zantorel/gui/pagetools/objects.hpp"

namespace zantorel::gui::pagetools {

struct TabTools {
    MeasureState measure;
    ObjectSelection objects;
    CropDrag crop;
    std::optional<ImageSelection> image;  // the image selected on its own
};

}  // namespace zantorel::gui::pagetools
