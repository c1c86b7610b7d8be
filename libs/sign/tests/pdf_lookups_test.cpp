// The signature dictionary readers and shared lookups over hand-written files.
#include <algorithm>
#include <iterator>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "document_fixture.hpp"
#include "sign_test_util.hpp"
#include "zantorel/sign/pdf_lookups.hpp"

namespace zantorel::sign {
namespace {

using cos::ObjectId;

cos::Document open_objects(const std::vector<std::pair<std::uint32_t, std::string>>& objects) {
    fixture::PdfBuilder b;
    fixture::add_catalog(b);
    for (const auto& [number, body] : objects) b.obj(number, body);
    auto document = fixture::open(b.finish());
    EXPECT_TRUE(document) << document.error().message();
    return std::move(*document);
}

const cos::Dictionary& dictionary_of(const cos::Document& document, std::uint32_t number) {
    static thread_local cos::ObjectRef kept;
    kept = document.get_object(number);
    return *kept->as_dictionary();
}

TEST(SignatureDictionaries, DocumentTimestampsAmongCandidates) {
    const cos::Document document = open_objects({
        {3, "<< /Type /DocTimeStamp /SubFilter /ETSI.RFC3161 /ByteRange [0 1 2 3] >>"},
        {4, "<< /Type /Sig /SubFilter /ETSI.RFC3161 /ByteRange [0 1 2 3] >>"},
        {5, "<< /SubFilter /ETSI.RFC3161 /ByteRange [0 1 2 3] >>"},
        {6, "<< /Type /Sig /SubFilter /ETSI.CAdES.detached /ByteRange [0 1 2 3] >>"},
        {7, "<< /Type /DocTimeStamp /SubFilter /ETSI.RFC3161 >>"},
        {8, "42"},
        {9, "null"},
    });
    EXPECT_TRUE(is_document_timestamp(dictionary_of(document, 3)));
    EXPECT_TRUE(is_document_timestamp(dictionary_of(document, 4)));
    EXPECT_FALSE(is_document_timestamp(dictionary_of(document, 5)));
    EXPECT_FALSE(is_document_timestamp(dictionary_of(document, 6)));

    // 10 is beyond the table (free); 9 is null with its entry in use.
    EXPECT_EQ(document_timestamps_among(document, {7, 6, 5, 4, 3, 10}), (std::vector<ObjectId>{{4, 0}, {3, 0}}));
    EXPECT_EQ(document_timestamps_among(document, {3, 8}), std::nullopt);
    EXPECT_EQ(document_timestamps_among(document, {3, 9}), std::nullopt);
    EXPECT_EQ(document_timestamps_among(document, std::vector<std::uint32_t>(4097, 3)), std::nullopt);

    bool all_read = true;
    std::vector<std::uint32_t> numbers = document.object_numbers();
    EXPECT_EQ(find_document_timestamps(document, numbers, all_read), (std::vector<ObjectId>{{3, 0}, {4, 0}}));
    EXPECT_TRUE(all_read);
}

// A file of some five thousand objects, most in object streams, with document timestamps
// spread over it (at the ends and where the scan's slices meet) and one object its table
// lists in a stream that lacks it.
struct ManyObjects {
    std::string text;
    std::vector<ObjectId> timestamps;
    std::uint32_t missing = 0;
};

ManyObjects many_objects() {
    constexpr std::uint32_t kPacked = 4800, kPlainEnd = 5000, kPerStream = 100, kFirstStream = 6000;
    const std::set<std::uint32_t> stamped = {3, 1027, 1028, 2048, 3071, kPacked + 2, 4990};
    ManyObjects file;
    file.missing = 4000;
    const auto body = [&](std::uint32_t n) {
        return stamped.contains(n) ? std::string("<< /Type /DocTimeStamp /SubFilter /ETSI.RFC3161 /ByteRange [0 1 2 3] >>")
                                   : "<< /Kind /Filler /N " + std::to_string(n) + " >>";
    };
    fixture::PdfBuilder b;
    fixture::add_catalog(b);
    std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> packed;  // number: stream, index
    for (std::uint32_t first = 3; first < kPacked + 3; first += kPerStream) {
        const std::uint32_t stream = kFirstStream + (first - 3) / kPerStream;
        std::vector<std::pair<std::uint32_t, std::string>> objects;
        for (std::uint32_t n = first; n < first + kPerStream; ++n) {
            packed[n] = {stream, static_cast<std::uint32_t>(objects.size())};
            if (n != file.missing) objects.emplace_back(n, body(n));
        }
        b.objstm(stream, objects);
    }
    for (std::uint32_t n = kPacked + 3; n < kPlainEnd; ++n) b.obj(n, body(n));
    for (std::uint32_t n : stamped) file.timestamps.push_back({n, 0});
    const std::uint32_t xref = kFirstStream + kPacked / kPerStream;
    const std::uint64_t xref_at = b.out.size();
    fixture::XrefRows rows;
    for (std::uint32_t n = 0; n < xref; ++n) {
        if (const auto it = packed.find(n); it != packed.end())
            rows.row(2, it->second.first, static_cast<std::uint32_t>(it->second.second));
        else if (const auto at = b.offsets.find(n); at != b.offsets.end())
            rows.row(1, at->second.first, 0);
        else
            rows.row(0, 0, n == 0 ? 65535 : 0);
    }
    rows.row(1, xref_at, 0);
    file.text = b.out + std::to_string(xref) + " 0 obj\n<< /Type /XRef /W [1 4 2] /Size " + std::to_string(xref + 1) +
                " /Root 1 0 R /Length " + std::to_string(rows.data.size()) + " >>\nstream\n" + rows.data +
                "\nendstream\nendobj\nstartxref\n" + std::to_string(xref_at) + "\n%%EOF\n";
    return file;
}

// What the scan answers, one object after another through the document's own loading.
std::vector<ObjectId> timestamps_one_by_one(const cos::Document& document, const std::vector<std::uint32_t>& numbers,
                                            bool& all_read) {
    std::vector<ObjectId> found;
    for (const std::uint32_t n : numbers) {
        auto loaded = document.load_object(n);
        if (!loaded || !*loaded) {
            all_read = false;
            continue;
        }
        const cos::Dictionary* dictionary = (*loaded)->as_dictionary();
        if (dictionary && is_document_timestamp(*dictionary) && dictionary->contains_key("ByteRange"))
            found.push_back({n, document.generation(n)});
    }
    return found;
}

TEST(SignatureDictionaries, AScanOfThousandsOfObjectsFindsWhatReadingEachFinds) {
    const ManyObjects file = many_objects();
    auto document = fixture::open(file.text);
    ASSERT_TRUE(document) << document.error().message();
    const std::vector<std::uint32_t> all = document->object_numbers();
    ASSERT_GT(all.size(), 4900U);
    std::vector<std::uint32_t> backwards(all.rbegin(), all.rend());
    std::vector<std::uint32_t> without_missing;
    std::ranges::copy_if(all, std::back_inserter(without_missing), [&](std::uint32_t n) { return n != file.missing; });
    const std::vector<std::uint32_t> few = {4990, 12, 3, 1027};
    // What an earlier walk loaded: the objects of odd number, three of the timestamps
    // (3, 1027, 3071) among them, the missing one not.
    LoadedObjects walked;
    for (const std::uint32_t n : all)
        if (n % 2 == 1) walked.emplace(n, document->get_object(n));
    struct Case {
        const char* name;
        const std::vector<std::uint32_t>& numbers;
        const LoadedObjects* loaded = nullptr;
    };
    for (const Case& c : {Case{"every object", all}, Case{"backwards", backwards},
                          Case{"without the missing one", without_missing}, Case{"a few", few},
                          Case{"every object, half of them loaded before", all, &walked},
                          Case{"a few, loaded before", few, &walked}}) {
        bool read_here = true, read_each = true;
        const std::vector<ObjectId> found = find_document_timestamps(*document, c.numbers, read_here, c.loaded);
        EXPECT_EQ(found, timestamps_one_by_one(*document, c.numbers, read_each)) << c.name;
        EXPECT_EQ(read_here, read_each) << c.name;
    }
    bool all_read = true;
    EXPECT_EQ(find_document_timestamps(*document, all, all_read), file.timestamps);
    EXPECT_FALSE(all_read) << "object " << file.missing << " is not in its stream";
    all_read = true;
    EXPECT_EQ(find_document_timestamps(*document, without_missing, all_read), file.timestamps);
    EXPECT_TRUE(all_read);
}

TEST(SignatureDictionaries, NumberArraysAndTextEntries) {
    const cos::Document document = open_objects({
        {3, "<< /ByteRange [0 10 20 4 0 R] /Bad [0 10 (x) 30] /Reason /Because#20I#20can /Empty () "
            "/Name (\\000\\000Jane) /Location 5 0 R /M 7 /Utf16 <FEFF00E9> >>"},
        {4, "30.5"},
        {5, "(Berlin)"},
    });
    const cos::Dictionary& sig = dictionary_of(document, 3);
    EXPECT_EQ(number_array(document, sig, "ByteRange"), (std::vector<double>{0, 10, 20, 30.5}));
    EXPECT_EQ(number_array(document, sig, "Bad"), std::nullopt);
    EXPECT_EQ(number_array(document, sig, "Missing"), std::nullopt);
    EXPECT_EQ(number_array(document, sig, "Reason"), std::nullopt);
    EXPECT_EQ(signature_text_entry(document, sig, "Reason"), "Because I can");
    EXPECT_EQ(signature_text_entry(document, sig, "Empty"), std::nullopt);
    EXPECT_EQ(signature_text_entry(document, sig, "Name"), "Jane");
    EXPECT_EQ(signature_text_entry(document, sig, "Location"), "Berlin");
    EXPECT_EQ(signature_text_entry(document, sig, "M"), std::nullopt);
    EXPECT_EQ(signature_text_entry(document, sig, "Utf16"), "\xC3\xA9");
}

TEST(SignatureLookups, FieldsTransformsAndDictionaries) {
    const cos::Document document = open_objects({
        {3, "<< /T (child) >>"},
        {4, "<< /Subtype /Widget >>"},
        {5, "<< /TransformMethod /DocMDP /TransformParams << /P 2 >> >>"},
        {6, "<< /TransformMethod /FieldMDP >>"},
    });
    const cos::Array kids = {cos::Object::reference(3, 0), cos::Object::reference(4, 0), cos::Object::reference(99, 0),
                             cos::Object::from_i64(1)};
    const FieldKids split = split_field_kids(document, kids);
    EXPECT_EQ(split.fields, (cos::Array{kids[0]}));
    EXPECT_EQ(split.widgets, (cos::Array{kids[1], kids[2], kids[3]}));

    EXPECT_TRUE(docmdp_transform(document, cos::Object::reference(5, 0)));
    EXPECT_EQ(docmdp_transform(document, cos::Object::reference(5, 0))->get_name("TransformMethod"), "DocMDP");
    EXPECT_FALSE(docmdp_transform(document, cos::Object::reference(6, 0)));
    EXPECT_FALSE(docmdp_transform(document, cos::Object::from_i64(5)));

    cos::Dictionary direct;
    direct.set("T", cos::Object::string(cos::PdfString("direct")));
    const auto found = resolved_dictionaries(
        document, {cos::Object::reference(3, 0), cos::Object::from_dictionary(direct), cos::Object::from_i64(2)});
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].id, (ObjectId{3, 0}));
    EXPECT_EQ(found[1].id, std::nullopt);
    EXPECT_EQ(found[1].dictionary, direct);

