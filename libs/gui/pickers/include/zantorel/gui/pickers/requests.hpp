// What a file dialog is asked to show: the request records, and one builder for each
// place of the interface that asks the user for files, a folder or a save path.
//
// Builders translate titles and filter names for the calling thread's language; the
// filter name "PDF" stays as it is in every language.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zantorel::gui::pickers {

enum class DialogKind : std::uint8_t {
    OpenFile = 0,    // one existing file
    OpenFiles = 1,   // one or more existing files, in the dialog's order
    PickFolder = 2,  // one folder
    SaveFile = 3,    // the one path to write
};
std::string_view dialog_kind_name(DialogKind kind);

struct FileFilter {
    std::string name;                     // as shown
    std::vector<std::string> extensions;  // without the dot, lower case, in order
    friend bool operator==(const FileFilter&, const FileFilter&) = default;
};

// Every field starts empty; a request site sets only what it needs. Without
// `start_folder` the dialog opens where the system puts it.
struct DialogDescription {
    std::vector<FileFilter> filters;  // the first is selected when the dialog opens
    std::optional<std::filesystem::path> start_folder;
    std::optional<std::string> file_name;  // proposed in a save dialog
    std::optional<std::string> title;      // none: the system's own title
    friend bool operator==(const DialogDescription&, const DialogDescription&) = default;
};

struct DialogRequest {
    DialogKind kind = DialogKind::OpenFile;
    DialogDescription description;
    friend bool operator==(const DialogRequest&, const DialogRequest&) = default;
};

// The purposes of the purpose-driven open dialogs, in this order.
enum class PickPurpose : std::uint64_t {
    Font = 0,
    CombineInputs = 1,
    InsertFiles = 2,
    ReplacementPdf = 3,
    RecognizeFiles = 4,
    CreateOne = 5,
    CreateSeparate = 6,
    WordList = 7,
};

// The filters of a purpose's open dialog; any value above 7 gets "PDF".
DialogDescription open_dialog_for(std::uint64_t purpose);
// The dialog kind a purpose asks with: one file for a font, a replacement PDF and a
// word list, several files otherwise.
DialogKind dialog_kind_for(PickPurpose purpose);

// Opening documents: "PDF", then images and text that are converted.
DialogRequest open_documents_request();
// A purpose's open dialog (open_dialog_for, dialog_kind_for).
DialogRequest purpose_request(PickPurpose purpose);
// Content editing: the image to place, a button's icon, the replacement of an image.
DialogRequest place_image_request();
DialogRequest button_icon_request();
DialogRequest replace_image_request();
// Saving named files into a folder: the caller's title, stored as passed.
DialogRequest files_folder_request(std::string title);
DialogRequest extracted_pages_folder_request();
// Batch actions: the input files ("Files for {name}") and the results folder.
DialogRequest batch_input_files_request(std::string_view action_name);
DialogRequest batch_results_folder_request();
DialogRequest images_for_document_request();
DialogRequest merge_data_files_request();
// The save dialog of the merged form data: "report.csv" with the CSV filter.
DialogRequest save_spreadsheet_request();
// The measurement export: "measurements.csv" proposed, one "CSV" filter.
DialogRequest save_measurements_request();
DialogRequest attach_file_request();
// An optimised or reduced copy: "NAME (optimized).pdf" or "NAME (reduced).pdf",
// NAME being the document's file name without its extension.
enum class CopyKind : std::uint8_t { Optimized, Reduced };
DialogRequest optimized_copy_request(std::string_view document_name, CopyKind kind);
DialogRequest stamp_file_request();
// The artwork of a watermark or background: one PDF or image.
DialogRequest mark_artwork_request();
DialogRequest searchable_files_folder_request();
// Signing under a new name: the name without trailing ".pdf" endings, then without
// trailing ".PDF" endings, and "_signed.pdf".
DialogRequest signed_copy_request(std::string_view document_name);
DialogRequest signature_image_request();
// The signature creator's photo of a signature on paper: "Photo", png, jpg, jpeg.
DialogRequest signature_photo_request();
DialogRequest pin_folder_request();
DialogRequest export_folder_request();
// Saving an office export: "Export", the extension's filter under its upper-case name,
// and the document's name without its ".pdf" endings followed by the extension.
DialogRequest office_export_request(std::string_view document_name, std::string_view extension);
// The digital ID file of the signing dialog: one "Digital ID" (p12, pfx).
DialogRequest digital_id_file_request();

// The proposed names on their own.
std::string optimized_copy_name(std::string_view document_name, CopyKind kind);
std::string signed_copy_name(std::string_view document_name);

}  // namespace zantorel::gui::pickers
