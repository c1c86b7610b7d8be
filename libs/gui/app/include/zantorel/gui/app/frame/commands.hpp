// The commands as the interface carries them out: one row per command of the catalogue
// (Part of the engine: id, label, shortcut, icon, condition), keyed by the catalogue's
// id, holding whether the command may run now and what it does. Menus, the palette, the
// shortcuts and the control channel all run commands through `App::run_command`, which
// runs the row. The rows live in src/frame/commands/, one file per group of commands (file,
// view, edit, pages, comments, forms, protect, sign, convert, help, measure): a new
// command's row goes into the file of its group.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "zantorel/engine/command_catalog.hpp"
#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/commands/availability.hpp"

namespace zantorel::gui::app {

// One command as its row sees it: the catalogue's record and the pages it applies to
// (the active tab's selected pages in ascending order, or its current page; empty
// without a document tab).
struct CommandRun {
    const engine::Command& command;
    std::vector<std::size_t> pages;
};

// Whether a command may run now by the condition of its catalogue record alone.
bool by_catalogue_condition(const App& app, const engine::Command& command);

struct CommandRow {
    std::string_view id;
    // What the command does. It runs only when `available` answers true.
    void (*run)(App& app, const CommandRun& run) = nullptr;
    // Whether the command may run now; the menus and the palette grey out what it refuses.
    bool (*available)(const App& app, const engine::Command& command) = by_catalogue_condition;
};

// The row of an id, or null for an id outside the catalogue.
const CommandRow* command_row(std::string_view id);
// Every row, in no particular order.
std::span<const CommandRow> command_rows();

// Whether the command may run now, by its row.
bool command_available(const App& app, const engine::Command& command);

// Runs the row of `id`: false for an id outside the catalogue and for a command that may
// not run now (its refusal is shown); true when the row ran.
bool run_command_row(App& app, std::string_view id);

// The App's own command runner: the command table.
std::unique_ptr<CommandRunner> command_table_runner();

// What command availability depends on in the App's present state.
commands::CommandContext command_context(const App& app);

}  // namespace zantorel::gui::app
