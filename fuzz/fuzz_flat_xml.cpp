// links: zt_xfdf zt_forms zt_annot zt_cos
// Reads arbitrary bytes as flat XML form data (and, for what the first bytes tell,
// CSV or tab-separated text): the tree, its field records, then an import into a copy
// of a small form.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "form_pdf.hpp"
#include "zantorel/xfdf/import.hpp"
#include "zantorel/xfdf/xml_tree.hpp"

using namespace zantorel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (auto tree = xfdf::read_form_data_xml(bytes)) (void)xfdf::flat_xml_records(*tree);
    (void)xfdf::tab_separated_records(bytes);
    cos::Document doc = fuzzing::form_document();
    (void)xfdf::import_text_form_data(doc, bytes);
    return 0;
}
