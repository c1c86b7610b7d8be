#include "zantorel/gui/app/jobs/page_export.hpp"

#include <algorithm>
#include <cstdio>

#include "zantorel/base/atomic_write.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/create/extract.hpp"
#include "zantorel/engine/export.hpp"
#include "zantorel/gui/app/jobs/outside_work.hpp"
#include "zantorel/gui/dialogs/output_pieces.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/pickers/data_requests.hpp"
#include "zantorel/render/page_renderer.hpp"
#include "zantorel/render/text_reader.hpp"

namespace zantorel::gui::app {

namespace {

std::string stopped(std::string_view why) {
    return i18n::fill_placeholders(i18n::tr("Export stopped: {e}"), {{"e", std::string(why)}});
}

// "Exported 1 image" for one, else the counted text with {n}.
std::string counted(std::uint64_t n, std::string_view one, std::string_view many) {
    if (n == 1) return std::string(i18n::tr(one));
    return i18n::fill_placeholders(i18n::tr(many), {{"n", std::to_string(n)}});
}

void report_progress(const std::shared_ptr<ExportProgress>& progress, std::uint64_t done, std::uint64_t total) {
    if (!progress) return;
    const std::lock_guard lock(progress->mutex);
    progress->done = done;
    progress->total = total;
}

// The file's name and why it could not be written, or nothing.
std::optional<std::string> write_export_file(const std::filesystem::path& folder, const std::string& name,
                                             base::ByteView bytes) {
    auto written = base::write_file_atomically(folder / name, bytes);
    if (written) return std::nullopt;
    return name + ": " + written.error().message();
}

engine::ImageFormat engine_format(dialogs::ImageKind kind) {
    switch (kind) {
        case dialogs::ImageKind::Png: return engine::ImageFormat::Png;
        case dialogs::ImageKind::Jpeg: return engine::ImageFormat::Jpeg;
        case dialogs::ImageKind::Tiff: return engine::ImageFormat::Tiff;
    }
    return engine::ImageFormat::Png;
}

engine::ExportSource source_of(const ExportSnapshot& snapshot) {
    engine::ExportSource source;
    source.page_sizes = snapshot.page_sizes;
    source.bytes = snapshot.bytes;
    source.password = snapshot.password;
    source.page_count = snapshot.page_sizes.size();
    source.drawing = snapshot.drawing;
    return source;
}

class PageExportJob final : public ExportJob {
public:
    explicit PageExportJob(PageExportRequest request) : r_(std::move(request)) {}

    std::string run(const std::filesystem::path& folder, const std::shared_ptr<ExportProgress>& progress) override {
        switch (r_.mode) {
            case settings::ExportKind::Image: return pictures(folder, progress);
            case settings::ExportKind::Text: return text(folder, progress);
            case settings::ExportKind::AllImages: return images(folder, progress);
        }
        return stopped("unknown export");
    }

private:
    std::string pictures(const std::filesystem::path& folder, const std::shared_ptr<ExportProgress>& progress) {
        engine::ExportRenderer renderer(source_of(r_.document));
        const auto& sizes = r_.document.page_sizes;
        for (std::size_t j = 0; j < r_.pages.size(); ++j) {
            report_progress(progress, j, r_.pages.size());
            const std::uint64_t page = r_.pages[j];
            auto file = renderer.page_image(page, r_.dpi, engine_format(r_.format.kind), r_.format.quality);
            if (!file) return stopped(file.error());
            if (auto failed = write_export_file(folder, page_picture_name(r_.base_name, page, r_.format.kind), *file))
                return stopped(*failed);
        }
        std::string summary = counted(r_.pages.size(), "Exported 1 image", "Exported {n} images");
        const auto reduced = dialogs::reduced_export_resolutions(sizes, r_.pages, r_.dpi);
        return summary + dialogs::reduced_resolution_note(reduced);
    }

    std::string text(const std::filesystem::path& folder, const std::shared_ptr<ExportProgress>& progress) {
        report_progress(progress, 0, r_.pages.size());
        auto reader = render::TextReader::open(r_.document.bytes, r_.document.password.value_or(""));
        if (!reader) return stopped(reader.error());
        std::string out;
        for (std::size_t j = 0; j < r_.pages.size(); ++j) {
            auto page = reader->page_text(r_.pages[j]);
            if (!page) return stopped("page " + std::to_string(r_.pages[j] + 1) + ": " + page.error());
            if (j > 0) out += '\f';
            std::string text = *page ? (*page)->full_text() : std::string();
            while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\t' ||
                                     text.back() == '\r' || text.back() == '\f'))
                text.pop_back();
            out += text;
            out += '\n';
        }
        if (auto failed = write_export_file(folder, text_file_name(r_.base_name), base::as_bytes(out)))
            return stopped(*failed);
        return counted(r_.pages.size(), "Exported the text of 1 page", "Exported the text of {n} pages");
    }

    std::string images(const std::filesystem::path& folder, const std::shared_ptr<ExportProgress>& progress) {
        report_progress(progress, 0, r_.pages.size());
        auto found = engine::extract_document_images(source_of(r_.document), r_.pages, r_.min_image_size);
        if (!found) return stopped(found.error());
        std::uint64_t number = 0;
        for (const create::PageImage& image : found->images) {
            const std::string name = engine::exported_image_name(r_.base_name, image, ++number);
            if (auto failed = write_export_file(folder, name, image.image.bytes)) return stopped(*failed);
        }
        std::string summary = counted(number, "Exported 1 image", "Exported {n} images");
        if (!found->failures.empty())
            summary += i18n::fill_placeholders(i18n::tr(" ({s} not exported: {first})"),
                                               {{"s", std::to_string(found->failures.size())},
                                                {"first", found->failures.front().message}});
        return summary;
    }

    PageExportRequest r_;
};

}  // namespace

std::string page_picture_name(std::string_view base, std::uint64_t page, dialogs::ImageKind kind) {
    return std::string(base) + "_page_" + std::to_string(page + 1) + "." + std::string(dialogs::image_kind_extension(kind));
}

std::string text_file_name(std::string_view base) { return std::string(base) + ".txt"; }

std::unique_ptr<ExportJob> make_page_export_job(PageExportRequest request) {
    return std::make_unique<PageExportJob>(std::move(request));
}

}  // namespace zantorel::gui::app
