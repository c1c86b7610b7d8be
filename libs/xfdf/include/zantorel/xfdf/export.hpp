// Writing a document's field values, and on request its comments, as a form data
// file: FDF, XFDF, flat XML, CSV or tab-separated text. The writers only read the
// document and never fail: what is missing or of the wrong kind is left out.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/forms/model.hpp"
#include "zantorel/xfdf/formats.hpp"

namespace zantorel::xfdf {

inline constexpr std::string_view kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
inline constexpr std::string_view kXfdfRoot = "<xfdf xmlns=\"http://ns.adobe.com/xfdf/\" xml:space=\"preserve\">\n";
inline constexpr std::string_view kFlatRoot = "<fields xmlns:xfdf=\"http://ns.adobe.com/xfdf-transition/\">\n";
inline constexpr std::string_view kFdfHeader = "%FDF-1.2\n%\xE2\xE3\xCF\xD3\n";

struct ExportSwitches {
    bool comments = false;
    bool fields = true;
};

base::ByteVec export_fdf(const cos::Document& doc, ExportSwitches switches, std::string_view file_name);
std::string export_xfdf(const cos::Document& doc, ExportSwitches switches, std::string_view file_name);
// Flat XML for Xml and Xdp, CSV for Csv, tab-separated text for the others.
std::string export_fields_xml(const cos::Document& doc, FormDataFormat format);

// The field values of a data export by format: the three flat ones, FDF and XFDF.
base::ByteVec export_form_data(const cos::Document& doc, FormDataFormat format, ExportSwitches switches,
                               std::string_view file_name);

// (name, value text) of the flat formats: push buttons and signatures left out, a
// button without a value "Off", several values joined by ", ".
std::vector<std::pair<std::string, std::string>> flat_field_pairs(const std::vector<forms::FormField>& fields);

// The comments of the document as the elements inside "<annots>".
void write_xfdf_annotations(const cos::Document& doc, std::string& out);

// Whether a field takes part in form data (push buttons and signatures never do).
bool exchanges_data(forms::FieldKind kind);

}  // namespace zantorel::xfdf
