// JPEG pictures through libjpeg, for every library that reads or writes them: the
// header, the rows in the model a caller picks from the header (all at once or one at a
// time), and baseline encoding of grey and RGB samples.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "zantorel/base/bytes.hpp"

namespace zantorel::filters::jpeg {

// The colour model the file stores its components in.
enum class Model : std::uint8_t { Gray, Rgb, YCbCr, Cmyk, Ycck, Other };

// What the rows are decoded into: grey, RGB, RGBA (opaque), CMYK (a YCCK file
// converted), or the stored components unconverted (a YCCK file stays YCCK).
enum class Output : std::uint8_t { Gray, Rgb, Rgba, Cmyk, Stored };

struct Header {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    unsigned components = 0;  // as stored
    Model model = Model::Other;
    bool adobe = false;  // an Adobe marker: CMYK is stored inverted
    // The EXIF block (after "Exif\0\0") and the ICC profile, when the read keeps them.
    std::optional<base::ByteVec> exif;
    std::optional<base::ByteVec> icc;
};

struct Failure {
    std::string message;
    bool out_of_memory = false;  // the decoder ran out of the memory it may take
};

struct ReadOptions {
    std::uint64_t max_memory = 536'870'912;  // the decoder's own working memory
    bool keep_exif = false;
    bool keep_icc = false;
};

struct Picture {
    Header header;
    unsigned channels = 0;
    base::ByteVec samples;  // channels bytes a pixel, row by row
};

// What the rows are decoded into for the file's header, or why the file is not decoded.
using OutputChoice = std::function<std::expected<Output, Failure>(const Header&)>;

// Reads the header, then the rows in the output `choose` picks for it; `choose` runs
// before any row is decoded. Fails with the decoder's message, with "unsupported colour
// layout" when the decoder can't give the chosen output for the file, or with the
// choice's failure.
std::expected<Picture, Failure> decode(base::ByteView data, const ReadOptions& options, const OutputChoice& choose);
std::expected<Picture, Failure> decode(base::ByteView data, Output output, const ReadOptions& options = {});

// A JPEG decoded one row at a time into the caller's buffer, so that a picture can be
// resized without all of its samples in memory.
class RowReader {
public:
    // Reads the header and starts the decoder for `output`; fails where `decode` would,
    // the memory the whole picture's samples would take included (checked from the
    // header, before any row is decoded).
    static std::expected<RowReader, Failure> open(base::ByteView data, Output output, const ReadOptions& options = {});
    RowReader(RowReader&&) noexcept;
    RowReader& operator=(RowReader&&) noexcept;
    ~RowReader();

    const Header& header() const;
    unsigned channels() const;
    // Decodes the next row into `out` (width * channels bytes); false after the last
    // row or on a decoder error, after which every call is false.
    bool read_row(base::Byte* out);

private:
    struct State;
    explicit RowReader(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

struct EncodeSettings {
    int quality = 75;  // 1..100, clamped
    // A JFIF density (units 1: dots per inch, 2: per centimetre); none for the encoder's default.
    std::uint8_t density_units = 0;
    std::uint16_t density_x = 0;
    std::uint16_t density_y = 0;
    std::optional<base::ByteView> icc;  // written as the picture's profile
};

// A baseline JPEG of 8-bit grey (channels 1) or RGB (channels 3) samples, row by row;
// none when the samples don't fill the picture or the encoder fails.
std::optional<base::ByteVec> encode(base::ByteView samples, std::uint32_t width, std::uint32_t height,
                                    unsigned channels, const EncodeSettings& settings);

}  // namespace zantorel::filters::jpeg
