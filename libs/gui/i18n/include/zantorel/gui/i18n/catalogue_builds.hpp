// Catalogues built off the interface thread. A catalogue is parsed on its first use, which
// for a large or right-to-left one (each entry put into display order) is longer than a
// frame: a language chosen while the window is drawn in another is put in force once its
// catalogue has been built here, on a kept thread.
#pragma once

#include <functional>
#include <future>

namespace zantorel::gui::i18n {

class Language;

// Builds the catalogue of `language` on a kept thread, once per process: the first call
// starts the build and later calls return the same one. `built`, of the call that starts
// it, is called on that thread once the catalogue is built. Without a thread to be had the
// catalogue is built on the caller's.
std::shared_future<void> build_catalogue_off_thread(const Language& language, std::function<void()> built = {});
// Whether a build started by `build_catalogue_off_thread` has ended.
bool catalogue_built_off_thread(const Language& language);

}  // namespace zantorel::gui::i18n
