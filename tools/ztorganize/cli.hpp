// What the ztorganize commands share: arguments, opening and saving files, and
// reading numbers and page lists.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "args.hpp"
#include "zantorel/cos/document.hpp"

namespace ztorganize {

inline constexpr int kFailed = 1;
inline constexpr int kUsage = 2;

using zantorel::tools::Args;
using zantorel::tools::parse_numbers;
using zantorel::tools::parse_value;

// Everything after the command word; nothing when an option lacks its value.
std::optional<Args> parse_args(int argc, char** argv);
int usage();
// Prints the message and returns kFailed.
int fail(const std::string& message);

std::optional<zantorel::cos::Document> open_pdf(const std::string& path, const std::optional<std::string>& password);
// Writes the document as a complete new file.
bool save_pdf(const zantorel::cos::Document& doc, const std::string& path);
// A 1-based page list of the document as 0-based indexes (the command line checked its
// form with is_page_list before opening the file).
std::optional<std::vector<std::uint64_t>> pages_of(const zantorel::cos::Document& doc, const std::string& page_list);

int run_labels(const Args& args);
int run_boxes(const Args& args);
int run_view(const Args& args);
int run_bookmarks(const Args& args);

}  // namespace ztorganize
