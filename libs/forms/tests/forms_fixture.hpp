// Small hand-made PDFs for the form tests, and outside programs as oracles.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "zantorel/base/bytes.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/save.hpp"
#include "zantorel/cos/writer.hpp"
#include "zantorel/forms/model.hpp"
#include "zantorel/testing/run_tool.hpp"

namespace zt_forms_test {

using namespace zantorel;

// A file whose objects 1, 2, ... are the bodies; object 1 is the catalog.
inline base::SharedBytes make_pdf(const std::vector<std::string>& bodies) {
    std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t off : offsets) {
        std::string number = std::to_string(off);
        out += std::string(10 - number.size(), '0') + number + " 00000 n \n";
    }
    out += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return base::SharedBytes::copy_of(std::string_view(out));
}

inline cos::Document open_pdf(const std::vector<std::string>& bodies) {
    auto doc = cos::Document::open(make_pdf(bodies), std::nullopt);
    EXPECT_TRUE(doc) << doc.error().message();
    return std::move(*doc);
}

// A catalog with the given AcroForm entries (object 1), one page tree (2) and the
// pages listing the given Annots (3, 4, ...), then the other bodies.
inline std::vector<std::string> form_bodies(const std::string& acroform, const std::vector<std::string>& page_annots,
                                            const std::vector<std::string>& others) {
    std::string kids;
    for (std::size_t i = 0; i < page_annots.size(); ++i) kids += std::to_string(i + 3) + " 0 R ";
    std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R " + acroform + " >>",
                                       "<< /Type /Pages /Kids [" + kids + "] /Count " +
                                           std::to_string(page_annots.size()) + " >>"};
    for (const std::string& annots : page_annots)
        bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" + annots + "] >>");
    bodies.insert(bodies.end(), others.begin(), others.end());
    return bodies;
}

// A form with the one field (object 4, a merged field and widget) on one page; the
// AcroForm's further entries and other bodies from object 5 on.
struct OneField {
    cos::Document doc;
    forms::FormField field;
};
inline OneField one_field(const std::string& field, const std::string& acroform_extra = "",
                          const std::vector<std::string>& others = {}) {
    std::vector<std::string> bodies = {field};
    bodies.insert(bodies.end(), others.begin(), others.end());
    OneField out{open_pdf(form_bodies("/AcroForm << /Fields [4 0 R] " + acroform_extra + " >>", {"4 0 R"}, bodies)),
                 {}};
    const std::vector<forms::FormField> fields = forms::read_form_fields(out.doc);
    if (!fields.empty()) out.field = fields.front();
    return out;
}

inline const forms::FormField* find_field(const std::vector<forms::FormField>& fields, std::string_view name) {
    for (const forms::FormField& f : fields)
        if (f.name == name) return &f;
    return nullptr;
}

// The PDF text of an entry of a stored object (followed through one reference when
// `follow`); "" when absent.
inline std::string entry_of(const cos::Document& doc, std::uint32_t number, std::string_view key, bool follow = false) {
    const cos::ObjectRef object = doc.get_object(number);
    const cos::Dictionary* dict = object->as_dictionary();
    const cos::Object* value = dict ? dict->get(key) : nullptr;
    if (!value) return "";
    return cos::serialize_object_text(follow ? *doc.resolve(*value) : *value);
}

// The decoded data of a stream object.
inline std::string stream_text(const cos::Object& object) {
    const cos::Stream* stream = object.as_stream();
    if (!stream) return "(no stream)";
    const auto data = stream->decoded_data();
    return data ? std::string(base::as_chars(base::ByteView(*data))) : "(undecodable)";
}

// The decoded normal appearance of a widget: AP N, or its entry for the state.
inline std::string normal_appearance(const cos::Document& doc, std::uint32_t widget,
                                     const std::optional<std::string>& state = std::nullopt) {
    const cos::ObjectRef object = doc.get_object(widget);
    const cos::Dictionary* dict = object->as_dictionary();
    const cos::Object* ap = dict ? dict->get("AP") : nullptr;
    if (!ap) return "(no AP)";
    const cos::ObjectRef ap_dict = doc.resolve(*ap);
    const cos::Object* normal = ap_dict->as_dictionary() ? ap_dict->as_dictionary()->get("N") : nullptr;
    if (!normal) return "(no N)";
    cos::ObjectRef face = doc.resolve(*normal);
    if (state) {
        const cos::Object* entry = face->as_dictionary() ? face->as_dictionary()->get(*state) : nullptr;
        if (!entry) return "(no state)";
        face = doc.resolve(*entry);
    }
    return stream_text(*face);
}

// The document saved to a file of that name in the temporary folder.
inline std::filesystem::path save_to_temp(const cos::Document& doc, const std::string& file) {
    const auto bytes = doc.save(cos::SaveOptions::defaults());
    EXPECT_TRUE(bytes) << bytes.error().message();
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("zt_forms_" + std::to_string(::getpid()) + "_" + file);
    std::ofstream out(path, std::ios::binary);
    if (bytes) out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
    return path;
}

using zantorel::testing::have_tool;
using zantorel::testing::tool_output;

// What mutool show prints of the document saved under that file name: the objects or
// commands named by `what`, with its messages.
inline std::optional<std::string> mutool_show(const cos::Document& doc, const std::string& file,
                                              const std::string& what) {
    const std::filesystem::path path = save_to_temp(doc, file);
    std::optional<std::string> shown = tool_output("mutool show '" + path.string() + "' " + what + " 2>&1");
    std::filesystem::remove(path);
    return shown;
}

// Runs a Python script on the input; its standard output.
inline std::optional<std::string> python_oracle(const std::string& script, const std::string& input) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("zt_forms_oracle_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "oracle.py", std::ios::binary) << script;
    std::ofstream(dir / "input.txt", std::ios::binary) << input;
    std::optional<std::string> output =
        tool_output("python3 '" + (dir / "oracle.py").string() + "' < '" + (dir / "input.txt").string() + "'");
    std::filesystem::remove_all(dir);
    return output;
}

}  // namespace zt_forms_test