    EXPECT_EQ(ids_not_in({{3, 0}, {9, 1}, {5, 0}, {1, 0}}, {1, 2, 3, 4}), (std::vector<ObjectId>{{9, 1}, {5, 0}}));
}

TEST(SignatureLookups, NamesHexAndFingerprints) {
    EXPECT_EQ(next_free_signature_name({}, 1), "Signature1");
    EXPECT_EQ(next_free_signature_name({"Signature1", "Signature3"}, 1), "Signature2");
    EXPECT_EQ(next_free_signature_name({"Signature2147483647"}, 2147483647), "Signature2147483648");

    const auto hex = [](std::string_view text) { return decode_hex_text(base::as_bytes(text)); };
    EXPECT_EQ(hex("4a4B"), (base::ByteVec{0x4A, 0x4B}));
    EXPECT_EQ(hex("ABC"), (base::ByteVec{0xAB, 0xC0}));
    EXPECT_EQ(hex("4A 4B"), std::nullopt);
    EXPECT_EQ(hex("4G"), std::nullopt);
    EXPECT_EQ(hex(""), base::ByteVec{});

    for (const std::size_t length : {0u, 100u, 1024u, 1087u, 200000u}) {
        base::ByteVec file(length);
        const auto windows = fingerprint_windows(file);
        ASSERT_EQ(windows.size(), kFingerprintWindows);
        for (std::size_t i = 0; i < windows.size(); ++i) {
            const std::size_t start = static_cast<std::size_t>(windows[i].data() - file.data());
            EXPECT_EQ(start, length <= 1024 ? 0 : i * (length - 1024) / 63) << length;
            EXPECT_EQ(windows[i].size(), std::min<std::size_t>(length, 1024)) << length;
        }
        if (length > 1024) { EXPECT_EQ(windows.back().data() + windows.back().size(), file.data() + file.size()); }
    }
    // The fingerprint against sha256sum of the same windows and length.
    base::ByteVec file(5000);
    for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<base::Byte>(i * 7);
    base::ByteVec joined;
    for (const auto window : fingerprint_windows(file)) joined.insert(joined.end(), window.begin(), window.end());
    joined.insert(joined.end(), {0, 0, 0, 0, 0, 0, 0x13, 0x88});
    const auto dir = zt_sign_test::temp_dir("fingerprint");
    zt_sign_test::write_bytes(dir / "joined", joined);
    const auto expected = zt_sign_test::run("sha256sum " + zt_sign_test::q(dir / "joined"));
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(expected);
    EXPECT_EQ(zt_sign_test::tohex(document_fingerprint(file)), expected->substr(0, 64));

    const auto lines = report_lines({"One line.", "Another."});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].first, "Another.");
    EXPECT_EQ(lines[1].second, ValidationMessage("Another."));
}

}  // namespace
}  // namespace zantorel::sign
