// A text or choice field's new normal appearances, built apart from storing them, so
// that a recalculation can build those of many fields at once.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/forms/appearance.hpp"
#include "zantorel/forms/model.hpp"
#include "zantorel/forms/values.hpp"

namespace zantorel::forms::detail {

// One face per widget of the field showing the values, or `display` as it stands
// (a custom format script's text). Only reads the document.
std::vector<TextAppearance> build_field_faces(const cos::Document& document, const FormField& field,
                                              const std::vector<std::string>& values,
                                              const std::optional<std::string>& display);

// While one lives on a thread, the faces stored there in one document that look
// alike (the same text in boxes of the same size and look, as a form's sums or a value
// and its total often show) share one stream, so that one change of values writes
// each look once and the same changes always write the same objects. Scopes nest: the
// outermost one holds the faces.
class FaceSharing {
public:
    FaceSharing();
    ~FaceSharing();
    FaceSharing(const FaceSharing&) = delete;
    FaceSharing& operator=(const FaceSharing&) = delete;

    // The stream stored with this text in the document during the scope, while the
    // document still holds it.
    std::optional<cos::ObjectId> find(const cos::Document& document, const std::string& text) const;
    void keep(const cos::Document& document, cos::ObjectId id, std::string text);

private:
    struct Stored {
        const cos::Document* document = nullptr;
        cos::ObjectId id;
        cos::ObjectRef object;  // what the document held under the id
    };
    FaceSharing* outer_;
    std::unordered_map<std::string, Stored> faces_;
};

// Each face stored as a new stream (or one stored alike, in a FaceSharing scope) and made its widget's normal appearance, in widget
// order; NeedAppearances set when a face could not draw a character.
FormResult<void> store_field_faces(cos::Document& document, const FormField& field, std::vector<TextAppearance> faces);

}  // namespace zantorel::forms::detail
