#include "zantorel/create/images.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <future>
#include <system_error>
#include <thread>

#include "decoders.hpp"
#include "zantorel/create/assembly.hpp"
#include "zantorel/filters/filters.hpp"

namespace zantorel::create {

namespace {

bool starts_with(base::ByteView bytes, std::string_view prefix) {
    return base::as_chars(bytes).starts_with(prefix);
}

bool is_tiff(base::ByteView bytes) {
    using namespace std::string_view_literals;
    return starts_with(bytes, "II*\0"sv) || starts_with(bytes, "MM\0*"sv) || starts_with(bytes, "II+\0"sv) ||
           starts_with(bytes, "MM\0+"sv);
}

bool is_jpeg2000(base::ByteView bytes) {
    using namespace std::string_view_literals;
    return starts_with(bytes, "\0\0\0\x0CjP  \r\n\x87\n"sv) || starts_with(bytes, "\xFF\x4F\xFF\x51"sv);
}

std::uint32_t components_of(const cos::Dictionary& dict) {
    const std::optional<std::string_view> space = dict.get_name("ColorSpace");
    if (space == "DeviceGray") return 1;
    if (space == "DeviceRGB") return 3;
    if (space == "DeviceCMYK") return 4;
    return 0;
}

// Whether an ICC profile describes the colour space of n components.
bool profile_fits(base::ByteView profile, std::uint32_t n) {
    if (n != 1 && n != 3 && n != 4) return false;
    if (profile.size() < 128 || base::as_chars(profile.subspan(36, 4)) != "acsp") return false;
    const std::string_view space = base::as_chars(profile.subspan(16, 4));
    return (n == 1 && space == "GRAY") || (n == 3 && space == "RGB ") || (n == 4 && space == "CMYK");
}

cos::ObjectId icc_stream(cos::Document& document, base::ByteVec profile, std::uint32_t n, std::string_view device,
                         IccProfileCache& cache) {
    for (const auto& [bytes, id] : cache)
        if (bytes == profile) return id;
    cos::Dictionary dict;
    dict.set("N", cos::Object::from_i64(n));
    dict.set("Alternate", cos::Object::name(device));
    const cos::ObjectId id = *document.add_object(cos::Object::stream(cos::Stream::new_flate(std::move(dict), profile)));
    cache.emplace_back(std::move(profile), id);
    return id;
}

std::string three_decimals(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

// The page that shows the image at its full size.
void add_image_page(PageAssembly& pages, cos::Document& document, PreparedImage image, std::optional<double> dpi,
                    IccProfileCache& cache) {
    double width = image.width * 72.0 / (dpi ? *dpi : image.dpi_x);
    double height = image.height * 72.0 / (dpi ? *dpi : image.dpi_y);
    if (const double larger = std::max(width, height); larger > kMaxPageSide) {
        width *= kMaxPageSide / larger;
        height *= kMaxPageSide / larger;
    }
    const cos::ObjectId xobject = add_image_xobject(document, std::move(image), cache);
    cos::Dictionary images;
    images.set("Im0", cos::Object::reference(xobject));
    cos::Dictionary resources;
    resources.set("XObject", cos::Object::from_dictionary(std::move(images)));
    const std::string content = "q " + three_decimals(width) + " 0 0 " + three_decimals(height) + " 0 0 cm /Im0 Do Q\n";
    pages.add_page(width, height, std::move(resources), base::as_bytes(content));
}

// The raw samples of a decoded image compressed now, so that the work can be done on
// another thread than the one that writes the document.
void compress_samples(PreparedImage& image) {
    if (image.encoded) return;
    image.dictionary.set("Filter", cos::Object::name("FlateDecode"));
    (void)image.dictionary.remove("DecodeParms");
    image.data = base::SharedBytes(filters::flate_encode(image.data.view()));
    image.encoded = true;
}

CreateResult<std::vector<PreparedImage>> read_and_compress(const ImageInput& input) {
    auto images = parse_image_file(input.name, input.bytes);
    if (images)
        for (PreparedImage& image : *images) compress_samples(image);
    return images;
}

// Files read and compressed on threads of their own, at most `width` at a time, and
// taken back in their order. Without a thread to be had, the rest are read here.
class OrderedReading {
public:
    explicit OrderedReading(const std::vector<ImageInput>& inputs)
        : inputs_(inputs), width_(std::clamp(std::thread::hardware_concurrency(), 1U, 8U)) {}

    CreateResult<std::vector<PreparedImage>> next() {
        while (threads_ && started_ < inputs_.size() && reading_.size() < width_) start(inputs_[started_]);
        if (reading_.empty()) return read_and_compress(inputs_[started_++]);
        auto result = reading_.front().get();
        reading_.pop_front();
        return result;
    }

private:
    void start(const ImageInput& input) {
        try {
            reading_.push_back(std::async(std::launch::async, read_and_compress, std::cref(input)));
            ++started_;
        } catch (const std::system_error&) {
            threads_ = false;
        }
    }

    const std::vector<ImageInput>& inputs_;
    const unsigned width_;
    std::size_t started_ = 0;
    bool threads_ = true;
    std::deque<std::future<CreateResult<std::vector<PreparedImage>>>> reading_;
};

}  // namespace

namespace detail {

cos::Dictionary soft_mask_dictionary(std::uint32_t width, std::uint32_t height) {
    cos::Dictionary dict;
    dict.set("Type", cos::Object::name("XObject"));
    dict.set("Subtype", cos::Object::name("Image"));
    dict.set("Width", cos::Object::from_i64(width));
    dict.set("Height", cos::Object::from_i64(height));
    dict.set("ColorSpace", cos::Object::name("DeviceGray"));
    dict.set("BitsPerComponent", cos::Object::from_i64(8));
    return dict;
}

}  // namespace detail

CreateResult<std::vector<PreparedImage>> parse_image_file(std::string_view name, const base::SharedBytes& bytes) {
    using namespace std::string_view_literals;
    const base::ByteView view = bytes.view();
    const auto one = [](CreateResult<PreparedImage> image) -> CreateResult<std::vector<PreparedImage>> {
        if (!image) return std::unexpected(std::move(image.error()));
        std::vector<PreparedImage> list;
        list.push_back(std::move(*image));
        return list;
    };
    if (starts_with(view, "\xFF\xD8"sv)) return one(prepare_jpeg(name, bytes));
    if (starts_with(view, "\x89PNG\r\n\x1A\n"sv)) return one(detail::prepare_png(name, view));
    if (is_tiff(view)) return detail::prepare_tiff(name, view);
    if (starts_with(view, "BM"sv)) return one(prepare_decoded_image(name, view, DecodedFormat::Bmp));
    if (starts_with(view, "GIF87a"sv) || starts_with(view, "GIF89a"sv))
        return one(prepare_decoded_image(name, view, DecodedFormat::Gif));
    if (is_jpeg2000(view)) return one(prepare_jpeg2000(name, bytes));
    return std::unexpected(CreateError::of_file(std::string(name), "use a PNG, JPEG, JPEG 2000, TIFF, GIF or BMP image"));
}

CreateResult<PreparedImage> prepare_rgba_image(std::string_view name, base::ByteView rgba, std::uint32_t width,
                                               std::uint32_t height, double dpi_x, double dpi_y) {
    const std::size_t pixels = rgba.size() / 4;
    bool grey = true, opaque = true;
    for (std::size_t i = 0; i < pixels && (grey || opaque); ++i) {
        const base::Byte* p = rgba.data() + i * 4;
        grey = grey && p[0] == p[1] && p[1] == p[2];
        opaque = opaque && p[3] == 255;
    }
    const auto no_memory = [&] {
        return std::unexpected(CreateError::of_file(std::string(name), std::string(detail::kNoMemory)));
    };
    PreparedImage image;
    std::optional<base::ByteVec> samples = detail::reserve_bytes(std::uint64_t{pixels} * (grey ? 1 : 3));
    if (!samples) return no_memory();
    base::ByteVec& colour = *samples;
    for (std::size_t i = 0; i < pixels; ++i) {
        const base::Byte* p = rgba.data() + i * 4;
        if (grey) colour[i] = p[0];
        else std::memcpy(&colour[i * 3], p, 3);
    }
    image.dictionary.set("ColorSpace", cos::Object::name(grey ? "DeviceGray" : "DeviceRGB"));
    image.dictionary.set("BitsPerComponent", cos::Object::from_i64(8));
    if (!opaque) {
        std::optional<base::ByteVec> alpha = detail::reserve_bytes(pixels);
        if (!alpha) return no_memory();
        for (std::size_t i = 0; i < pixels; ++i) (*alpha)[i] = rgba[i * 4 + 3];
        image.soft_mask = SoftMask{detail::soft_mask_dictionary(width, height), std::move(*alpha)};
    }
    image.data = base::SharedBytes(std::move(*samples));
    image.width = width;
    image.height = height;
    image.dpi_x = dpi_x;
    image.dpi_y = dpi_y;
    return image;
}

CreateResult<PreparedImage> prepare_decoded_image(std::string_view name, base::ByteView bytes, DecodedFormat format) {
    auto picture = format == DecodedFormat::Gif ? detail::decode_gif(bytes) : detail::decode_bmp(bytes);
    if (!picture) return std::unexpected(CreateError::of_file(std::string(name), std::move(picture.error())));
    return prepare_rgba_image(name, picture->pixels, picture->width, picture->height, 72, 72);
}

cos::ObjectId add_image_xobject(cos::Document& document, PreparedImage image, IccProfileCache& cache) {
    cos::Dictionary& dict = image.dictionary;
    dict.set("Type", cos::Object::name("XObject"));
    dict.set("Subtype", cos::Object::name("Image"));
    dict.set("Width", cos::Object::from_i64(image.width));
    dict.set("Height", cos::Object::from_i64(image.height));
    const std::uint32_t n = components_of(dict);
    if (image.icc_profile && profile_fits(*image.icc_profile, n)) {
        const std::string device(*dict.get_name("ColorSpace"));
        const cos::ObjectId icc = icc_stream(document, std::move(*image.icc_profile), n, device, cache);
        dict.set("ColorSpace", cos::Object::array({cos::Object::name("ICCBased"), cos::Object::reference(icc)}));
    }
    if (image.soft_mask) {
        const auto mask = document.add_object(cos::Object::stream(
            cos::Stream::new_flate(std::move(image.soft_mask->dictionary), image.soft_mask->bytes)));
        image.soft_mask.reset();
        dict.set("SMask", cos::Object::reference(*mask));
    }
    cos::Stream stream = image.encoded ? cos::Stream::windowed(std::move(dict), image.data, 0, image.data.size())
                                       : cos::Stream::new_flate(std::move(dict), image.data.view());
    image.data = {};
    return *document.add_object(cos::Object::stream(std::move(stream)));
}

CreateResult<PlacedImage> image_file_to_xobject(cos::Document& document, std::string_view name,
                                                const base::SharedBytes& bytes) {
    auto images = parse_image_file(name, bytes);
    if (!images) return std::unexpected(std::move(images.error()));
    if (images->empty()) return std::unexpected(CreateError::of_file(std::string(name), "the file has no image"));
    PreparedImage& first = images->front();
    const double width = first.width * 72.0 / first.dpi_x;
    const double height = first.height * 72.0 / first.dpi_y;
    IccProfileCache cache;
    const cos::ObjectId id = add_image_xobject(document, std::move(first), cache);
    return PlacedImage{id, width, height};
}

CreateResult<cos::Document> images_to_pdf_with_dpi(const std::vector<ImageInput>& inputs, std::optional<double> dpi) {
    if (dpi && !(std::isfinite(*dpi) && *dpi >= kMinImageDpi && *dpi <= kMaxImageDpi))
        return std::unexpected(CreateError::plain("image DPI must be finite and between 1 and 1200"));
    if (inputs.empty()) return std::unexpected(CreateError::plain("no images"));
    cos::Document document = cos::Document::create();
    auto pages = PageAssembly::start(document);
    if (!pages) return std::unexpected(std::move(pages.error()));
    IccProfileCache cache;
    // Files are decoded and compressed a few at a time on threads of their own, and
    // each file's images are written as soon as its turn comes, so that only those
    // few files' samples are held at once; the objects and their order are those of
    // reading every file first, and the first failure in the inputs' order still
    // discards the whole document.
    OrderedReading reading(inputs);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        auto images = reading.next();
        if (!images) return std::unexpected(std::move(images.error()));
        for (PreparedImage& image : *images) add_image_page(*pages, document, std::move(image), dpi, cache);
    }
    pages->finish();
    set_document_info(document, title_of_file_name(inputs.front().name));
    return document;
}

CreateResult<cos::Document> images_to_pdf(const std::vector<ImageInput>& inputs) {
    return images_to_pdf_with_dpi(inputs, std::nullopt);
}

CreateResult<cos::Document> blank_document(double width, double height, std::uint64_t count) {
    const auto side_ok = [](double side) { return std::isfinite(side) && side >= kMinBlankSide && side <= kMaxPageSide; };
    if (!side_ok(width) || !side_ok(height) || count < 1 || count > kMaxBlankPages)
        return std::unexpected(CreateError::plain("invalid page size or count"));
    cos::Document document = cos::Document::create();
    auto pages = PageAssembly::start(document);
    if (!pages) return std::unexpected(std::move(pages.error()));
    for (std::uint64_t i = 0; i < count; ++i) pages->add_page(width, height, {}, std::nullopt);
    pages->finish();
    return document;
}

}  // namespace zantorel::create
