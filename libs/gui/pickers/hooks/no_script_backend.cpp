// Builds without test hooks have no scripted file dialog.
#include "zantorel/gui/pickers/backend.hpp"

namespace zantorel::gui::pickers {

std::shared_ptr<FileDialogBackend> make_script_backend(std::filesystem::path) { return nullptr; }

bool scripted_backend_built() { return false; }

}  // namespace zantorel::gui::pickers
