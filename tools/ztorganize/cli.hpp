// What the ztorganize commands share: arguments, opening and saving files, and
// reading numbers and page lists.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "zantorel/cos/document.hpp"

namespace ztorganize {

inline constexpr int kFailed = 1;
inline constexpr int kUsage = 2;

struct Args {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;  // "--name value", without the dashes

    std::optional<std::string> option(const std::string& name) const;
};

// Everything after the command word; nothing when an option lacks its value.
std::optional<Args> parse_args(int argc, char** argv);
int usage();
// Prints the message and returns kFailed.
int fail(const std::string& message);

std::optional<zantorel::cos::Document> open_pdf(const std::string& path, const std::optional<std::string>& password);
// Writes the document as a complete new file.
bool save_pdf(const zantorel::cos::Document& doc, const std::string& path);
// A 1-based page list of the document as 0-based indexes.
std::optional<std::vector<std::uint64_t>> pages_of(const zantorel::cos::Document& doc, const std::string& page_list);
std::optional<std::uint64_t> parse_number(const std::string& text);
// Comma-separated numbers ("36,36,36,36").
std::optional<std::vector<double>> parse_numbers(const std::string& text);

int run_labels(const Args& args);
int run_boxes(const Args& args);
int run_view(const Args& args);
int run_bookmarks(const Args& args);

}  // namespace ztorganize
