#include "zantorel/gui/pickers/requests.hpp"

#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/pickers/data_requests.hpp"

namespace zantorel::gui::pickers {

namespace {

using i18n::tr;

const std::vector<std::string>& image_extensions() {
    static const std::vector<std::string> list{"png", "jpg", "jpeg", "tif", "tiff", "gif", "bmp", "jp2", "j2k", "jpx"};
    return list;
}

std::vector<std::string> image_and_text_extensions() {
    auto list = image_extensions();
    list.insert(list.end(), {"txt", "text"});
    return list;
}

FileFilter pdf_filter() { return {"PDF", {"pdf"}}; }
FileFilter images_filter() { return {std::string(tr("Images")), image_extensions()}; }

DialogRequest request(DialogKind kind, std::optional<std::string> title, std::vector<FileFilter> filters = {},
                      std::optional<std::string> file_name = std::nullopt) {
    DialogRequest r;
    r.kind = kind;
    r.description.title = std::move(title);
    r.description.filters = std::move(filters);
    r.description.file_name = std::move(file_name);
    return r;
}

std::optional<std::string> translated(std::string_view english) { return std::string(tr(english)); }

}  // namespace

std::string_view dialog_kind_name(DialogKind kind) {
    switch (kind) {
        case DialogKind::OpenFile: return "OpenFile";
        case DialogKind::OpenFiles: return "OpenFiles";
        case DialogKind::PickFolder: return "PickFolder";
        case DialogKind::SaveFile: return "SaveFile";
    }
    return "OpenFile";
}

DialogDescription open_dialog_for(std::uint64_t purpose) {
    DialogDescription d;
    switch (purpose) {
        case static_cast<std::uint64_t>(PickPurpose::Font):
            d.filters.push_back({"TrueType / OpenType font", {"ttf", "otf"}});
            break;
        case static_cast<std::uint64_t>(PickPurpose::CombineInputs):
        case static_cast<std::uint64_t>(PickPurpose::InsertFiles):
        case static_cast<std::uint64_t>(PickPurpose::CreateOne):
        case static_cast<std::uint64_t>(PickPurpose::CreateSeparate): {
            std::vector<std::string> all{"pdf"};
            for (std::string& e : image_and_text_extensions()) all.push_back(std::move(e));
            d.filters.push_back({std::string(tr("PDF, images and text")), std::move(all)});
            d.filters.push_back(pdf_filter());
            break;
        }
        case static_cast<std::uint64_t>(PickPurpose::WordList):
            d.filters.push_back({std::string(tr("Text")), {"txt"}});
            break;
        default:  // ReplacementPdf, RecognizeFiles and values above 7
            d.filters.push_back(pdf_filter());
            break;
    }
    return d;
}

DialogKind dialog_kind_for(PickPurpose purpose) {
    switch (purpose) {
        case PickPurpose::Font:
        case PickPurpose::ReplacementPdf:
        case PickPurpose::WordList: return DialogKind::OpenFile;
        default: return DialogKind::OpenFiles;
    }
}

DialogRequest open_documents_request() {
    return request(DialogKind::OpenFiles, std::nullopt,
                   {pdf_filter(), {std::string(tr("Images and text (converted to PDF)")), image_and_text_extensions()}});
}

DialogRequest purpose_request(PickPurpose purpose) {
    return {dialog_kind_for(purpose), open_dialog_for(static_cast<std::uint64_t>(purpose))};
}

DialogRequest place_image_request() {
    return request(DialogKind::OpenFile, translated("Choose an image"), {images_filter()});
}
DialogRequest button_icon_request() {
    return request(DialogKind::OpenFile, translated("Select Icon"), {images_filter()});
}
DialogRequest replace_image_request() {
    return request(DialogKind::OpenFile, translated("Replace image"), {images_filter()});
}
DialogRequest files_folder_request(std::string title) { return request(DialogKind::PickFolder, std::move(title)); }
DialogRequest extracted_pages_folder_request() {
    return request(DialogKind::PickFolder, translated("Choose a folder for the extracted pages"));
}
DialogRequest batch_input_files_request(std::string_view action_name) {
    return request(DialogKind::OpenFiles, i18n::fill_placeholders(tr("Files for {name}"), {{"name", action_name}}),
                   {pdf_filter()});
}
DialogRequest batch_results_folder_request() {
    return request(DialogKind::PickFolder, translated("Choose a folder for the results"));
}
DialogRequest images_for_document_request() {
    return request(DialogKind::OpenFiles, translated("Choose images"), {images_filter()});
}
DialogRequest merge_data_files_request() {
    return request(DialogKind::OpenFiles, translated("Select data files to merge"),
                   {{std::string(tr("Form data and PDF forms")), {"fdf", "xfdf", "pdf"}}});
}
// "CSV" names a format and is shown as it stands in every language.
DialogRequest save_spreadsheet_request() {
    return request(DialogKind::SaveFile, translated("Save the spreadsheet"), {{"CSV", {"csv"}}}, "report.csv");
}
DialogRequest save_measurements_request() {
    return request(DialogKind::SaveFile, std::nullopt, {{"CSV", {"csv"}}}, "measurements.csv");
}
DialogRequest attach_file_request() { return request(DialogKind::OpenFile, translated("Attach a file")); }

std::string optimized_copy_name(std::string_view document_name, CopyKind kind) {
    const std::string stem = std::filesystem::path(std::string(document_name)).stem().string();
    return stem + " (" + (kind == CopyKind::Optimized ? "optimized" : "reduced") + ").pdf";
}
DialogRequest optimized_copy_request(std::string_view document_name, CopyKind kind) {
    return request(DialogKind::SaveFile, std::nullopt, {pdf_filter()}, optimized_copy_name(document_name, kind));
}

FileFilter pdf_or_image_filter() {
    std::vector<std::string> extensions{"pdf"};
    extensions.insert(extensions.end(), image_extensions().begin(), image_extensions().end());
    return {std::string(tr("PDF or image")), std::move(extensions)};
}

DialogRequest stamp_file_request() {
    return request(DialogKind::OpenFile, translated("Select a file for the stamp"), {pdf_or_image_filter()});
}
DialogRequest mark_artwork_request() { return request(DialogKind::OpenFile, std::nullopt, {pdf_or_image_filter()}); }
DialogRequest searchable_files_folder_request() {
    return request(DialogKind::PickFolder, translated("Choose a folder for the searchable files"));
}

std::string signed_copy_name(std::string_view document_name) { return document_file_stem(document_name) + "_signed.pdf"; }
DialogRequest signed_copy_request(std::string_view document_name) {
    return request(DialogKind::SaveFile, std::nullopt, {pdf_filter()}, signed_copy_name(document_name));
}

DialogRequest signature_image_request() {
    return request(DialogKind::OpenFile, std::nullopt, {{std::string(tr("Image")), {"png", "jpg", "jpeg"}}});
}
DialogRequest signature_photo_request() {
    return request(DialogKind::OpenFile, std::nullopt, {{std::string(tr("Photo")), {"png", "jpg", "jpeg"}}});
}
DialogRequest pin_folder_request() { return request(DialogKind::PickFolder, translated("Pin a folder to Home")); }
DialogRequest export_folder_request() {
    return request(DialogKind::PickFolder, translated("Choose a folder for the exported files"));
}

DialogRequest office_export_request(std::string_view document_name, std::string_view extension) {
    std::string upper(extension);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return request(DialogKind::SaveFile, translated("Export"), {{std::move(upper), {std::string(extension)}}},
                   document_file_stem(document_name) + "." + std::string(extension));
}

DialogRequest digital_id_file_request() {
    return request(DialogKind::OpenFile, std::nullopt, {{std::string(tr("Digital ID")), {"p12", "pfx"}}});
}

}  // namespace zantorel::gui::pickers
