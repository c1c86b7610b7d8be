// The check of one input before it is combined: does it open, does it need a password,
// may its pages be taken, its pages and the notes to show with it. It opens the whole
// file, so it runs off the frame; storing its result in a row is the frame's part.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "zantorel/gui/combine/state.hpp"

namespace zantorel::gui::combine {

struct InputCheck {
    std::vector<std::string> warnings;
    std::optional<std::string> status;
    PageSizes pages = std::make_shared<const std::vector<PageSize>>();
    std::uint64_t page_count = 0;
    InputLock lock = InputLock::None;
};

// Why a check gave no result: no text when the password is wrong, else why the file
// can't be read at all.
struct CheckFailure {
    std::optional<std::string> text;
};

std::expected<InputCheck, CheckFailure> check_combine_input(const base::SharedBytes& bytes, const Password& password);

// A row for an input that could not even become a PDF: "Can't be read: {e}".
InputCheck unreadable_input_check(std::string_view e);

// Stores the check and the password in the row: a new generation, the note before the
// check's warnings, and the page range read again against the new page count.
void apply_check(CombineFile& row, InputCheck check, Password password);

}  // namespace zantorel::gui::combine
