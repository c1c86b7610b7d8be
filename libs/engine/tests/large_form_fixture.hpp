// A form of many number fields, large enough that filling one in runs on the edit job:
// fields "n0", "n1", ... of 25 a page, each a text field whose number format refuses
// anything but a number, and a "Total" summing the first three on the first page.
#pragma once

#include <string>
#include <vector>

#include "engine_fixture.hpp"

namespace zantorel::engine::testing {

inline base::SharedBytes large_number_form(std::size_t fields) {
    constexpr std::size_t kPerPage = 25;
    const std::size_t pages = (fields + kPerPage - 1) / kPerPage;
    // Objects: 1 catalog, 2 pages, 3.. the pages, then the fields, then the total.
    const std::size_t first_field = 3 + pages;
    const std::size_t total = first_field + fields;
    auto ref = [](std::size_t n) { return std::to_string(n) + " 0 R "; };
    std::string all;
    for (std::size_t i = 0; i < fields; ++i) all += ref(first_field + i);
    std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" + all + ref(total) +
                                           "] /CO [" + ref(total) + "] /DA (/Helv 10 Tf 0 g) >> >>",
                                       ""};
    std::string kids;
    for (std::size_t p = 0; p < pages; ++p) {
        std::string annots;
        for (std::size_t i = p * kPerPage; i < std::min(fields, (p + 1) * kPerPage); ++i) annots += ref(first_field + i);
        if (p == 0) annots += ref(total);
        bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" + annots + "] >>");
        kids += ref(3 + p);
    }
    bodies[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
    for (std::size_t i = 0; i < fields; ++i) {
        const std::size_t row = i % kPerPage;
        const std::string y0 = std::to_string(760 - 28 * static_cast<int>(row));
        const std::string y1 = std::to_string(774 - 28 * static_cast<int>(row));
        bodies.push_back("<< /FT /Tx /T (n" + std::to_string(i) + ") /Type /Annot /Subtype /Widget /P " +
                         ref(3 + i / kPerPage) + "/Rect [40 " + y0 + " 160 " + y1 + "] /DA (/Helv 10 Tf 0 g) "
                         "/AA << /K << /S /JavaScript /JS (AFNumber_Keystroke\\(2, 0, 0, 0, \"\", true\\);) >> "
                         "/F << /S /JavaScript /JS (AFNumber_Format\\(2, 0, 0, 0, \"\", true\\);) >> >> >>");
    }
    bodies.push_back("<< /FT /Tx /T (Total) /Type /Annot /Subtype /Widget /P 3 0 R /Rect [300 760 420 774] "
                     "/DA (/Helv 10 Tf 0 g) /AA << /C << /S /JavaScript /JS "
                     "(AFSimple_Calculate\\(\"SUM\", [\"n0\", \"n1\", \"n2\"]\\);) >> >> >>");
    return make_pdf(bodies);
}

}  // namespace zantorel::engine::testing
