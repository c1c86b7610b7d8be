#include <gtest/gtest.h>

#include "zantorel/gui/pickers/requests.hpp"

namespace zantorel::gui::pickers {
namespace {

using Exts = std::vector<std::string>;
const Exts images{"png", "jpg", "jpeg", "tif", "tiff", "gif", "bmp", "jp2", "j2k", "jpx"};
Exts with(Exts a, const Exts& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(Requests, EveryRequestSiteAsksForItsKindTitleFiltersAndName) {
    struct Case {
        const char* site;
        DialogRequest request;
        DialogKind kind;
        std::optional<std::string> title;
        std::vector<FileFilter> filters;
        std::optional<std::string> file_name;
    };
    const FileFilter pdf{"PDF", {"pdf"}};
    const FileFilter image_filter{"Images", images};
    const Case cases[] = {
        {"open documents", open_documents_request(), DialogKind::OpenFiles, std::nullopt,
         {pdf, {"Images and text (converted to PDF)", with(images, {"txt", "text"})}}, std::nullopt},
        {"place image", place_image_request(), DialogKind::OpenFile, "Choose an image", {image_filter}, std::nullopt},
        {"button icon", button_icon_request(), DialogKind::OpenFile, "Select Icon", {image_filter}, std::nullopt},
        {"replace image", replace_image_request(), DialogKind::OpenFile, "Replace image", {image_filter}, std::nullopt},
        {"files to folder", files_folder_request("Export certificate"), DialogKind::PickFolder, "Export certificate", {},
         std::nullopt},
        {"extract", extracted_pages_folder_request(), DialogKind::PickFolder, "Choose a folder for the extracted pages",
         {}, std::nullopt},
        {"batch input", batch_input_files_request("Flatten"), DialogKind::OpenFiles, "Files for Flatten", {pdf},
         std::nullopt},
        {"batch results", batch_results_folder_request(), DialogKind::PickFolder, "Choose a folder for the results", {},
         std::nullopt},
        {"images", images_for_document_request(), DialogKind::OpenFiles, "Choose images", {image_filter}, std::nullopt},
        {"merge", merge_data_files_request(), DialogKind::OpenFiles, "Select data files to merge",
         {{"Form data and PDF forms", {"fdf", "xfdf", "pdf"}}}, std::nullopt},
        {"spreadsheet", save_spreadsheet_request(), DialogKind::SaveFile, "Save the spreadsheet", {{"CSV", {"csv"}}},
         "report.csv"},
        {"attach", attach_file_request(), DialogKind::OpenFile, "Attach a file", {}, std::nullopt},
        {"optimized", optimized_copy_request("Report.pdf", CopyKind::Optimized), DialogKind::SaveFile, std::nullopt,
         {pdf}, "Report (optimized).pdf"},
        {"reduced", optimized_copy_request("Report.pdf", CopyKind::Reduced), DialogKind::SaveFile, std::nullopt, {pdf},
         "Report (reduced).pdf"},
        {"stamp", stamp_file_request(), DialogKind::OpenFile, "Select a file for the stamp",
         {{"PDF or image", with({"pdf"}, images)}}, std::nullopt},
        {"searchable", searchable_files_folder_request(), DialogKind::PickFolder,
         "Choose a folder for the searchable files", {}, std::nullopt},
        {"signed", signed_copy_request("Contract.PDF"), DialogKind::SaveFile, std::nullopt, {pdf},
         "Contract_signed.pdf"},
        {"signature image", signature_image_request(), DialogKind::OpenFile, std::nullopt,
         {{"Image", {"png", "jpg", "jpeg"}}}, std::nullopt},
        {"pin", pin_folder_request(), DialogKind::PickFolder, "Pin a folder to Home", {}, std::nullopt},
        {"export", export_folder_request(), DialogKind::PickFolder, "Choose a folder for the exported files", {},
         std::nullopt},
        {"office export", office_export_request("Slides.PDF.pdf", "pptx"), DialogKind::SaveFile, "Export",
         {{"PPTX", {"pptx"}}}, "Slides.pptx"},
        {"digital ID", digital_id_file_request(), DialogKind::OpenFile, std::nullopt, {{"Digital ID", {"p12", "pfx"}}},
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.site);
        EXPECT_EQ(c.request.kind, c.kind);
        EXPECT_EQ(c.request.description.title, c.title);
        EXPECT_EQ(c.request.description.filters, c.filters);
        EXPECT_EQ(c.request.description.file_name, c.file_name);
        EXPECT_FALSE(c.request.description.start_folder) << "no request site sets a start folder";
    }
}

TEST(Requests, ProposedNamesFromDocumentNames) {
    struct Case {
        std::string name, optimized, signed_name;
    };
    const Case cases[] = {
        {"Report.pdf", "Report (optimized).pdf", "Report_signed.pdf"},
        {"Contract.PDF", "Contract (optimized).pdf", "Contract_signed.pdf"},
        {"scan.pdf.pdf", "scan.pdf (optimized).pdf", "scan_signed.pdf"},
        {"x.PDF.pdf", "x.PDF (optimized).pdf", "x_signed.pdf"},      // ".pdf" endings first, then ".PDF"
        {"x.pdf.PDF", "x.pdf (optimized).pdf", "x.pdf_signed.pdf"},  // ... so this ".pdf" stays
        {"notes", "notes (optimized).pdf", "notes_signed.pdf"},
        {"-rf.pdf", "-rf (optimized).pdf", "-rf_signed.pdf"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(optimized_copy_name(c.name, CopyKind::Optimized), c.optimized) << c.name;
        EXPECT_EQ(signed_copy_name(c.name), c.signed_name) << c.name;
    }
    // A proposed name never names a folder of its own.
    EXPECT_EQ(signed_copy_name("../outside/scan.pdf"), "scan_signed.pdf");
}

TEST(Requests, PurposeDialogs) {
    const Exts all = with({"pdf"}, with(images, {"txt", "text"}));
    const FileFilter pdf{"PDF", {"pdf"}};
    const FileFilter mixed{"PDF, images and text", all};
    struct Case {
        std::uint64_t purpose;
        std::vector<FileFilter> filters;
    };
    const Case cases[] = {
        {0, {{"TrueType / OpenType font", {"ttf", "otf"}}}},
        {1, {mixed, pdf}},
        {2, {mixed, pdf}},
        {3, {pdf}},
        {4, {pdf}},
        {5, {mixed, pdf}},
        {6, {mixed, pdf}},
        {7, {{"Text", {"txt"}}}},
        {8, {pdf}},
        {~std::uint64_t{0}, {pdf}},
    };
    for (const Case& c : cases) {
        const DialogDescription d = open_dialog_for(c.purpose);
        EXPECT_EQ(d.filters, c.filters) << c.purpose;
        EXPECT_FALSE(d.title || d.file_name || d.start_folder) << c.purpose;
    }
    EXPECT_EQ(purpose_request(PickPurpose::ReplacementPdf).kind, DialogKind::OpenFile);
    EXPECT_EQ(purpose_request(PickPurpose::Font).kind, DialogKind::OpenFile);
    EXPECT_EQ(purpose_request(PickPurpose::WordList).kind, DialogKind::OpenFile);
    EXPECT_EQ(purpose_request(PickPurpose::InsertFiles).kind, DialogKind::OpenFiles);
    EXPECT_EQ(purpose_request(PickPurpose::RecognizeFiles).kind, DialogKind::OpenFiles);
}

}  // namespace
}  // namespace zantorel::gui::pickers
