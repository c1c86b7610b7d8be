// Helpers of the organiser's tests: documents built from object texts, reading
// values back, saving and running outside tools on the result.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <utility>
#include <vector>

#include "../../cos/tests/save_test_util.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/parser.hpp"
#include "zantorel/cos/save.hpp"
#include "zantorel/cos/writer.hpp"
#include "zantorel/organize/page_tree.hpp"

namespace organize_test {

using namespace zantorel;
using cos::Array;
using cos::Dictionary;
using cos::Document;
using cos::Object;
using cos::ObjectId;

inline Object parse(std::string_view text) {
    cos::Lexer lex(text);
    auto o = lex.read_object();
    EXPECT_TRUE(o) << text;
    return o ? *o : Object();
}

inline ObjectId id(std::uint32_t n) { return ObjectId{n, 0}; }

// Stores a stream with the dictionary given as text and the data as stored.
inline void set_stream(Document& doc, std::uint32_t n, std::string_view dict_text, std::string_view data) {
    doc.set_object(n, 0, Object::stream(cos::Stream::make(*parse(dict_text).as_dictionary(), data)));
}

// A document whose objects are given as text. Object 2 is the catalog
// ("<< /Type /Catalog /Pages 1 0 R >>" unless given) and object 1 the page-tree root.
inline Document make_doc(const std::vector<std::pair<std::uint32_t, std::string>>& objects) {
    Document doc = Document::create();
    doc.set_object(2, 0, parse("<< /Type /Catalog /Pages 1 0 R >>"));
    for (const auto& [n, text] : objects) doc.set_object(n, 0, parse(text));
    return doc;
}

// The same objects read from a file: nothing is in the edit overlay.
inline Document loaded_doc(const std::vector<std::pair<std::uint32_t, std::string>>& objects) {
    std::vector<std::pair<std::uint32_t, std::string>> all = objects;
    if (std::none_of(all.begin(), all.end(), [](const auto& o) { return o.first == 2; }))
        all.emplace_back(2, "<< /Type /Catalog /Pages 1 0 R >>");
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    auto doc = save_test::open_text(save_test::classic_pdf(all, "/Root 2 0 R"));
    EXPECT_TRUE(doc) << doc.error().message();
    return std::move(*doc);
}

// Pages 10, 11, ... (count of them) under root 1, each << /Type /Page /Parent 1 0 R
// /MediaBox [0 0 612 792] extra >>, plus further objects.
inline Document pages_doc(std::size_t count, const std::vector<std::string>& page_extra = {},
                          const std::vector<std::pair<std::uint32_t, std::string>>& more = {},
                          const std::string& catalog_extra = "") {
    std::vector<std::pair<std::uint32_t, std::string>> objects;
    std::string kids;
    for (std::size_t i = 0; i < count; ++i) {
        const auto n = static_cast<std::uint32_t>(10 + i);
        kids += std::to_string(n) + " 0 R ";
        objects.emplace_back(n, "<< /Type /Page /Parent 1 0 R /MediaBox [0 0 612 792] " +
                                    (i < page_extra.size() ? page_extra[i] : std::string()) + " >>");
    }
    objects.emplace_back(1, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>");
    objects.emplace_back(2, "<< /Type /Catalog /Pages 1 0 R " + catalog_extra + " >>");
    for (const auto& o : more) objects.push_back(o);
    return make_doc(objects);
}

inline const Object& object(const Document& doc, std::uint32_t n) {
    static thread_local cos::ObjectRef keep;
    keep = doc.get_object(n);
    return *keep;
}

inline Dictionary dict(const Document& doc, ObjectId i) {
    const cos::ObjectRef o = doc.get_object(i.number);
    return o->as_dictionary() ? *o->as_dictionary() : Dictionary();
}

inline Dictionary catalog(const Document& doc) { return dict(doc, *doc.catalog_id()); }

// The compact PDF text of a value, without the space the writer puts between a
// name and a following name or array.
inline std::string text(const Object& o) {
    std::string out;
    for (char c : cos::serialize_object_text(o)) {
        if ((c == '/' || c == '[' || c == '<' || c == '(') && !out.empty() && out.back() == ' ') out.pop_back();
        out.push_back(c);
    }
    return out;
}
inline std::string entry_text(const Document& doc, ObjectId i, std::string_view key) {
    const Dictionary d = dict(doc, i);
    const Object* v = d.get(key);
    return v ? text(*v) : std::string("<absent>");
}

inline std::vector<ObjectId> page_ids(const Document& doc) {
    std::vector<ObjectId> out;
    auto pages = organize::walk_page_tree(doc);
    EXPECT_TRUE(pages) << pages.error().message();
    if (pages)
        for (const auto& p : *pages) out.push_back(p.id);
    return out;
}

// Saves the document as a new file and reads it back.
inline Document round_trip(const Document& doc, std::optional<std::string> password = std::nullopt) {
    auto bytes = cos::write_full(doc, cos::SaveOptions::defaults());
    EXPECT_TRUE(bytes) << bytes.error().message();
    auto reread = Document::open(base::SharedBytes(std::move(*bytes)), std::move(password));
    EXPECT_TRUE(reread) << reread.error().message();
    return std::move(*reread);
}

// Whether any object of the document still refers to an object number at or above
// `first` that does not exist in it, or is null: references that came from
// another document.
inline bool has_dangling_reference(const Document& doc) {
    std::vector<const Object*> stack;
    std::vector<cos::ObjectRef> keep;
    for (std::uint32_t n : doc.object_numbers()) {
        keep.push_back(doc.get_object(n));
        stack.push_back(keep.back().get());
    }
    for (const auto& entry : doc.trailer()) stack.push_back(&entry.second);
    const auto numbers = doc.object_numbers();
    while (!stack.empty()) {
        const Object* o = stack.back();
        stack.pop_back();
        if (auto r = o->as_reference()) {
            if (!std::binary_search(numbers.begin(), numbers.end(), r->number)) return true;
        } else if (const Array* a = o->as_array()) {
            for (const Object& e : *a) stack.push_back(&e);
        } else if (const Dictionary* d = o->as_dictionary()) {
            for (const auto& e : *d) stack.push_back(&e.second);
        }
    }
    return false;
}

// --- files and outside tools ---------------------------------------------------------

using save_test::have_tool;
using save_test::run;
using save_test::RunResult;
using save_test::TempDir;

// What of the corpus files and outside tools a test needs is not installed, if anything.
inline std::optional<std::string> missing_inputs(const std::vector<std::string>& files,
                                                 const std::vector<std::string>& tools) {
    for (const std::string& f : files)
        if (!std::filesystem::exists(f)) return f + " is not installed";
    for (const std::string& t : tools)
        if (!have_tool(t)) return t + " is not installed";
    return std::nullopt;
}

inline std::string file_in(const TempDir& dir, const std::string& name) { return (dir.path / name).string(); }

// Writes the document as a new file.
inline std::string save(const Document& doc, const std::string& path) {
    auto bytes = cos::write_full(doc, cos::SaveOptions::defaults());
    EXPECT_TRUE(bytes) << bytes.error().message();
    if (bytes) (void)base::write_file_atomic(path, *bytes);
    return path;
}

inline Document open_file(const std::string& path, std::optional<std::string> password = std::nullopt) {
    auto bytes = base::read_file(path);
    EXPECT_TRUE(bytes) << path;
    auto doc = Document::open(base::SharedBytes(std::move(*bytes)), std::move(password));
    EXPECT_TRUE(doc) << path << ": " << doc.error().message();
    return std::move(*doc);
}

// qpdf --check passes without warnings.
inline void expect_qpdf_clean(const std::string& path, const std::string& password = "") {
    const RunResult r = save_test::qpdf_check(path, password);
    EXPECT_TRUE(r.ok()) << r.output;
    EXPECT_EQ(r.output.find("WARNING"), std::string::npos) << r.output;
}

inline const std::string kDocs = "/usr/share/doc/texlive-doc/latex/";
inline const std::string kHyperref = kDocs + "pdfmanagement-testphase/hyperref-generic.pdf";
inline const std::string kTextField = kDocs + "pdfmanagement-testphase/l3pdffield-textfield.pdf";
inline const std::string kAnnot = kDocs + "pdfmanagement-testphase/l3pdfannot.pdf";
inline const std::string kMicrotype = kDocs + "microtype/microtype.pdf";
inline const std::string kAttachment = kDocs + "dot2texi/examples/d2tpstexamples.pdf";
inline const std::string kPgfManual = "/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf";

}  // namespace organize_test
