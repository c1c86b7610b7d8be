// Image files for added items: choosing an image to add to the current page, choosing
// the replacement of an added image's picture, reading the chosen file off the frame
// (a regular file of at most 1 GiB, its size looked at first), and saving a picture of a
// page as an image file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "zantorel/base/bytes.hpp"

namespace zantorel::gui::app {

class App;

inline constexpr std::uint64_t kImageItemFileLimit = std::uint64_t{1} << 30;

// "edit.image": the "Choose an image" dialog; the chosen file becomes a new item.
void choose_image_to_add(App& app);
// "Add image" on the active tab's current page, placed by the engine; once applied, the
// new item is selected and the window switches to the Edit mode.
void add_image_item(App& app, std::string file_name, base::SharedBytes bytes);
// The "Replace image" dialog for the item at (page, index) of the active document.
void choose_replacement_image(App& app, std::uint64_t page, std::uint64_t index);
// "Replace image": the picture chosen for image `image` of page `page` (both from 0)
// is read off the frame and replaces it.
void choose_page_image_replacement(App& app, std::uint64_t page, std::uint64_t image);
// The frame's step: the files read since the last frame become their edits, or the
// toast "Couldn't read {name}: {e}".
void take_image_item_reads(App& app);
// The page's image at `image` (both from 0) written through the folder dialog as
// "Image page {p} #{i}.{ext}"; "Couldn't save the image: {e}" when it has no picture.
void save_page_image(App& app, std::size_t page, std::size_t image);
// "Image page 3 #2.jpg" for the second image of page 3 (both given from 0).
std::string page_image_file_name(std::size_t page, std::size_t image, const std::string& extension);

}  // namespace zantorel::gui::app
