// The operations of commands that other parts of the interface carry out: opening
// documents (the open dialog's relatives, recent files, pinned folders, permission
// passwords) and the edit runner (history, closing, page clipboard, bookmarks, pending
// edits). Each is one slot; the library that owns the operation fills it when the
// runner is installed. A command whose slot is empty answers "{label} is not available
// yet", so wiring an operation is one assignment.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "zantorel/engine/command_catalog.hpp"
#include "zantorel/gui/pickers/requests.hpp"
#include "zantorel/gui/app/app.hpp"

namespace zantorel::gui::app {

// One command as its branch sees it: the catalogue row and the pages it applies to (the
// active tab's selected pages in ascending order, or its current page; empty without a
// document tab).
struct CommandRun {
    const engine::Command& command;
    std::vector<std::size_t> pages;
};

using Operation = std::function<void(app::App&, const CommandRun&)>;

struct DelegatedOperations {
    // --- opening documents --------------------------------------------------------------
    Operation open_recent;                 // file.open_recent: focus or open the first recent file
    Operation pin_folder;                  // file.pin_folder: the folder dialog "Pin a folder to Home"
    // A purpose's open dialog and what is done with the chosen files: create.multiple,
    // create.multiple_separate, page.insert, page.replace and ocr.recognize_batch.
    std::function<void(app::App&, const CommandRun&, pickers::PickPurpose)> pick_for_purpose;
    // Asks for the permissions password, then runs the command given (if any) again.
    std::function<void(app::App&, std::optional<std::string> command_after)> request_permissions_password;

    // --- the edit runner ------------------------------------------------------------------
    Operation undo;             // edit.undo, also the Combine view's own history
    Operation redo;             // edit.redo
    Operation close_tab_or_ask; // file.close
    Operation close_all_tabs;   // file.close_all
    Operation extract_pages;    // page.extract
    Operation copy_pages;       // page.copy
    Operation cut_pages;        // page.cut
    Operation paste_pages;      // page.paste
    Operation add_bookmark;     // bookmark.add
    Operation bookmarks_from_structure;  // bookmark.from_structure
    // Turns a tab's open text-editing session and unfinished added item into edits;
    // false when that failed and whatever waits on it must stop. Empty: nothing pending.
    std::function<bool(app::App&, std::size_t tab)> finish_pending_edits;
    // The lengths of the Combine view's undo and redo histories are not empty.
    std::function<bool(const app::App&)> combine_can_undo;
    std::function<bool(const app::App&)> combine_can_redo;

    // --- dialogs ------------------------------------------------------------------------------
    // Whether the dialog is drawn by this build. A command never opens a dialog nobody
    // draws: it would hold the keyboard without showing anything.
    std::function<bool(settings::Dialog)> draws_dialog;
};

}  // namespace zantorel::gui::app
