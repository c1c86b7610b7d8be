// documents/: the App's side of the file dialogs: starting one, and taking the answers
// in a frame.
#pragma once

#include <optional>

#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/pickers/picker.hpp"

namespace zantorel::gui::app {

// File dialogs, one at a time, each on a "file-picker" thread. Refused while another is
// open or its answer has not been taken; true when its thread started. With a
// `document`, the answer is applied only while that document is the active one and
// unchanged.
bool show_file_dialog(App& app, pickers::DialogRequest request, std::optional<engine::DocId> document,
                      pickers::PickHandler on_picked);
// The frame's step that takes the finished dialogs and runs their handlers.
void take_picker_results(App& app);
// Asks for documents to open; each chosen file is opened, in the dialog's order.
void show_open_dialog(App& app);

}  // namespace zantorel::gui::app
