#include <gtest/gtest.h>

#include <string>

#include "pdf_text.hpp"
#include "tavrin/print/sheets/objects.hpp"

namespace tavrin::print {
namespace {

using print_test::PdfText;

std::string as_text(const base::ByteVec& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The stream data read_indirect_object finds in a file text that starts with the object.
std::string stream_data(const std::string& file) {
    ParseBudget budget;
    const auto object = read_indirect_object(base::as_bytes(file), 0, budget);
    if (!object) return "<no object>";
    if (!object->stream) return "<no stream>";
    return file.substr(object->stream->start, object->stream->length);
}

TEST(IndirectObjectTest, StreamDataByLengthOrBySearch) {
    const std::string tail = "\nendobj\n";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"4 0 obj << /Length 5 >>\nstream\nhello\nendstream" + tail, "hello"},
        {"4 0 obj << /Length 5 >> stream\r\nhello endstream" + tail, "hello"},
        {"4 0 obj << /Length 9 0 R >>\nstream\nhello\r\nendstream" + tail, "hello"},
        {"4 0 obj << /Length 1 >>\nstream\nhello-world\r\nendstream" + tail, "hello-world"},
        {"4 0 obj << >>\nstream\nabc\r\nendstream" + tail, "abc"},
        {"4 0 obj << /Length -1 >>\nstream\rabc\nendstream" + tail, "abc"},
        {"4 0 obj << /Length 3 >>\nstream\nabc %c\n endstream" + tail, "abc"},
        {"4 0 obj << /Length 3 >>\nstream\n\nendstream" + tail, ""},
        {"4 0 obj << /Length 3 >>\nstream\nabc", "<no object>"},
        {"4 0 obj [1 2]\nstream\nabc\nendstream", "<no stream>"},
        {"4 0 obj << /Length 3 >>\nendobj", "<no stream>"},
    };
    for (const auto& [file, expected] : cases) EXPECT_EQ(stream_data(file), expected) << file;
}

TEST(IndirectObjectTest, HeaderAndBudget) {
    const std::string file = "xx 7 3 obj << /A (abc) >> endobj 5 0 R 4294967296 0 obj 1 endobj";
    ParseBudget budget;
    const auto object = read_indirect_object(base::as_bytes(file), 2, budget);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->number, 7u);
    EXPECT_FALSE(object->stream);
    EXPECT_EQ(budget.objects, 2u);
    EXPECT_EQ(budget.bytes, 6u);  // the name A and the string's five bytes
    EXPECT_FALSE(read_indirect_object(base::as_bytes(file), 33, budget));  // no obj keyword
    EXPECT_FALSE(read_indirect_object(base::as_bytes(file), 39, budget));  // number past 32 bits
    EXPECT_FALSE(read_indirect_object(base::as_bytes(file), 1000, budget));
    EXPECT_FALSE(budget.exceeded);

    ParseBudget spent;
    spent.objects = ParseBudget::kMaxObjects - 1;
    EXPECT_FALSE(read_indirect_object(base::as_bytes(file), 2, spent));
    EXPECT_TRUE(spent.exceeded);
    EXPECT_EQ(spent.objects, ParseBudget::kMaxObjects - 1);
}

// Decodes the data under the dictionary text; "<fail>" or "<fail, exceeded>" when it fails.
std::string decoded(const std::string& dict, const std::string& stored, ParseBudget& budget) {
    std::string text = dict;
    ObjectParser p(base::as_bytes(text), 0, 1000, 100000);
    const auto d = p.parse_object(0);
    if (!d || !d->as_dictionary()) return "<bad dictionary>";
    const auto out = decode_stream_data(*d->as_dictionary(), base::as_bytes(stored), budget);
    if (!out) return budget.exceeded ? "<fail, exceeded>" : "<fail>";
    return as_text(*out);
}
std::string decoded(const std::string& dict, const std::string& stored) {
    ParseBudget budget;
    return decoded(dict, stored, budget);
}

TEST(StreamDataTest, FiltersAndTheirFaults) {
    const std::string zlib = PdfText::deflated("content");
    const std::string raw = zlib.substr(2, zlib.size() - 6);
    std::string bad_check = zlib;
    bad_check.back() ^= 0x55;
    std::string lines;
    for (int i = 0; i < 4000; ++i) lines += "line " + std::to_string(i * 7919 % 10007) + "\n";
    const std::string whole = PdfText::deflated(lines);
    const std::string cut = whole.substr(0, whole.size() / 2);
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"<< >>", "as stored", "as stored"},
        {"<< /Filter /FlateDecode >>", zlib, "content"},
        {"<< /Filter /Fl >>", zlib, "content"},
        {"<< /Filter [/FlateDecode] >>", zlib, "content"},
        {"<< /Filter [] >>", "as stored", "as stored"},
        {"<< /Filter [/FlateDecode /FlateDecode] >>", zlib, "<fail>"},
        {"<< /Filter /LZWDecode >>", zlib, "<fail>"},
        {"<< /Filter 5 0 R >>", zlib, "<fail>"},
        {"<< /Filter [/FlateDecode 1] >>", zlib, "<fail>"},
        {"<< /Filter /FlateDecode >>", raw, "content"},
        {"<< /Filter /FlateDecode >>", bad_check, "content"},
        {"<< /Filter /FlateDecode >>", "not deflate data", "<fail>"},
        {"<< /Filter /FlateDecode /DecodeParms [<< /Predictor 2 >>] >>", zlib, "<fail>"},
        {"<< /Filter /FlateDecode /DecodeParms << /Predictor 1 >> >>", zlib, "content"},
        {"<< /Filter /FlateDecode /DecodeParms 3 0 R >>", zlib, "content"},
    };
    for (const auto& [dict, stored, expected] : cases) EXPECT_EQ(decoded(dict, stored), expected) << dict;
    // A zlib stream cut short gives what it inflated before the cut.
    const std::string partial = decoded("<< /Filter /FlateDecode >>", cut);
    EXPECT_FALSE(partial.empty());
    EXPECT_NE(partial, "<fail>");
    EXPECT_LT(partial.size(), lines.size());
    EXPECT_EQ(lines.substr(0, partial.size()), partial);
    // The same data without its zlib header is raw deflate data: a fault there keeps nothing.
    EXPECT_EQ(decoded("<< /Filter /FlateDecode >>", cut.substr(2)), "<fail>");
}

