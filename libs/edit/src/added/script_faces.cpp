#include "zantorel/edit/script_faces.hpp"

namespace zantorel::edit {

namespace {

class BuiltinFaces final : public ScriptFaces {
public:
    bool has_face(ShapingFace face) const override {
        return fonts::first_builtin_shaping_font(face == ShapingFace::Thai).has_value();
    }
    bool has_char(ShapingFace face, char32_t c) const override {
        return face == ShapingFace::Thai ? fonts::second_shaping_face_has_char(c) : fonts::shaping_face_has_char(c);
    }
    std::optional<std::vector<fonts::ShapedCluster>> shape(ShapingFace face, std::string_view text,
                                                           bool right_to_left) const override {
        return face == ShapingFace::Thai ? fonts::shape_thai_run(text) : fonts::shape_arabic_run(text, right_to_left);
    }
    std::expected<fonts::GlyphOutline, fonts::ShapingFaceOutlineError> outline(ShapingFace face,
                                                                              std::uint32_t glyph) const override {
        return fonts::shaping_face_glyph_outline(face, glyph);
    }
    std::optional<std::string> family_name(ShapingFace face) const override {
        return fonts::shaping_face_family_name(face);
    }
};

}  // namespace

const ScriptFaces& builtin_script_faces() {
    static const BuiltinFaces faces;
    return faces;
}

}  // namespace zantorel::edit
