// links: zt_xfdf zt_forms zt_annot zt_cos
// Reads arbitrary bytes as a form data file: the records of any data file (FDF, PDF
// form, XFDF) for the spreadsheet merge, then an import into a copy of a small form.
// Whatever the bytes, the merged sheet has its header line.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "form_pdf.hpp"
#include "zantorel/xfdf/import.hpp"
#include "zantorel/xfdf/readers.hpp"

using namespace zantorel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (auto records = xfdf::data_file_records(bytes)) {
        const std::string sheet = xfdf::merge_spreadsheet({*records});
        if (sheet.find('\n') == std::string::npos) {
            std::fprintf(stderr, "a merged sheet without its header line\n");
            std::abort();
        }
    }
    cos::Document doc = fuzzing::form_document();
    (void)xfdf::import_form_data(doc, bytes);
    return 0;
}
