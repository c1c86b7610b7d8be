// The settings record: everything the program remembers between runs, gathered from
// the App and its engine into one JSON text, and read back into a freshly built App.
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "zantorel/gui/settings/records.hpp"

namespace zantorel::gui::app {

class App;

// The parts of the program some keys are read through (tests/settings_record_test.cpp
// gives its own). One that is missing makes its keys be kept as stored and written back
// unchanged, so that a save never erases what this build could not read.
struct SettingsReaders {
    // Decodes a signature picture (the engine's picture loader); absent: pictures are kept
    // as stored, which tests/settings_record_test.cpp checks.
    settings::SignatureImageLoader load_signature_image;
    // Validates a Fill & Sign date format and gives the format to store (none for the
    // default); absent: "date_format" is kept as stored.
    std::function<std::expected<std::optional<std::string>, std::string>(std::string_view)> check_date_format;
    // The dock's workspace: reads "docking" and answers whether it was accepted and
    // whether it holds the Tools panel; absent: "docking" and the two keys it governs
    // are kept as stored.
    std::function<std::optional<bool>(App&, const settings::Json&)> read_workspace;
    // Whether a file's metadata can be read; a recent document whose file can't is dropped.
    std::function<bool(const std::string& path)> file_exists;

    // The readers this build has.
    static SettingsReaders available();
};

// The record's JSON text: 41 keys, written compactly with keys in byte order.
std::string settings_to_json(const App& app);
// Reads a stored text into a freshly built App. A text that is not JSON changes
// nothing; every key is read by itself and keeps its default when it does not read.
void apply_settings_json(App& app, std::string_view text, const SettingsReaders& readers = SettingsReaders::available());

}  // namespace zantorel::gui::app
