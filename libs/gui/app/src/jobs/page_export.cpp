#include "zantorel/gui/app/jobs/page_export.hpp"

#include <algorithm>
#include <cstdio>

#include "zantorel/base/atomic_write.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/create/extract.hpp"
#include "zantorel/create/image_codec.hpp"
#include "zantorel/gui/app/jobs/outside_work.hpp"
#include "zantorel/gui/dialogs/output_pieces.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/pickers/data_requests.hpp"
#include "zantorel/render/page_renderer.hpp"
#include "zantorel/render/text_reader.hpp"

namespace zantorel::gui::app {

namespace {

namespace codec = create::image_codec;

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

// The renderer's premultiplied RGBA as straight samples of the format's channels.
codec::Samples page_samples(render::RenderOutput& drawn, unsigned channels) {
    codec::Samples samples{drawn.width, drawn.height, static_cast<std::uint8_t>(channels), {}, std::nullopt};
    const std::size_t pixels = std::size_t{drawn.width} * drawn.height;
    samples.pixels.resize(pixels * channels);
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint8_t* p = &drawn.pixels[i * 4];
        // Pages are drawn on white: what is left transparent is paper.
        const unsigned a = p[3];
        for (unsigned c = 0; c < channels; ++c) samples.pixels[i * channels + c] = static_cast<std::uint8_t>(p[c] + (255 - a));
    }
    return samples;
}

std::expected<base::ByteVec, std::string> encode_page(render::RenderOutput& drawn, const dialogs::ImageFormat& format,
                                                      double dpi) {
    switch (format.kind) {
        case dialogs::ImageKind::Png: {
            // Four channels over white: the alpha comes out opaque.
            codec::Samples rgba = page_samples(drawn, 4);
            const std::uint64_t rows = (std::uint64_t{drawn.width} * 4 + 1) * drawn.height;
            auto png = codec::encode_png({drawn.width, drawn.height, std::move(rgba.pixels)},
                                         static_cast<std::size_t>(rows + rows / 64 + 65536));
            if (!png) return std::unexpected(png.error().text);
            return std::move(*png);
        }
        case dialogs::ImageKind::Jpeg: {
            const auto density = static_cast<std::uint16_t>(std::clamp(dpi + 0.5, 1.0, 65535.0));
            auto jpeg = codec::encode_jpeg(page_samples(drawn, 3), format.quality, codec::JfifDensity{1, density, density});
            if (!jpeg) return std::unexpected(std::string("the JPEG encoder failed"));
            return std::move(*jpeg);
        }
        case dialogs::ImageKind::Tiff: {
            auto tiff = codec::encode_tiff(page_samples(drawn, 3), dpi);
            if (!tiff) return std::unexpected(std::string("the page is too large for a TIFF file"));
            return std::move(*tiff);
        }
    }
    return std::unexpected(std::string("unknown format"));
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
        render::RenderConfig config = r_.document.drawing;
        if (r_.document.password) config.password = std::make_shared<const std::string>(*r_.document.password);
        render::PageRenderer renderer(r_.document.bytes, config);
        const auto& sizes = r_.document.page_sizes;
        for (std::size_t j = 0; j < r_.pages.size(); ++j) {
            report_progress(progress, j, r_.pages.size());
            const std::uint64_t page = r_.pages[j];
            const double dpi = dialogs::effective_raster_dpi(sizes, page, r_.dpi);
            render::RasterRequest request;
            request.page = page;
            request.scale = static_cast<float>(dpi / 72.0);
            render::RenderOutput drawn = renderer.render_page(request);
            if (drawn.error || drawn.pixels.empty())
                return stopped("page " + std::to_string(page + 1) + ": " + drawn.error.value_or("the page can't be drawn"));
            auto file = encode_page(drawn, r_.format, dpi);
            if (!file) return stopped("page " + std::to_string(page + 1) + ": " + file.error());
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
        auto doc = cos::Document::open(r_.document.bytes, r_.document.password);
        if (!doc) return stopped(doc.error().message());
        std::vector<std::uint32_t> pages;
        for (std::uint64_t p : r_.pages) pages.push_back(static_cast<std::uint32_t>(std::min<std::uint64_t>(p, UINT32_MAX)));
        const create::PageImages found = create::extract_page_images(*doc, pages, r_.min_image_size);
        std::uint64_t number = 0;
        for (const create::PageImage& image : found.images) {
            const std::string name = embedded_image_name(r_.base_name, image.page_index, ++number, image.image.extension);
            if (auto failed = write_export_file(folder, name, image.image.bytes)) return stopped(*failed);
        }
        std::string summary = counted(number, "Exported 1 image", "Exported {n} images");
        if (!found.failures.empty())
            summary += i18n::fill_placeholders(i18n::tr(" ({s} not exported: {first})"),
                                               {{"s", std::to_string(found.failures.size())},
                                                {"first", found.failures.front().message}});
        return summary;
    }

    PageExportRequest r_;
};

}  // namespace

std::string export_base_name(std::string_view name) { return pickers::document_file_stem(name); }

std::string page_picture_name(std::string_view base, std::uint64_t page, dialogs::ImageKind kind) {
    return std::string(base) + "_page_" + std::to_string(page + 1) + "." + std::string(dialogs::image_kind_extension(kind));
}

std::string text_file_name(std::string_view base) { return std::string(base) + ".txt"; }

std::string embedded_image_name(std::string_view base, std::uint64_t page, std::uint64_t number,
                                std::string_view extension) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%04llu", static_cast<unsigned long long>(number));
    return std::string(base) + "_Page_" + std::to_string(page + 1) + "_Image_" + digits + "." + std::string(extension);
}

std::unique_ptr<ExportJob> make_page_export_job(PageExportRequest request) {
    return std::make_unique<PageExportJob>(std::move(request));
}

}  // namespace zantorel::gui::app
