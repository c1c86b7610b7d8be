// New documents made from pictures: the pictures chosen for the "Create PDF from images"
// dialog, the dialog's choices, and the build, which runs on a worker thread and opens
// its result as a new tab in a later frame.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zantorel/engine/engine.hpp"
#include "zantorel/gui/open/file_names.hpp"
#include "zantorel/gui/app/documents/creating_state.hpp"

namespace zantorel::gui {
class Context;
}

namespace zantorel::gui::app {

class App;
using open::NamedFile;

// The dialog's body: the heading, the count, the three modes with the custom field, and
// "Create" and "Cancel". Reads the state only.
CreateImagesAnswer create_images_dialog(Context& ctx, const CreateImagesState& state);

// The resolution handed to the engine: none for the pictures' own.
std::optional<double> images_resolution(ImageDpiMode mode, double dpi);

// Loads a new picture list and opens the dialog, choices reset; an empty list does nothing.
void load_images_dialog(App& app, std::vector<NamedFile> images);
// The start-up path: reads every file whole; at the first that can't be read, the message
// "Couldn't read {path}: {e}" and nothing changes.
std::optional<std::string> open_images_dialog(App& app, const std::vector<std::string>& paths);
// "create.images": the "Choose images" dialog, whose answer loads the dialog.
void choose_images_for_pdf(App& app);
// Applies what the dialog's view answered: the choices, then Create or Cancel.
void apply_images_answer(App& app, const CreateImagesAnswer& answer);
// Drops the pending pictures when the dialog was closed some other way.
void forget_closed_images_dialog(App& app);

// The name of the new document: one picture's name before its last "." and ".pdf";
// "Images.pdf" for several.
std::string images_document_name(const std::vector<NamedFile>& images);
// Builds one page per picture on a worker thread; the frame opens the result.
void create_pdf_from_images(App& app, std::vector<NamedFile> images, std::optional<double> dpi);

// One document made of several inputs: how many were converted (a PDF counts), the
// names of those that could not be, and the bytes (none when nothing could be used).
struct CombinedBuild {
    std::uint64_t converted = 0;
    std::vector<std::string> left_out;
    std::optional<base::SharedBytes> bytes;
};
// Converts each input and appends all its pages; a PDF that can't be opened as a source
// stops the build with its error. With a job's control it counts the inputs as its
// progress and stops when cancelled.
std::expected<CombinedBuild, engine::EngineError> build_combined_pdf(const engine::Engine& engine,
                                                                     const std::vector<NamedFile>& inputs,
                                                                     engine::JobControl* control = nullptr);
// "create.multiple": on a job, converts and combines the inputs and opens "Combined.pdf";
// the frame then shows it in the page organiser with "Created a PDF from {n} files"
// (naming what was left out), or says why nothing was made.
void create_one_pdf(App& app, const std::vector<NamedFile>& inputs);

// The frame's step: opens every document the workers finished, or shows
// "Couldn't create a PDF: {e}".
void take_created_documents(App& app);
// True while a worker is still making a document.
bool creating_documents(const App& app);

// The "Create PDF from images" dialog's window, centred; closing it by its title bar cancels.
void draw_images_dialog(App& app, Context& ctx);

}  // namespace zantorel::gui::app
