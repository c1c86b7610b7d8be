#include <gtest/gtest.h>

#include "zantorel/gui/pickers/data_requests.hpp"

namespace zantorel::gui::pickers {
namespace {

using Filters = std::vector<FileFilter>;

TEST(DataRequests, ExportDialogsOfferTheFormatsOfWhatTheyHold) {
    const FileFilter xfdf{"XFDF", {"xfdf"}}, fdf{"FDF", {"fdf"}}, xml{"XML", {"xml"}}, xdp{"XDP", {"xdp"}},
        csv{"CSV", {"csv"}}, text{"Text", {"txt"}};
    struct Case {
        std::string name;
        DataExportKind kind;
        std::string title, proposed;
        Filters filters;
    };
    const Case cases[] = {
        {"Invoice.PDF", DataExportKind::Fields, "Export form data", "Invoice.xfdf", {xfdf, fdf, xml, csv, text}},
        {"form.pdf.pdf", DataExportKind::Fields, "Export form data", "form.xfdf", {xfdf, fdf, xml, csv, text}},
        {"notes.Pdf", DataExportKind::Fields, "Export form data", "notes.Pdf.xfdf", {xfdf, fdf, xml, csv, text}},
        {"a.pdf.PDF", DataExportKind::Fields, "Export form data", "a.pdf.xfdf", {xfdf, fdf, xml, csv, text}},
        {"tax.pdf", DataExportKind::XfaFields, "Export form data", "tax.xml", {xml, xdp, xfdf, fdf, csv, text}},
        // Comments go out as XFDF or FDF only, whatever form the document has.
        {"tax.pdf", DataExportKind::Comments, "Export comments", "tax.xfdf", {xfdf, fdf}},
    };
    for (const Case& c : cases) {
        const DialogRequest r = data_export_request(c.name, c.kind);
        EXPECT_EQ(r.kind, DialogKind::SaveFile) << c.name;
        EXPECT_EQ(r.description.title, c.title) << c.name;
        EXPECT_EQ(r.description.file_name, c.proposed) << c.name;
        EXPECT_EQ(r.description.filters, c.filters) << c.name;
    }
}

TEST(DataRequests, TheImportDialogTakesOneFileOfAnyDataFormat) {
    const DialogRequest r = data_import_request();
    EXPECT_EQ(r.kind, DialogKind::OpenFile);
    EXPECT_EQ(r.description.title, "Import data");
    EXPECT_EQ(r.description.filters,
              (Filters{{"Comment and form data", {"xfdf", "fdf", "xml", "xdp", "csv", "txt"}}}));
    EXPECT_FALSE(r.description.file_name);
}

}  // namespace
}  // namespace zantorel::gui::pickers
