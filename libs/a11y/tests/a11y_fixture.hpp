// What the accessibility tests share: documents built from object texts, content
// streams and tag trees (with the comment layer's parsing, scratch folder and
// outside commands).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "annot_fixture.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/object.hpp"
#include "zantorel/cos/writer.hpp"

namespace zantorel::a11y::testing {

using annot::testing::dict;
using annot::testing::parse;
using annot::testing::run_command;
using annot::testing::TempDir;

inline cos::ObjectId id(std::uint32_t number) { return cos::ObjectId{number, 0}; }

// One object of a test document: its PDF text, and the data when it is a stream.
struct Obj {
    Obj() = default;
    Obj(std::string t) : text(std::move(t)) {}  // NOLINT: a plain object from its text
    Obj(const char* t) : text(t) {}             // NOLINT
    Obj(std::string t, std::string d, bool compressed) : text(std::move(t)), data(std::move(d)), flate(compressed) {}

    std::string text;
    std::optional<std::string> data;
    // The data is compressed and the dictionary gets /Filter /FlateDecode.
    bool flate = false;
};

inline Obj stream(std::string dict_text, std::string data) { return {std::move(dict_text), std::move(data), false}; }
inline Obj flate(std::string dict_text, std::string data) { return {std::move(dict_text), std::move(data), true}; }

// A document whose objects 1, 2, ... are the given ones, with Root 1 0 R.
inline cos::Document document_of(const std::vector<Obj>& objects) {
    cos::Document doc = cos::Document::create();
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const Obj& o = objects[i];
        cos::Object object = parse(o.text);
        if (o.data) {
            const cos::Dictionary d = object.as_dictionary() ? *object.as_dictionary() : cos::Dictionary();
            const base::ByteView bytes = base::as_bytes(*o.data);
            object = cos::Object::stream(o.flate ? cos::Stream::new_flate(d, bytes) : cos::Stream::make(d, bytes));
        }
        doc.set_object(static_cast<std::uint32_t>(i + 1), 0, std::move(object));
    }
    doc.trailer_mut().set("Root", cos::Object::reference(1, 0));
    return doc;
}

// A catalog (1), a page tree (2) and pages 3, 4, ... each with the content stream that
// follows the pages; `catalog_extra` and `page_extra[i]` are added to their dictionaries.
// Object numbers: 1 catalog, 2 pages, 3 .. 2+n the pages, 3+n .. 2+2n their contents,
// then `more` from 3+2n on.
struct PagesLayout {
    std::vector<std::string> contents;
    std::string catalog_extra = {};
    std::vector<std::string> page_extra = {};
    std::vector<Obj> more = {};
};

inline cos::Document pages_document(const std::vector<std::string>& contents, std::string catalog_extra = {},
                                    std::vector<std::string> page_extra = {}, std::vector<Obj> more = {}) {
    const PagesLayout layout{contents, std::move(catalog_extra), std::move(page_extra), std::move(more)};
    const std::size_t n = layout.contents.size();
    std::vector<Obj> objects;
    objects.push_back({"<< /Type /Catalog /Pages 2 0 R " + layout.catalog_extra + " >>"});
    std::string kids;
    for (std::size_t i = 0; i < n; ++i) kids += std::to_string(3 + i) + " 0 R ";
    objects.push_back({"<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) + " >>"});
    for (std::size_t i = 0; i < n; ++i) {
        const std::string extra = i < layout.page_extra.size() ? layout.page_extra[i] : std::string();
        objects.push_back({"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " +
                           std::to_string(3 + n + i) + " 0 R " + extra + " >>"});
    }
    for (std::size_t i = 0; i < n; ++i) objects.push_back(stream("<< >>", layout.contents[i]));
    for (const Obj& o : layout.more) objects.push_back(o);
    return document_of(objects);
}

inline std::string text_of(const cos::Document& doc, std::uint32_t number) {
    return cos::serialize_object_text(*doc.get_object(number));
}

inline std::string decoded(const cos::Document& doc, std::uint32_t number) {
    const cos::Stream* s = doc.get_object(number)->as_stream();
    EXPECT_NE(s, nullptr) << number;
    if (!s) return {};
    const auto data = s->decoded_data();
    EXPECT_TRUE(data.has_value());
    return data ? std::string(data->begin(), data->end()) : std::string();
}

// A structure element for `tagged`: its type, more entries of its dictionary, and
// its kids: elements (as references), then raw K items (MCIDs, MCR or OBJR
// dictionaries).
struct El {
    std::string type;
    std::string extra;
    std::vector<El> kids;
    std::vector<std::string> items;
};

// Catalog 1 (with `catalog_extra`), pages 2, page 3 (content stream 4), root 5 with
// `root_extra`; the elements from 6 on in pre-order, each with /P; then `more`.
struct Tagged {
    cos::Document doc;
    std::vector<cos::ObjectId> ids;  // the elements in pre-order
};

inline Tagged tagged(const std::vector<El>& top, std::string root_extra = {}, std::vector<Obj> more = {},
                     std::string content = {}, std::string page_extra = {}) {
    std::vector<Obj> objects{{"<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 5 0 R /MarkInfo << /Marked true >> >>"},
                             {"<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                             {"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R " + page_extra + " >>"},
                             stream("<< >>", content),
                             {}};
    std::vector<cos::ObjectId> ids;
    // Numbers in pre-order first, so that kids can be named before they are written.
    std::uint32_t next = 6;
    std::function<std::uint32_t(const El&)> count = [&](const El& e) {
        const std::uint32_t n = next++;
        for (const El& k : e.kids) count(k);
        return n;
    };
    std::vector<std::uint32_t> top_numbers;
    for (const El& e : top) top_numbers.push_back(count(e));
    const std::uint32_t first_more = next;
    objects.resize(first_more - 1);
    next = 6;
    std::function<std::uint32_t(const El&, std::uint32_t)> write = [&](const El& e, std::uint32_t parent) {
        const std::uint32_t n = next++;
        ids.push_back(cos::ObjectId{n, 0});
        std::string kids;
        for (const El& k : e.kids) kids += std::to_string(write(k, n)) + " 0 R ";
        for (const std::string& item : e.items) kids += item + " ";
        objects[n - 1] = {"<< /Type /StructElem /S /" + e.type + " /P " + std::to_string(parent) + " 0 R /K [" + kids +
                          "] " + e.extra + " >>"};
        return n;
    };
    std::string root_kids;
    for (const El& e : top) root_kids += std::to_string(write(e, 5)) + " 0 R ";
    objects[4] = {"<< /Type /StructTreeRoot /K [" + root_kids + "] " + root_extra + " >>"};
    for (Obj& o : more) objects.push_back(std::move(o));
    return {document_of(objects), std::move(ids)};
}

// Whether two documents hold the same objects: their overlays name the same shared
// objects and their trailers are equal.
inline bool same_objects(const cos::Document& a, const cos::Document& b) {
    if (a.overlay().size() != b.overlay().size() || !(a.trailer() == b.trailer())) return false;
    for (const auto& [number, entry] : a.overlay()) {
        const auto other = b.overlay().find(number);
        if (other == b.overlay().end() || other->second.object != entry.object || other->second.kind != entry.kind)
            return false;
    }
    return a.next_object_number() == b.next_object_number();
}

}  // namespace zantorel::a11y::testing
