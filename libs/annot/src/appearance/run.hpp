// The working values of one run of the appearance generator, shared by the drawing
// of each comment kind.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zantorel/annot/appearance.hpp"
#include "zantorel/annot/model.hpp"
#include "zantorel/cos/object.hpp"

namespace zantorel::annot::detail {

struct AppearanceRun {
    const cos::Dictionary& dict;
    std::string_view subtype;
    Rect rect;                  // normalised
    bool cloudy = false;
    double opacity = 1;
    std::optional<Rgb> colour;  // C
    double width = 1;           // border_width
    cos::Dictionary resources;
    std::string content;

    // Whether the content has grown past the bound of one appearance.
    bool over_budget() const noexcept { return content.size() > kMaxAppearanceContent; }
    // The form with the content and resources, in the box.
    std::expected<cos::Stream, NoAppearance> write_form(const Rect& box);
    // Adds Helv (Helvetica) under the resources' Font.
    void add_helvetica();
};

using Drawn = std::expected<cos::Stream, NoAppearance>;

inline std::unexpected<NoAppearance> refuse(std::string reason) { return std::unexpected(NoAppearance{std::move(reason)}); }

bool all_finite(std::span<const double> values);
// Whether the direct value under the key is the boolean true.
bool is_true(const cos::Dictionary& dict, std::string_view key);
bool is_finite(const Rgb& colour);
// The usual refusal for content past the bound.
std::unexpected<NoAppearance> too_much_content();

// The drawings of the comment kinds.
Drawn draw_text_markup(AppearanceRun& run);
Drawn draw_line(AppearanceRun& run);
Drawn draw_square_or_circle(AppearanceRun& run);
Drawn draw_polygon(AppearanceRun& run);
Drawn draw_ink(AppearanceRun& run);
Drawn draw_caret(AppearanceRun& run);
Drawn draw_redact(AppearanceRun& run);
Drawn draw_note(AppearanceRun& run);
Drawn draw_file_attachment(AppearanceRun& run);
Drawn draw_stamp_comment(AppearanceRun& run);
Drawn draw_free_text(AppearanceRun& run);

}  // namespace zantorel::annot::detail
