// Screenshots as the control channel hands them over: a region of a captured frame in
// straight colour, as a PNG file in Base64.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "zantorel/gui/control/json.hpp"
#include "zantorel/gui/control/params.hpp"
#include "zantorel/gui/input/events.hpp"

namespace zantorel::gui::control {

// The reply of "ui.screenshot" made from a capture: the pixels of `region` (the whole
// image when none) at `pixels_per_point`, in straight colour, as a PNG file in Base64.
std::expected<Json, std::string> screenshot_reply(const CapturedImage& image, std::optional<Region> region,
                                                  float pixels_per_point);
// The PNG file of straight-colour RGBA pixels, rows from the top.
std::expected<std::vector<std::uint8_t>, std::string> encode_png_rgba(int width, int height,
                                                                      const std::vector<std::uint8_t>& rgba);

}  // namespace zantorel::gui::control
