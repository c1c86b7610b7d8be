// The rules behind the Edit image and Format text sections of the Tools panel's "edit"
// page: quarter turns and flips of an image item, its crop in whole percent, what the
// text style rows make of an item, and the warnings about characters the fonts can't
// draw.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "zantorel/engine/document.hpp"
#include "zantorel/engine/edit.hpp"

namespace zantorel::gui::content_ui {

// The Edit image section's answer for one frame; a later control overwrites it.
struct ImagePanelAnswer {
    enum class Kind : std::uint8_t { Nothing, NewParameters, ReplaceImage, Arrange };
    Kind kind = Kind::Nothing;
    engine::AddedImage parameters;  // NewParameters
    bool to_back = false;           // Arrange
};

// A quarter turn: counter-clockwise adds one turn, clockwise takes one away; either way
// width and height change places about the same centre.
engine::AddedImage turned(const engine::AddedImage& image, bool counter_clockwise);
engine::AddedImage flipped(const engine::AddedImage& image, bool horizontal);

// The crop as the four fields show it: each side times 100, rounded (left, bottom,
// right, top).
std::array<double, 4> crop_fields(const engine::AddedImage& image);
// A field's value as typed or dragged, kept within 0 to 45.
double clamp_crop_field(double percent);
// The fields committed: the image with every side's field / 100, or none when that is
// the crop it has.
std::optional<engine::AddedImage> committed_crop(const engine::AddedImage& image, const std::array<double, 4>& fields);

// The Format text section's answer: the edited style when anything differs from the
// input.
std::optional<engine::AddedText> format_answer(const engine::AddedText& input, const engine::AddedText& edited);
// The font sizes offered, and a size as shown: "12 pt", "10.5 pt".
inline constexpr std::array<double, 14> kFontSizes{8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 36, 48, 72};
std::string size_label(double size);

// "U+00E9", "U+1F600": at least four upper-case hexadecimal digits.
std::string code_point_text(char32_t c);
// The toast after an edit that left a character its font can't draw: the form-field
// wording when the field's viewers redraw it from its value, the other-text wording
// otherwise.
std::string undrawable_report_message(const engine::UndrawnNotice& report);

}  // namespace zantorel::gui::content_ui
