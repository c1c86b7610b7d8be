// Shaping faces for tests: none at all, as in a build without the Thai and Arabic
// fonts.
#pragma once

#include "zantorel/edit/script_faces.hpp"

namespace zantorel::edit::testing {

class NoFaces final : public ScriptFaces {
public:
    bool has_face(ShapingFace) const override { return false; }
    bool has_char(ShapingFace, char32_t) const override { return false; }
    std::optional<std::vector<fonts::ShapedCluster>> shape(ShapingFace, std::string_view, bool) const override {
        return std::nullopt;
    }
    std::expected<fonts::GlyphOutline, fonts::ShapingFaceOutlineError> outline(ShapingFace, std::uint32_t) const override {
        return std::unexpected(fonts::ShapingFaceOutlineError::FaceAbsent);
    }
    std::optional<std::string> family_name(ShapingFace) const override { return std::nullopt; }
};

inline bool build_has_faces() {
    return builtin_script_faces().has_face(ShapingFace::Thai) && builtin_script_faces().has_face(ShapingFace::Arabic);
}

}  // namespace zantorel::edit::testing
