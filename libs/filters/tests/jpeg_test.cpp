// The JPEG codec's row reader against djpeg, which decodes the same files whole.
#include <gtest/gtest.h>

#include <string>

#include "support.hpp"
#include "zantorel/filters/jpeg.hpp"

namespace zantorel::filters::testing {
namespace {

// A picture of `channels` (1: grey, 3: RGB) with detail in both directions, as a PNM file.
ByteVec pnm_picture(unsigned channels, unsigned width, unsigned height) {
    std::string pnm =
        (channels == 1 ? "P5\n" : "P6\n") + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
            for (unsigned k = 0; k < channels; ++k)
                pnm.push_back(static_cast<char>((x * (3 + k) + y * 5 + (x * y) % 7) % 256));
    return B(pnm);
}

// The samples after a PNM header of three fields (magic, size, maximum).
ByteVec pnm_samples(const ByteVec& pnm) {
    std::size_t at = 0;
    for (int fields = 0; fields < 4; ++at)
        if (pnm[at] == '\n' || pnm[at] == ' ') ++fields;
    return ByteVec(pnm.begin() + static_cast<std::ptrdiff_t>(at), pnm.end());
}

// A JPEG written by cjpeg (grey for one channel, colour for three) and its rows read
// one at a time give what djpeg decodes of the file, row for row, and what decoding it
// whole gives; after the last row none comes.
TEST(JpegRowReader, RowsAreTheOnesDjpegDecodes) {
    struct Case {
        unsigned channels, width, height;
        jpeg::Output output;
    };
    const Case cases[] = {{1, 301, 217, jpeg::Output::Gray}, {3, 259, 151, jpeg::Output::Rgb}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        TempDir dir;
        const auto source = dir.write("in.pnm", pnm_picture(c.channels, c.width, c.height));
        const auto file = run_command("cjpeg -quality 85 '" + source.string() + "'");
        ASSERT_TRUE(file);
        const auto written = dir.write("in.jpg", *file);
        const auto djpeg = run_command("djpeg -pnm '" + written.string() + "'");
        ASSERT_TRUE(djpeg);
        const ByteVec expected = pnm_samples(*djpeg);

        auto reader = jpeg::RowReader::open(*file, c.output);
        ASSERT_TRUE(reader) << reader.error().message;
        EXPECT_EQ(reader->header().width, c.width);
        EXPECT_EQ(reader->header().height, c.height);
        ASSERT_EQ(reader->channels(), c.channels);
        const std::size_t row_bytes = std::size_t{c.width} * c.channels;
        ASSERT_EQ(expected.size(), row_bytes * c.height);
        ByteVec rows;
        ByteVec row(row_bytes);
        while (reader->read_row(row.data())) rows.insert(rows.end(), row.begin(), row.end());
        EXPECT_TRUE(rows == expected) << "the rows differ from djpeg's";
        EXPECT_FALSE(reader->read_row(row.data()));

        auto whole = jpeg::decode(*file, c.output);
        ASSERT_TRUE(whole);
        EXPECT_TRUE(whole->samples == rows);
    }
}

// The reader refuses what decoding whole refuses, before any row: no data, data cut
// off inside the header, and a picture whose samples would take more than the memory
// it may use; a reader moved to another still gives every row.
TEST(JpegRowReader, RefusesWhatTheDecoderRefuses) {
    TempDir dir;
    const auto source = dir.write("in.pgm", pnm_picture(1, 64, 48));
    const auto file = run_command("cjpeg '" + source.string() + "'");
    ASSERT_TRUE(file);

    EXPECT_FALSE(jpeg::RowReader::open(ByteView{}, jpeg::Output::Gray));
    const ByteVec cut(file->begin(), file->begin() + 40);
    const auto cut_reader = jpeg::RowReader::open(cut, jpeg::Output::Gray);
    ASSERT_FALSE(cut_reader);
    EXPECT_FALSE(cut_reader.error().message.empty());

    jpeg::ReadOptions small;
    small.max_memory = 64 * 48 - 1;
    const auto refused = jpeg::RowReader::open(*file, jpeg::Output::Gray, small);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().out_of_memory);
    small.max_memory = 64 * 48 * 3 - 1;
    EXPECT_TRUE(jpeg::RowReader::open(*file, jpeg::Output::Gray, small)) << "grey rows fit";
    EXPECT_FALSE(jpeg::RowReader::open(*file, jpeg::Output::Rgb, small)) << "RGB rows don't";

    auto first = jpeg::RowReader::open(*file, jpeg::Output::Gray);
    ASSERT_TRUE(first);
    jpeg::RowReader moved = std::move(*first);
    ByteVec row(64);
    unsigned rows = 0;
    while (moved.read_row(row.data())) ++rows;
    EXPECT_EQ(rows, 48u);
}

}  // namespace
}  // namespace zantorel::filters::testing