TEST(StreamDataTest, LimitsSetTheBudgetFlag) {
    ParseBudget budget;
    EXPECT_EQ(decoded("<< /Filter /FlateDecode >>", PdfText::deflated(std::string(16'777'217, 'x')), budget),
              "<fail, exceeded>");
    ParseBudget exact;
    EXPECT_EQ(decoded("<< /Filter /FlateDecode >>", PdfText::deflated(std::string(16'777'216, 'x')), exact).size(),
              16'777'216u);
    EXPECT_EQ(exact.decoded_bytes, 16'777'216u);

    ParseBudget nearly;
    nearly.decoded_bytes = ParseBudget::kMaxDecodedBytes - 3;
    EXPECT_EQ(decoded("<< >>", "abc", nearly), "abc");
    EXPECT_EQ(nearly.decoded_bytes, ParseBudget::kMaxDecodedBytes);
    EXPECT_EQ(decoded("<< >>", "", nearly), "<fail, exceeded>");

    ParseBudget unknown;
    EXPECT_EQ(decoded("<< /Filter /DCTDecode >>", "x", unknown), "<fail>");
    EXPECT_FALSE(unknown.exceeded);
    ParseBudget over;
    over.objects = ParseBudget::kMaxObjects + 1;
    EXPECT_EQ(decoded("<< >>", "abc", over), "<fail, exceeded>");
}

std::string unpredicted(const std::string& bytes, const std::string& parms, std::uint64_t limit = 1000) {
    std::string text = parms;
    ObjectParser p(base::as_bytes(text), 0, 1000, 100000);
    const auto d = p.parse_object(0);
    const auto out =
        apply_png_predictor(base::ByteVec(bytes.begin(), bytes.end()), d ? d->as_dictionary() : nullptr, limit);
    return out ? as_text(*out) : "<fail>";
}

TEST(PngPredictorTest, RowsAndParameters) {
    const std::string twelve(12, '\0');
    EXPECT_EQ(unpredicted(twelve, "<< /Predictor 12 /Columns 5 >>").size(), 10u);
    EXPECT_EQ(unpredicted(twelve + '\0', "<< /Predictor 12 /Columns 5 >>"), "<fail>");
    EXPECT_EQ(unpredicted("abc", "<< /Predictor 2 >>"), "<fail>");
    EXPECT_EQ(unpredicted("abc", "<< /Predictor 0 >>"), "<fail>");
    EXPECT_EQ(unpredicted("abc", "<< /Predictor -10 >>"), "<fail>");
    EXPECT_EQ(unpredicted("abc", "<< /Predictor 1.5 >>"), "abc");
    EXPECT_EQ(unpredicted("abc", "<< /Predictor 1 /Colors 0 >>"), "abc");
    EXPECT_EQ(unpredicted("abc", "<< /Colors 0 >>"), "abc");
    EXPECT_EQ(unpredicted(twelve, "<< /Predictor 12 /Columns 5 /BitsPerComponent 3 >>"), "<fail>");
    EXPECT_EQ(unpredicted(twelve, "<< /Predictor 12 /Columns 5 /Colors 0 >>"), "<fail>");
    EXPECT_EQ(unpredicted(twelve, "<< /Predictor 12 /Columns 5 /Colors 33 >>"), "<fail>");
    EXPECT_EQ(unpredicted(twelve, "<< /Predictor 12 /Columns 1048577 >>"), "<fail>");
    EXPECT_EQ(unpredicted(twelve, "<< /Predictor 12 /Columns 5 /Colors (x) >>").size(), 10u);
    EXPECT_EQ(unpredicted(twelve, "<< /Predictor 12 /Columns 5 >>", 9), "<fail>");
    EXPECT_EQ(unpredicted(twelve, "<< /Predictor 12 /Columns 5 >>", 4), "<fail>");
    EXPECT_EQ(unpredicted("", "<< /Predictor 15 /Columns 5 >>"), "");

    // Each filter type in turn (one colour, 8 bits, two columns): none, up, left, up,
    // average and Paeth, then a type that does not exist.
    const std::string rows = std::string("\0\1\2", 3) + "\2\1\1" + "\1\3\4" + "\2\1\1" + "\3\2\2" + "\4\1\1";
    EXPECT_EQ(unpredicted(rows, "<< /Predictor 10 /Columns 2 >>"), std::string("\1\2\2\3\3\7\4\10\4\10\5\11", 12));
    EXPECT_EQ(unpredicted(rows + "\5\0\0", "<< /Predictor 10 /Columns 2 >>"), "<fail>");
    // Sixteen bits a sample: the left neighbour is two bytes back.
    EXPECT_EQ(unpredicted(std::string("\1\1\2\3\4", 5), "<< /Predictor 11 /Columns 2 /BitsPerComponent 16 >>"),
              std::string("\1\2\4\6", 4));
}

}  // namespace
}  // namespace tavrin::print
