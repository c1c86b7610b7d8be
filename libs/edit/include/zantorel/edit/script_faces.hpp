// The two faces that shape Thai and Arabic added text. The program's own are the
// fonts library's shaping faces of the built-in font set; an operation can be given
// another set (a build without them is one without any face).
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/fonts/outlines.hpp"
#include "zantorel/fonts/shaping.hpp"

namespace zantorel::edit {

using fonts::ShapingFace;

class ScriptFaces {
public:
    virtual ~ScriptFaces() = default;
    virtual bool has_face(ShapingFace face) const = 0;
    // Whether the face has a glyph for the character (false without the face).
    virtual bool has_char(ShapingFace face, char32_t c) const = 0;
    // The text shaped with the face (Thai always left to right); none when the face
    // is absent or cannot show a character.
    virtual std::optional<std::vector<fonts::ShapedCluster>> shape(ShapingFace face, std::string_view text,
                                                                   bool right_to_left) const = 0;
    virtual std::expected<fonts::GlyphOutline, fonts::ShapingFaceOutlineError> outline(ShapingFace face,
                                                                                      std::uint32_t glyph) const = 0;
    // The family name the face reports; none without the face.
    virtual std::optional<std::string> family_name(ShapingFace face) const = 0;
};

// The built-in shaping faces of this build.
const ScriptFaces& builtin_script_faces();

}  // namespace zantorel::edit
