// The three exports of the Export dialog as jobs of the "zantorel-export" thread: every
// chosen page as a picture file, the chosen pages' text as one text file, or every
// image drawn on them as files of their own; each over a snapshot of the bytes the
// page view draws, taken when the export started.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/gui/app/jobs/export_job.hpp"
#include "zantorel/gui/dialogs/export_options.hpp"
#include "zantorel/gui/settings/dialog_page.hpp"
#include "zantorel/render/types.hpp"

namespace zantorel::gui::app {

// What the job reads of the document.
struct ExportSnapshot {
    base::SharedBytes bytes;
    std::optional<std::string> password;
    render::RenderConfig drawing;
    std::vector<std::array<float, 2>> page_sizes;  // displayed points, every page
};

struct PageExportRequest {
    ExportSnapshot document;
    std::vector<std::uint64_t> pages;  // 0-based, ascending
    std::string base_name;
    settings::ExportKind mode = settings::ExportKind::Image;
    double dpi = 150;
    std::uint32_t min_image_size = 0;
    dialogs::ImageFormat format;
};


// "report_page_3.png", "report.txt", "report_Page_2_Image_0007.jpg".
std::string page_picture_name(std::string_view base, std::uint64_t page, dialogs::ImageKind kind);
std::string text_file_name(std::string_view base);

std::unique_ptr<ExportJob> make_page_export_job(PageExportRequest request);

}  // namespace zantorel::gui::app
