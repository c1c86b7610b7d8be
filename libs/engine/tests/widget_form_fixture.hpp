// A two-page form for telling widgets among a page's annotations: page 1 lists a note,
// the merged field "a", a widget written inside Annots and the first widget of "b";
// page 2 lists the second widget of "b".
#pragma once

#include "engine_fixture.hpp"

namespace zantorel::engine::testing {

inline base::SharedBytes widgets_among_comments_form() {
    return make_pdf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R 6 0 R] /NeedAppearances true >> >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [9 0 R 5 0 R "
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (inline) /Rect [0 0 90 20] >> 7 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [8 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (a) /Rect [10 700 100 720] /P 3 0 R >>",
        "<< /FT /Tx /T (b) /Kids [7 0 R 8 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /Parent 6 0 R /Rect [10 600 100 620] /P 3 0 R >>",
        "<< /Type /Annot /Subtype /Widget /Parent 6 0 R /Rect [10 500 100 520] /P 4 0 R >>",
        "<< /Type /Annot /Subtype /Text /Rect [300 700 320 720] /Contents (a note) /T (Ann) >>",
    });
}

}  // namespace zantorel::engine::testing
