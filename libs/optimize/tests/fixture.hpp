// Small documents written as PDF text for the optimiser's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "zantorel/cos/document.hpp"

namespace zantorel::optimize::testing {

// Objects are written in PDF syntax and numbered from 1 in the order added; object 1
// is the catalog unless `root` says otherwise.
class PdfText {
public:
    int add(std::string body) {
        objects_.push_back(std::move(body));
        return static_cast<int>(objects_.size());
    }
    int reserve() { return add("null"); }
    void set(int number, std::string body) { objects_[static_cast<std::size_t>(number - 1)] = std::move(body); }
    static std::string stream(const std::string& dict, const std::string& data) {
        return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
    }

    cos::Document open(int root = 1, const std::string& trailer_extra = "") const {
        std::string out = "%PDF-1.7\n";
        std::vector<std::size_t> offsets;
        for (std::size_t i = 0; i < objects_.size(); ++i) {
            offsets.push_back(out.size());
            out += std::to_string(i + 1) + " 0 obj\n" + objects_[i] + "\nendobj\n";
        }
        const std::size_t xref = out.size();
        out += "xref\n0 " + std::to_string(objects_.size() + 1) + "\n0000000000 65535 f \n";
        for (const std::size_t offset : offsets) {
            char line[24];
            std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
            out += line;
        }
        out += "trailer\n<< /Size " + std::to_string(objects_.size() + 1);
        if (root > 0) out += " /Root " + std::to_string(root) + " 0 R";
        out += trailer_extra + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        auto doc = cos::Document::open(base::SharedBytes::copy_of(std::string_view(out)), std::nullopt);
        EXPECT_TRUE(doc.has_value()) << (doc ? "" : doc.error().message());
        return std::move(*doc);
    }

private:
    std::vector<std::string> objects_;
};

inline std::string ref(int number) { return std::to_string(number) + " 0 R"; }

// Gray samples of a smooth pattern, `width` x `height` bytes.
inline std::string gray_pattern(int width, int height) {
    std::string out;
    out.reserve(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) out.push_back(static_cast<char>((x * 3 + y * 5) % 256));
    return out;
}

}  // namespace zantorel::optimize::testing
