// Reloading a document whose file changed on disk.
#pragma once

#include <cstddef>

#include "zantorel/base/bytes.hpp"
#include "zantorel/gui/app/app.hpp"

namespace zantorel::gui::app {

// Replaces the document of tab `index` with its file's new contents, in place: same
// tab, same document id. A failure keeps the old contents and is shown.
void reload_changed_document(app::App& app, std::size_t index, base::SharedBytes bytes);

}  // namespace zantorel::gui::app
