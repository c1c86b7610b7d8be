// New documents made from nothing: pages of images, of text, or blank ones, written
// in full for the caller to open like any file; and single pictures placed into an
// open document's working copy.
#include "creating.hpp"

#include "save_checks.hpp"
#include "services.hpp"
#include "upright_image.hpp"
#include "zantorel/base/atomic_write.hpp"
#include "zantorel/cos/save_stream.hpp"
#include "zantorel/create/assembly.hpp"
#include "zantorel/create/input_kind.hpp"
#include "zantorel/create/text.hpp"
#include "zantorel/engine/create_files.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/organize/form_xobject.hpp"

namespace zantorel::engine {

namespace {


std::vector<create::ImageInput> upright(const std::vector<create::ImageInput>& images) {
    std::vector<create::ImageInput> out;
    out.reserve(images.size());
    for (const create::ImageInput& image : images) out.push_back({image.name, upright_jpeg(image.bytes)});
    return out;
}

template <class F>
std::expected<base::SharedBytes, EngineError> written(const Engine& engine, F&& make) {
    auto document = make();
    if (!document) return std::unexpected(create_error(document.error()));
    return engine.write_document(*document);
}

// A new document written without an engine's clock.
std::expected<base::SharedBytes, EngineError> write_new(const create::CreateResult<cos::Document>& document) {
    if (!document) return std::unexpected(create_error(document.error()));
    auto bytes = services::write_full_document(*document, cos::SaveOptions{});
    if (!bytes) return std::unexpected(EngineError::write_failed(bytes.error().message()));
    return base::SharedBytes(std::move(*bytes));
}

}  // namespace

EngineError create_error(const create::CreateError& error) { return EngineError::create(error.file, error.message_text); }

std::expected<base::SharedBytes, EngineError> convert_image_to_pdf(std::string_view name, const base::SharedBytes& bytes) {
    return write_new(create::images_to_pdf({create::ImageInput{std::string(name), upright_jpeg(bytes)}}));
}

std::expected<base::SharedBytes, EngineError> convert_text_to_pdf(std::string_view name, const base::SharedBytes& bytes) {
    const std::string text = create::decode_text_bytes(bytes.view());
    return write_new(create::text_to_pdf(create::title_of_file_name(name), text, kLetterWidth, kLetterHeight, kTextSize));
}

std::expected<Artwork, EngineError> image_from_file(cos::Document& document, std::string_view name,
                                                    const base::SharedBytes& bytes) {
    auto placed = create::image_file_to_xobject(document, name, upright_jpeg(bytes));
    if (!placed) return std::unexpected(create_error(placed.error()));
    return Artwork{placed->id, placed->width, placed->height, true};
}

std::expected<Artwork, EngineError> artwork_from_file(cos::Document& document, const ArtworkFile& file) {
    if (create::detect_input_kind(file.name, file.bytes.view()) != create::InputKind::Pdf)
        return image_from_file(document, file.name, file.bytes);
    auto source = open_page_source(file.bytes, std::nullopt);
    if (!source) return std::unexpected(EngineError::could_not_use(file.name, source.error()));
    auto form = organize::page_as_form_xobject(document, *source, file.page);
    if (!form) return std::unexpected(EngineError::from_organize(form.error().message()));
    return Artwork{form->id, form->width, form->height, false};
}

std::expected<base::SharedBytes, EngineError> Engine::image_to_pdf(const std::vector<create::ImageInput>& images,
                                                                   std::optional<double> dpi) const {
    return written(*this, [&] { return create::images_to_pdf_with_dpi(upright(images), dpi); });
}

std::expected<base::SharedBytes, EngineError> Engine::create_from_images(
    const std::vector<create::ImageInput>& images) const {
    return written(*this, [&] { return create::images_to_pdf(upright(images)); });
}

std::expected<base::SharedBytes, EngineError> Engine::create_from_text(std::string_view title,
                                                                       std::string_view text) const {
    return written(*this, [&] { return create::text_to_pdf(title, text, kLetterWidth, kLetterHeight, kTextSize); });
}

std::expected<base::SharedBytes, EngineError> Engine::new_blank_document(double width, double height,
                                                                         std::uint64_t count) const {
    return written(*this, [&] { return create::blank_document(width, height, count); });
}

std::expected<void, EngineError> write_images_pdf(const Engine& engine, const std::vector<create::ImageInput>& images,
                                                  std::optional<double> dpi, const std::filesystem::path& target) {
    auto document = dpi ? create::images_to_pdf_with_dpi(upright(images), dpi) : create::images_to_pdf(upright(images));
    if (!document) return std::unexpected(create_error(document.error()));
    std::optional<cos::CosError> failed;
    auto written = base::write_file_atomically_from(target, [&](const base::ByteWriter& write) {
        auto handed = cos::write_full_to(*document, dated_options(engine), write);
        if (!handed) failed = handed.error();
        return handed && *handed;
    });
    if (failed) return std::unexpected(EngineError::write_failed(failed->message()));
    if (!written) return std::unexpected(EngineError::message_text("cannot write " + target.string() + ": " +
                                                                   written.error().message()));
    return {};
}

}  // namespace zantorel::engine
