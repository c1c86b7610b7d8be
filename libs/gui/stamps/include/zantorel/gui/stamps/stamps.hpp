// Custom stamps: the file a stamp is made from (read on a worker, regular files only,
// its size checked before it is read), the offer that opens the Create Custom Stamp
// dialog or refuses with a toast, the stamp added on OK, the palette's categories and
// deleting a stamp.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "zantorel/annot/model.hpp"
#include "zantorel/base/bytes.hpp"
#include "zantorel/gui/settings/records.hpp"

namespace zantorel::gui::stamps {

using settings::CustomStamp;

// One stamp file at most 4 MiB; all custom stamps together at most 64 MiB, since the
// settings record holds them and is written again and again.
inline constexpr std::uint64_t kMaxCustomStampBytes = settings::kCustomStampLimit;
inline constexpr std::uint64_t kMaxCustomStampsTotalBytes = 64ull * 1024 * 1024;

// The dialog's record while it is open.
struct PendingStamp {
    std::string file;
    std::string category;
    std::string name;
    base::SharedBytes data;
};

// What reading a chosen file gave: its name and bytes, or the toast to show.
struct StampFile {
    std::string file;  // the name, not the path
    base::SharedBytes data;
};
struct StampFileRefused {
    std::string toast;  // ready to show
};
using StampFileRead = std::variant<StampFile, StampFileRefused>;
// Reads the whole file: a regular file whose size is looked at before any byte is read;
// one past 4 MiB gives "{file} is too large for a stamp (at most {n} MB)", another
// failure "Couldn't read {name}: {e}" (templates translated by `tr`).
StampFileRead read_stamp_file(const std::filesystem::path& path);

// The offer: the too-large toast, the toast when the stamps already hold too much, or
// the dialog's record with the proposed name (up to the last ".") and category (the
// newest stamp's, else "My stamps").
std::variant<PendingStamp, StampFileRefused> offer_custom_stamp(std::string file, base::SharedBytes data,
                                                                std::span<const CustomStamp> stamps);
// OK is enabled while category and name are both not blank.
bool stamp_dialog_valid(const PendingStamp& pending);
// Appends the stamp with both texts trimmed and page 0; its index.
std::size_t add_custom_stamp(std::vector<CustomStamp>& stamps, PendingStamp pending);
// The categories, byte order, each once.
std::vector<std::string> stamp_categories(std::span<const CustomStamp> stamps);

// The built-in stamps in the palette's fixed order, with their group headings.
std::span<const annot::StampKind> palette_order();
std::string_view group_heading(annot::StampGroup group);

}  // namespace zantorel::gui::stamps
