// The App's file watcher: the thread "zantorel-watch" of libs/gui/watch behind the
// interface the frame drives, its confirmed changes posted to the frame's queue.
#pragma once

#include <optional>
#include <string>

#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/watch/watch.hpp"

namespace zantorel::app {

// The watcher's known stamp for a file the App knows as `state`: the file's stamp while
// it still matches that state, else a stamp that matches nothing, so that the change the
// App has not seen yet is confirmed and reported.
std::optional<gui::watch::FileStamp> known_stamp(const std::string& path,
                                                 const std::optional<gui::app::FileState>& state);

gui::app::FileWatcherStart file_watcher_start();

}  // namespace zantorel::app
