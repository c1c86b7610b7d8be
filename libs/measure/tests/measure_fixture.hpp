// What the measurement tests share: small documents built from object texts and
// content streams, saving and reopening them, files changed by qpdf's JSON update,
// and the scales most tests measure with.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "annot_fixture.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/save.hpp"
#include "zantorel/measure/model.hpp"

namespace zantorel::measure::testing {

using annot::testing::dict;
using annot::testing::have_tool;
using annot::testing::parse;
using annot::testing::run_command;
using annot::testing::TempDir;

// Catalog 1, Pages 2 and one page 3 with MediaBox [0 0 612 792] and the extra keys;
// the further objects are numbered from 4.
inline cos::Document page_document(std::string_view page_keys, const std::vector<std::string>& objects = {}) {
    std::vector<std::string> all{"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + std::string(page_keys) +
                                     " >>"};
    all.insert(all.end(), objects.begin(), objects.end());
    return annot::testing::document_of(all);
}

// A stream object of the dictionary text (without Length) and the bytes.
inline cos::Object stream_object(std::string_view dict_text, std::string_view bytes) {
    return cos::Object::stream(cos::Stream::make(dict(dict_text), bytes));
}

// A page whose Contents is object 4 holding the content; more objects from 5.
inline cos::Document content_document(std::string_view content, std::string_view resources = "<< >>",
                                      const std::vector<std::string>& objects = {}) {
    cos::Document doc =
        page_document("/Contents 4 0 R /Resources " + std::string(resources), std::vector<std::string>{"null"});
    doc.set_object(4, 0, stream_object("<< >>", content));
    for (std::size_t i = 0; i < objects.size(); ++i)
        doc.set_object(static_cast<std::uint32_t>(5 + i), 0, parse(objects[i]));
    return doc;
}

inline base::SharedBytes saved(const cos::Document& doc) {
    cos::SaveOptions options;
    options.object_streams = false;
    auto bytes = doc.save(options);
    EXPECT_TRUE(bytes) << (bytes ? "" : bytes.error().message());
    return base::SharedBytes(bytes ? std::move(*bytes) : base::ByteVec());
}

inline cos::Document reopened(const base::SharedBytes& bytes) {
    auto doc = cos::Document::open_without_password(bytes);
    EXPECT_TRUE(doc) << (doc ? "" : doc.error().message());
    return doc ? std::move(*doc) : cos::Document::create();
}

inline std::filesystem::path write_file(const TempDir& dir, std::string_view name, const base::SharedBytes& bytes) {
    return dir.write(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

inline base::SharedBytes read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    return base::SharedBytes::copy_of(text);
}

// The file after `qpdf --update-from-json` with the JSON text (qpdf's own file form).
inline base::SharedBytes updated_by_qpdf(const TempDir& dir, const base::SharedBytes& input, std::string_view json) {
    const auto in = write_file(dir, "in.pdf", input);
    const auto update = dir.write("update.json", json);
    const auto out = dir.file("out.pdf");
    const auto r = run_command("qpdf '" + in.string() + "' --update-from-json='" + update.string() + "' '" +
                               out.string() + "'");
    EXPECT_EQ(r.status, 0) << r.output;
    return read_file(out);
}

}  // namespace zantorel::measure::testing

namespace zantorel::measure {

inline void PrintTo(const MeasureScale& s, std::ostream* os) {
    *os << "{" << s.distance_unit << ", " << s.area_unit << ", \"" << s.ratio << "\", x " << s.x << ", y " << s.y
        << ", d " << s.distance_factor << ", a " << s.area_factor << ", precision " << int(s.precision) << "}";
}
template <class T>
void PrintTo(const MeasureResult<T>& r, std::ostream* os) {
    if (!r) {
        *os << "error: " << r.error().message();
    } else if constexpr (!std::is_void_v<T>) {
        ::testing::internal::UniversalPrint(*r, os);
    } else {
        *os << "success";
    }
}

}  // namespace zantorel::measure

namespace zantorel::measure::testing {

// Whether both documents hold the same objects with the same values and trailer.
inline bool same_objects(const cos::Document& a, const cos::Document& b) {
    if (a.object_numbers() != b.object_numbers() || !(a.trailer() == b.trailer())) return false;
    for (const std::uint32_t n : a.object_numbers())
        if (!(*a.get_object(n) == *b.get_object(n))) return false;
    return true;
}

// 1 pt = factor mm at two decimals.
inline MeasureScale mm_scale(double factor = 0.5, std::uint8_t precision = 2) {
    return MeasureScale{"mm", "mm^2", "1 pt = ratio", factor, factor, 1, 1, precision};
}

}  // namespace zantorel::measure::testing
