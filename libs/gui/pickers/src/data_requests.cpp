#include "zantorel/gui/pickers/data_requests.hpp"

#include "zantorel/engine/export.hpp"
#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui::pickers {

namespace {

using i18n::tr;

// The format names are shown as written, "Text" in the interface's language.
std::vector<FileFilter> export_filters(DataExportKind kind) {
    const FileFilter xfdf{"XFDF", {"xfdf"}}, fdf{"FDF", {"fdf"}}, xml{"XML", {"xml"}}, xdp{"XDP", {"xdp"}},
        csv{"CSV", {"csv"}}, text{std::string(tr("Text")), {"txt"}};
    switch (kind) {
        case DataExportKind::Comments: return {xfdf, fdf};
        case DataExportKind::XfaFields: return {xml, xdp, xfdf, fdf, csv, text};
        case DataExportKind::Fields: break;
    }
    return {xfdf, fdf, xml, csv, text};
}

}  // namespace

std::string document_file_stem(std::string_view document_name) { return engine::export_stem(document_name); }

DialogRequest data_export_request(std::string_view document_name, DataExportKind kind) {
    DialogRequest r;
    r.kind = DialogKind::SaveFile;
    r.description.title = std::string(tr(kind == DataExportKind::Comments ? "Export comments" : "Export form data"));
    r.description.filters = export_filters(kind);
    r.description.file_name = document_file_stem(document_name) + (kind == DataExportKind::XfaFields ? ".xml" : ".xfdf");
    return r;
}

DialogRequest data_import_request() {
    DialogRequest r;
    r.kind = DialogKind::OpenFile;
    r.description.title = std::string(tr("Import data"));
    r.description.filters = {{std::string(tr("Comment and form data")), {"xfdf", "fdf", "xml", "xdp", "csv", "txt"}}};
    return r;
}

}  // namespace zantorel::gui::pickers
