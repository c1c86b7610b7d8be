// Reloading a document whose file changed on disk.
#pragma once

#include <cstddef>
#include <optional>

#include "zantorel/base/bytes.hpp"
#include "zantorel/gui/app/app.hpp"

namespace zantorel::gui::app {

// Replaces the document of tab `index` with its file's new contents (the bytes given,
// else the file read again), in place: same tab, same document id. The reading and
// opening run on a job; a failure keeps the old contents and is shown.
void reload_changed_document(app::App& app, std::size_t index, std::optional<base::SharedBytes> bytes);

}  // namespace zantorel::gui::app
