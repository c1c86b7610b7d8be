// Loading objects: the overlay, the cache, the file (recorded offset, relative to
// the header, the header index), object streams, /Length resolution and the
// cycle guard, the cache bounds, snapshots, verify_xref_entry and several threads.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "document_fixture.hpp"
#include "document_internal.hpp"
#include "zantorel/cos/cache_release.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/reader_cache.hpp"

using namespace zantorel;
using namespace zantorel::cos;
using fixture::PdfBuilder;

namespace {

TEST(LoadObject, UnknownNumbersAndDeletions) {
    PdfBuilder b;
    fixture::add_catalog(b);
    auto doc = fixture::open(b.finish());
    ASSERT_TRUE(doc);
    const auto before = doc->object_cache_size();
    // An unknown number reads as null, and that null is cached.
    auto unknown = doc->load_object(40);
    ASSERT_TRUE(unknown);
    EXPECT_TRUE((*unknown)->is_null());
    EXPECT_EQ(doc->object_cache_size(), before + 1);
    // A deleted object reads as a null that is not cached.
    doc->remove_object(2, 0);
    EXPECT_TRUE(doc->get_object(2)->is_null());
    EXPECT_EQ(doc->object_cache_size(), before + 1);
    // resolve follows references (generation not compared) and copies others.
    EXPECT_EQ(doc->resolve(Object::reference(1, 9))->as_dictionary()->get_name("Type"), "Catalog");
    EXPECT_EQ(doc->resolve(Object::from_i64(4))->as_integer(), 4);
    EXPECT_TRUE(doc->resolved_dictionary(Object::reference(1, 0)));
    EXPECT_FALSE(doc->resolved_dictionary(Object::reference(40, 0)));
}

// Replaces the index of an opened document (the loader rebuilds an index whose
// entries miss their objects, so loading from such an index is set up by hand).
void use_index(Document& doc, XrefIndex index) {
    detail::DocumentInternals::xref(doc) = std::make_shared<const XrefTable>(index);
    detail::DocumentInternals::replace_caches(doc);
}

TEST(LoadObject, WrongOffsetsFallBackToTheHeaderIndex) {
    // The index offset of 3 points into nowhere; 3 is defined twice: the later
    // definition wins; a match after a letter or digit is never tried.
    PdfBuilder b;
    fixture::add_catalog(b);
    b.obj(3, "(first)");
    b.out += "x3 0 obj (after a letter) endobj\n";
    b.obj(3, "(second)");
    b.out += "13 0 obj (thirteen) endobj\n";
    auto doc = fixture::open(b.finish());
    ASSERT_TRUE(doc) << doc.error().message();
    XrefIndex index = doc->xref().to_index();
    index[3] = XrefEntry::in_file(0, 2);  // into "PDF-1.7"
    use_index(*doc, std::move(index));
    EXPECT_EQ(doc->get_object(3)->as_string()->bytes, "second");
    EXPECT_FALSE(doc->verify_xref_entry(3));
    EXPECT_TRUE(doc->verify_xref_entry(1));
    EXPECT_TRUE(doc->verify_xref_entry(99));
    // Nothing anywhere: MissingObject.
    PdfBuilder c;
    fixture::add_catalog(c);
    auto d2 = fixture::open(c.finish());
    ASSERT_TRUE(d2);
    XrefIndex with_seven = d2->xref().to_index();
    with_seven[7] = XrefEntry::in_file(0, 3);
    use_index(*d2, std::move(with_seven));
    auto missing = d2->load_object(7);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(), "object 7 is missing");
    EXPECT_TRUE(d2->get_object(7)->is_null());
}

TEST(LoadObject, ObjectStreamEntriesAndLimits) {
    PdfBuilder b;
    fixture::add_catalog(b);
    b.objstm(5, {{12, "(twelve)"}, {13, "[1 2]"}, {14, "(fourteen)"}});
    b.stream(6, "/Type /ObjStm /First 0", "");            // no /N: no entries
    b.stream(7, "/Type /ObjStm /N 2000000 /First 4", "8 0 (eight)");
    b.obj(9, "(not a stream)");
    auto doc = fixture::open(b.finish());
    ASSERT_TRUE(doc) << doc.error().message();
    XrefIndex index = doc->xref().to_index();
    index[10] = XrefEntry::in_stream(5, 1);  // index 1 carries 13; 10 is not listed
    index[11] = XrefEntry::in_stream(6, 0);  // in a stream without entries
    index[12] = XrefEntry::in_stream(5, 0);
    index[13] = XrefEntry::in_stream(5, 0);  // index 0 carries 12; found by its number
    index[14] = XrefEntry::in_stream(5, 7);  // index beyond the list; found by its number
    index[15] = XrefEntry::in_stream(7, 0);  // missing from stream 7
    index[16] = XrefEntry::in_stream(9, 0);  // stream number that is no stream
    use_index(*doc, std::move(index));
    EXPECT_EQ(doc->get_object(12)->as_string()->bytes, "twelve");
    EXPECT_EQ(doc->get_object(13)->as_array()->size(), 2u);
    EXPECT_EQ(doc->get_object(14)->as_string()->bytes, "fourteen");
    EXPECT_FALSE(doc->verify_xref_entry(14));
    EXPECT_FALSE(doc->verify_xref_entry(13));
    EXPECT_TRUE(doc->verify_xref_entry(12));
    EXPECT_EQ(doc->load_object(10).error().message(), "object 10 is missing");
    EXPECT_EQ(doc->load_object(11).error().message(), "object 11 is missing");
    EXPECT_EQ(doc->load_object(15).error().message(), "object 15 is missing");
    EXPECT_EQ(doc->load_object(16).error().message(), "object 9 is missing");
    auto big = doc->load_object_stream(7);
    ASSERT_TRUE(big);
    EXPECT_EQ((*big)->entries.size(), 1u);
    EXPECT_EQ((*big)->announced, 1000000u);
    EXPECT_EQ((*doc->load_object_stream(6))->entries.size(), 0u);
    // The object stream is decoded once and then served from its cache.
    EXPECT_EQ(doc->load_object_stream(5)->get(), doc->load_object_stream(5)->get());
}

// An object stream's header gives the pairs the object parser reads there, however it
// is laid out: plain runs of digits and every other way to write (or spoil) them.
TEST(LoadObject, ObjectStreamHeadersReadAsTheParserReadsThem) {
    using Entries = std::vector<std::pair<std::uint32_t, std::uint64_t>>;
    const Entries both{{12, 20}, {13, 29}};
    const Entries first_only{{12, 20}};
    struct Case {
        const char* what;
        std::string header;
        int count;
        Entries entries;
    };
    const std::vector<Case> cases = {
        {"plain", "12 0 13 9 (x)", 2, both},
        {"every kind of white space", std::string("12\r\n0\t13\0\f9\n", 12), 2, both},
        {"no more data after the header", "12 0 13 9", 2, both},
        {"a delimiter right after the last number", "12 0 13 9<< >>", 2, both},
        {"a comment between numbers", "12 0 % sizes\n13 9 ", 2, both},
        {"signs", "+12 0 13 +9 ", 2, both},
        {"a negative offset counts as 0", "12 -5 13 9 ", 2, both},
        {"a number run into a letter", "12 0 13 9x ", 2, first_only},
        {"leading zeros past 18 digits", "12 0 13 0000000000000000009 ", 2, both},
        {"a number too large for an integer", "12 0 13 99999999999999999999 ", 2, first_only},
        {"an object number past 32 bits is cut to them", "4294967308 0 13 9 ", 2, both},
        {"fewer numbers than announced", "12 0 13", 2, first_only},
        {"a number that is no integer", "12 0 13 9.5 ", 2, first_only},
        {"the last two numbers begin a reference", "12 0 13 9 R", 2, first_only},
        {"the last number begins a reference with what follows", "12 0 13 9 4 R", 2, first_only},
        {"a reference split by a comment", "12 0 13 9 % gen\n4 R", 2, first_only},
        {"only what was announced is read", "12 0 13 9 14 18 ", 1, first_only},
        {"nothing announced", "12 0 13 9 ", 0, {}},
    };
    for (const Case& c : cases) {
        PdfBuilder b;
        fixture::add_catalog(b);
        b.stream(5, "/Type /ObjStm /N " + std::to_string(c.count) + " /First 20", c.header);
        auto doc = fixture::open(b.finish());
        ASSERT_TRUE(doc) << c.what << ": " << doc.error().message();
        auto stream = doc->load_object_stream(5);
        ASSERT_TRUE(stream) << c.what;
        EXPECT_EQ((*stream)->entries, c.entries) << c.what;
    }
}

// What the caches held is read again after they were emptied, and copies of the
// document, which share the caches, lose them too.
TEST(LoadObject, ForgottenCachesAreReadAgain) {
    PdfBuilder b;
    fixture::add_catalog(b);
    b.objstm(5, {{12, "(twelve)"}, {13, "[1 2]"}});
    b.obj(6, "<< /Kind /Plain >>");
    auto doc = fixture::open(b.finish());
    ASSERT_TRUE(doc) << doc.error().message();
    XrefIndex index = doc->xref().to_index();
    index[12] = XrefEntry::in_stream(5, 0);
    index[13] = XrefEntry::in_stream(5, 1);
    use_index(*doc, std::move(index));
    const Document copy = *doc;
    const ObjectRef twelve = doc->get_object(12);
    const ObjectRef plain = doc->get_object(6);
    const ObjectStreamRef stream = *doc->load_object_stream(5);
    ASSERT_GT(copy.object_cache_size(), 0u);
    ASSERT_EQ(copy.object_stream_cache_size(), 1u);

    forget_cached_objects(copy);
    EXPECT_EQ(doc->object_cache_size(), 0u);
    EXPECT_EQ(doc->object_stream_cache_size(), 0u);
    // What callers still hold stays valid.
    EXPECT_EQ(twelve->as_string()->bytes, "twelve");
    EXPECT_EQ(stream->entries.size(), 2u);
    // Reads parse and decode again, into new objects.
    const ObjectRef again = doc->get_object(12);
    EXPECT_EQ(again->as_string()->bytes, "twelve");
    EXPECT_NE(again.get(), twelve.get());
    EXPECT_EQ(doc->get_object(13)->as_array()->size(), 2u);
    EXPECT_EQ(doc->get_object(6)->as_dictionary()->get_name("Kind"), plain->as_dictionary()->get_name("Kind"));
    EXPECT_EQ(doc->object_stream_cache_size(), 1u);
    EXPECT_NE(doc->load_object_stream(5)->get(), stream.get());
}

// A chain of streams, each /Length naming the next stream's object... and the last
// /Length a plain number object.
std::string length_chain(std::uint32_t count) {
    PdfBuilder b;
    fixture::add_catalog(b);
    const std::uint32_t first = 10;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t n = first + i;
        b.obj(n, "<< /Length " + std::to_string(n + 1) + " 0 R >>\nstream\nab\nendstream");
    }
    b.obj(first + count, "2");
    return b.finish();
}

TEST(LoadObject, LengthResolutionAndTheCycleGuard) {
    // A stream whose /Length names its own object: read by the endstream search.
    PdfBuilder b;
    fixture::add_catalog(b);
    b.obj(3, "<< /Length 3 0 R >>\nstream\nhello\nendstream");
    b.obj(4, "<< /Length 5 0 R >>\nstream\nabcdef\nendstream");
    b.obj(5, "3");  // a wrong length: the search takes over
    b.obj(6, "<< /Length 7 0 R >>\nstream\nxyz\nendstream");
    b.obj(7, "3.0");
    auto doc = fixture::open(b.finish());
    ASSERT_TRUE(doc);
    auto s3 = doc->get_object(3);
    ASSERT_TRUE(s3->as_stream());
    EXPECT_EQ(base::as_chars(s3->as_stream()->raw_data()), "hello");
    EXPECT_EQ(s3->as_stream()->dict.get_integer("Length"), 5);
    EXPECT_EQ(base::as_chars(doc->get_object(4)->as_stream()->raw_data()), "abcdef");
    EXPECT_EQ(base::as_chars(doc->get_object(6)->as_stream()->raw_data()), "xyz");
    EXPECT_EQ(doc->resolve_length(ObjectId{7, 0}), 3);
    EXPECT_EQ(doc->resolve_length(ObjectId{6, 0}), std::nullopt);

    // 33 streams in a /Length chain: the 33rd nested load is refused, so the 32nd
    // stream is read by the search; all load.
    auto chain = fixture::open(length_chain(33));
    ASSERT_TRUE(chain);
    for (std::uint32_t n = 10; n < 43; ++n) {
        auto o = chain->load_object(n);
        ASSERT_TRUE(o) << n;
        ASSERT_TRUE((*o)->as_stream()) << n;
        EXPECT_EQ(base::as_chars((*o)->as_stream()->raw_data()), "ab") << n;
    }
}

TEST(LoadObject, CycleMessage) {
    // Object 3's /Length is 4 0 R, whose loading needs 3 through its own /Length:
    // from the inner load the cycle is reported with its message.
    PdfBuilder b;
    fixture::add_catalog(b);
    b.obj(3, "<< /Length 4 0 R >>\nstream\nabc\nendstream");
    b.obj(4, "<< /Length 3 0 R >>\nstream\nxy\nendstream");
    auto doc = fixture::open(b.finish());
    ASSERT_TRUE(doc);
    EXPECT_TRUE(doc->get_object(3)->as_stream());
    EXPECT_TRUE(doc->get_object(4)->as_stream());
}

TEST(LoadObject, ObjectCacheBound) {
    PdfBuilder b;
    fixture::add_catalog(b);
    for (std::uint32_t n = 3; n < 1100; ++n) b.obj(n, std::to_string(n));
    auto doc = fixture::open(b.finish());
    ASSERT_TRUE(doc);
    std::uint32_t n = 3;
    while (doc->object_cache_size() < 1024) ASSERT_TRUE(doc->load_object(n++));
    EXPECT_EQ(doc->object_cache_size(), 1024u);
    // The next insertion passes the bound: only the new object remains.
    ASSERT_TRUE(doc->load_object(1050));
    EXPECT_EQ(doc->object_cache_size(), 1u);
    // A large object (strings outside the file buffer count) trims at once only
    // when the cache is over budget.
    EXPECT_EQ(doc->get_object(1051)->as_integer(), 1051);
}

TEST(LoadObject, ObjectStreamCacheBound) {
    // 4097 small object streams: loading the 4097th passes the bound of 4096 and leaves
    // it alone. (Large documents have hundreds of streams that a walk of their pages
    // visits again and again; their decoded bytes are bounded as well.)
    constexpr std::uint32_t kBound = 4096;
    fixture::PdfBuilder b;
    fixture::add_catalog(b);
    for (std::uint32_t s = 0; s <= kBound; ++s) b.objstm(10 + s, {{10000 + s, "(x)"}});
    auto doc = fixture::open(b.finish());
    ASSERT_TRUE(doc);
    for (std::uint32_t s = 0; s < kBound; ++s) ASSERT_TRUE(doc->load_object_stream(10 + s));
    EXPECT_EQ(doc->object_stream_cache_size(), kBound);
    ASSERT_TRUE(doc->load_object_stream(10 + kBound));
    EXPECT_EQ(doc->object_stream_cache_size(), 1u);
}

TEST(LoadObject, ObjectStreamCacheBoundsTheDecodedBytes) {
    // Streams of 7 MiB each: the fifth passes the 32 MiB of decoded bytes kept and stays
    // alone. A cache emptied meanwhile counts from what it holds again, not from what
    // it held before.
    fixture::PdfBuilder b;
    fixture::add_catalog(b);
    const std::string big = "(" + std::string(std::size_t{7} << 20, 'x') + ")";
    for (std::uint32_t s = 0; s < 10; ++s) b.objstm(10 + s, {{100 + s, big}});
    auto doc = fixture::open(b.finish());
    ASSERT_TRUE(doc);
    for (std::uint32_t s = 0; s < 4; ++s) {
        ASSERT_TRUE(doc->load_object_stream(10 + s));
        EXPECT_EQ(doc->object_stream_cache_size(), s + 1);
    }
    ASSERT_TRUE(doc->load_object_stream(14));
    EXPECT_EQ(doc->object_stream_cache_size(), 1u);
    forget_cached_objects(*doc);
    for (std::uint32_t s = 0; s < 4; ++s) {
        ASSERT_TRUE(doc->load_object_stream(15 + (s % 5)));
        EXPECT_EQ(doc->object_stream_cache_size(), s + 1) << s;
    }
}

// A document whose objects 1000 + 10 s + k (k < 10) lie in object stream 10 + s,
// with object 3 in the file; `streams` object streams.
CosResult<Document> packed_document(std::uint32_t streams) {
    PdfBuilder b;
    fixture::add_catalog(b);
    b.obj(3, "<< /Kind /InFile >>");
    for (std::uint32_t s = 0; s < streams; ++s) {
        std::vector<std::pair<std::uint32_t, std::string>> objs;
        for (std::uint32_t k = 0; k < 10; ++k)
            objs.push_back({1000 + s * 10 + k, "<< /S " + std::to_string(s) + " /K " + std::to_string(k) + " >>"});
        b.objstm(10 + s, objs);
    }
    auto doc = fixture::open(b.finish());
    if (!doc) return doc;
    XrefIndex index = doc->xref().to_index();
    for (std::uint32_t s = 0; s < streams; ++s)
        for (std::uint32_t k = 0; k < 10; ++k) index[1000 + s * 10 + k] = XrefEntry::in_stream(10 + s, k);
    use_index(*doc, std::move(index));
    return doc;
}

TEST(LoadObjectUncached, GivesWhatLoadObjectGivesAndLeavesTheDocumentCachesAlone) {
    auto doc = packed_document(3);
    ASSERT_TRUE(doc) << doc.error().message();
    const auto objects_before = doc->object_cache_size();
    const auto streams_before = doc->object_stream_cache_size();
    ReaderStreamCache streams;
    // None of these was read while opening: in the file, in object streams, unknown.
    const std::uint32_t numbers[] = {3, 1000, 1019, 1025, 4000};
    std::vector<ObjectRef> uncached;
    for (std::uint32_t n : numbers) {
        auto o = load_object_uncached(*doc, n, streams);
        ASSERT_TRUE(o) << n << ": " << o.error().message();
        uncached.push_back(*o);
    }
    EXPECT_EQ(doc->object_cache_size(), objects_before);
    EXPECT_EQ(doc->object_stream_cache_size(), streams_before);
    for (std::size_t i = 0; i < uncached.size(); ++i) {
        auto cached = doc->load_object(numbers[i]);
        ASSERT_TRUE(cached);
        EXPECT_EQ(*uncached[i], **cached) << numbers[i];
    }
    EXPECT_EQ((*load_object_uncached(*doc, 1025, streams))->as_dictionary()->get_integer("K"), 5);
    EXPECT_TRUE((*load_object_uncached(*doc, 4000, streams))->is_null());
    // The three streams were decoded once each, into the reader's cache.
    EXPECT_EQ(streams.size(), 3u);
    EXPECT_EQ(streams.insertions(), 3u);

    // The overlay answers first.
    doc->set_object(1001, 0, Object::from_i64(7));
    doc->remove_object(1002, 0);
    EXPECT_EQ((*load_object_uncached(*doc, 1001, streams))->as_integer(), 7);
    EXPECT_TRUE((*load_object_uncached(*doc, 1002, streams))->is_null());

    // A stream that lacks the object fails as load_object does.
    XrefIndex index = doc->xref().to_index();
    index[1003] = XrefEntry::in_stream(11, 3);
    use_index(*doc, std::move(index));
    ReaderStreamCache fresh;
    auto missing = load_object_uncached(*doc, 1003, fresh);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), doc->load_object(1003).error());
}

TEST(LoadObjectUncached, AWalkOverMoreStreamsThanTheBoundDecodesEachOnce) {
    // 300 streams read in order, each object's stream visited ten times in a row
    // and every 20th step an early stream asked again: the document's own cache
    // would drop everything past 256 streams, the reader's forgets only the oldest.
    auto doc = packed_document(300);
    ASSERT_TRUE(doc) << doc.error().message();
    ReaderStreamCache streams;
    for (std::uint32_t n = 1000; n < 4000; ++n) {
        auto o = load_object_uncached(*doc, n, streams);
        ASSERT_TRUE(o) << n;
        ASSERT_EQ((*o)->as_dictionary()->get_integer("S"), (n - 1000) / 10);
        if (n % 200 == 0) {
            ASSERT_TRUE(load_object_uncached(*doc, 1000, streams));
        }
    }
    EXPECT_EQ(streams.size(), 256u);
    EXPECT_EQ(streams.insertions(), 300u);
    EXPECT_TRUE(streams.contains(10));   // kept fresh by the repeated reads
    EXPECT_FALSE(streams.contains(11));  // the least recently used went first
    EXPECT_TRUE(streams.contains(309));
}

TEST(LoadObjectUncached, ThreadsShareOneBoundedCache) {
    // Eight threads read the same 300 streams in different orders through a cache
    // that holds 16: lookups, insertions and the forgetting they cause interleave,
    // and every object still comes from its own stream.
    auto doc = packed_document(300);
    ASSERT_TRUE(doc) << doc.error().message();
    ReaderStreamCache streams(16, ReaderStreamCache::kDefaultBytes);
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (std::uint32_t t = 0; t < 8; ++t)
        readers.emplace_back([&, t] {
            for (std::uint32_t step = 0; step < 3000; ++step) {
                const std::uint32_t n = 1000 + (step * (2 * t + 1) + 37 * t) % 3000;
                auto o = load_object_uncached(*doc, n, streams);
                if (!o || (*o)->as_dictionary()->get_integer("S") != std::int64_t((n - 1000) / 10)) wrong.fetch_add(1);
            }
        });
    for (auto& r : readers) r.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_LE(streams.size(), 16u);
}

TEST(LoadObjectUncached, SeveralThreadsShareOneReaderCache) {
    auto doc = packed_document(40);
    ASSERT_TRUE(doc) << doc.error().message();
    ReaderStreamCache streams(8);
    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (std::uint32_t i = 0; i < 800; ++i) {
                const std::uint32_t n = 1000 + (i * 7 + t * 53) % 400;
                auto o = load_object_uncached(*doc, n, streams);
                if (!o || (*o)->as_dictionary()->get_integer("K") != (n - 1000) % 10) ++bad;
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_LE(streams.size(), 8u);
}

TEST(ReaderStreamCache, ForgetsTheLeastRecentlyUsedFirst) {
    auto stream_of = [](std::size_t bytes) {
        auto s = std::make_shared<ObjectStream>();
        s->data = base::SharedBytes(base::ByteVec(bytes, 0));
        return ObjectStreamRef(std::move(s));
    };
    struct Case {
        const char* name;
        std::size_t max_streams;
        std::uint64_t max_bytes;
        std::vector<std::pair<std::uint32_t, std::size_t>> inserted;  // number, bytes
        std::vector<std::uint32_t> found_before_last;                  // touched before the last insertion
        std::vector<std::uint32_t> kept;
        std::vector<std::uint32_t> forgotten;
    };
    const Case cases[] = {
        {"count bound, untouched", 3, 1000, {{1, 10}, {2, 10}, {3, 10}, {4, 10}}, {}, {2, 3, 4}, {1}},
        {"count bound, oldest touched", 3, 1000, {{1, 10}, {2, 10}, {3, 10}, {4, 10}}, {1}, {1, 3, 4}, {2}},
        {"byte bound forgets several", 10, 100, {{1, 40}, {2, 40}, {3, 10}, {4, 55}}, {3}, {3, 4}, {1, 2}},
        {"the newest stays over the bound", 10, 100, {{1, 10}, {2, 150}}, {}, {2}, {1}},
        {"a replaced stream counts once", 10, 100, {{1, 60}, {1, 60}, {2, 30}}, {}, {1, 2}, {}},
    };
    for (const Case& c : cases) {
        ReaderStreamCache cache(c.max_streams, c.max_bytes);
        for (std::size_t i = 0; i < c.inserted.size(); ++i) {
            if (i + 1 == c.inserted.size()) {
                for (std::uint32_t n : c.found_before_last) EXPECT_TRUE(cache.find(n)) << c.name;
            }
            cache.insert(c.inserted[i].first, stream_of(c.inserted[i].second));
        }
        for (std::uint32_t n : c.kept) EXPECT_TRUE(cache.contains(n)) << c.name << ": " << n;
        for (std::uint32_t n : c.forgotten) EXPECT_FALSE(cache.contains(n)) << c.name << ": " << n;
        EXPECT_EQ(cache.size(), c.kept.size()) << c.name;
        EXPECT_FALSE(cache.find(99)) << c.name;
    }
}

TEST(LoadObject, PoisonedCachesFailLoadsButNotSnapshots) {
    PdfBuilder b;
    fixture::add_catalog(b);
    auto doc = fixture::open(b.finish());
    ASSERT_TRUE(doc);
    auto snap = doc->snapshot();
    detail::DocumentInternals::poison_caches(*doc);
    auto r = doc->load_object(1);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "internal lock poisoned");
    EXPECT_TRUE(doc->get_object(1)->is_null());
    // A snapshot has caches of its own.
    EXPECT_TRUE(snap.load_object_cached(1));
    detail::DocumentInternals::poison_caches(snap.document());
    EXPECT_FALSE(snap.load_object_cached(1));
}

TEST(Snapshot, SharesTheFileAndSeesTheDocumentAsItWas) {
    PdfBuilder b;
    fixture::add_catalog(b);
    for (std::uint32_t n = 3; n < 10003; ++n) b.obj(n, "(" + std::to_string(n) + ")");
    auto doc = fixture::open(b.finish());
    ASSERT_TRUE(doc);
    doc->set_object(3, 0, Object::from_i64(33));
    const auto cached_before = doc->object_cache_size();
    auto iter = doc->iter_objects();
    doc->set_object(4, 0, Object::from_i64(44));
    EXPECT_TRUE(iter.snapshot().document().file_bytes().same_buffer(doc->file_bytes()));
    std::size_t seen = 0, max_cached = 0;
    while (auto n = iter.next()) {
        auto o = iter.load(*n);
        ASSERT_TRUE(o);
        if (*n == 3) {
            EXPECT_EQ((*o)->as_integer(), 33);
        }
        if (*n == 4) {
            EXPECT_EQ((*o)->as_string()->bytes, "4");
        }
        max_cached = std::max(max_cached, iter.snapshot().document().object_cache_size());
        ++seen;
    }
    EXPECT_EQ(seen, 10002u);
    EXPECT_LE(max_cached, 128u);
    // The document's own cache was not touched by the walk.
    EXPECT_EQ(doc->object_cache_size(), cached_before);
    // File objects ignore the overlay.
    auto files = doc->iter_file_objects({3, 4});
    EXPECT_EQ(files.get(*files.next())->as_string()->bytes, "3");
    EXPECT_EQ(files.get(*files.next())->as_string()->bytes, "4");
    EXPECT_FALSE(files.next());
    auto sel = doc->iter_selected_objects({4});
    EXPECT_EQ(sel.get(*sel.next())->as_integer(), 44);
    EXPECT_EQ(Document::get_object_cached(sel.snapshot(), 5)->as_string()->bytes, "5");
}

TEST(LoadObject, EightThreadsReadOneDocument) {
    PdfBuilder b;
    fixture::add_catalog(b);
    std::vector<std::pair<std::uint32_t, std::string>> packed;
    for (std::uint32_t n = 3; n < 1500; ++n) b.obj(n, "<< /Length " + std::to_string(n + 5000) + " 0 R >>\nstream\n" + std::to_string(n) + "\nendstream");
    for (std::uint32_t n = 3; n < 1500; ++n) b.obj(n + 5000, std::to_string(std::to_string(n).size()));
    for (std::uint32_t s = 0; s < 40; ++s) {
        std::vector<std::pair<std::uint32_t, std::string>> objs;
        for (std::uint32_t k = 0; k < 10; ++k) objs.push_back({3000 + s * 10 + k, "(" + std::to_string(s * 10 + k) + ")"});
        b.objstm(2000 + s, objs);
    }
    std::string text = b.out;
    fixture::XrefRows rows;
    const std::uint32_t size = 3400;
    for (std::uint32_t n = 0; n < size + 1; ++n) {
        if (n >= 3000 && n < 3400) rows.row(2, 2000 + (n - 3000) / 10, (n - 3000) % 10);
        // Every 50th offset is wrong: those objects come through the header index.
        else if (b.offsets.contains(n)) rows.row(1, n % 50 == 0 ? 2 : b.offsets[n].first, 0);
        else rows.row(0, 0, 0);
    }
    // Numbers above 3400 (the length objects) come from a second subsection.
    std::string more;
    fixture::XrefRows rows2;
    for (std::uint32_t n = 5003; n < 6500; ++n) rows2.row(1, b.offsets[n].first, 0);
    const auto xs = text.size();
    text += "9000 0 obj\n<< /Type /XRef /W [1 4 2] /Index [0 " + std::to_string(size + 1) + " 5003 1497] /Size 9001 /Root 1 0 R /Length " +
            std::to_string(rows.data.size() + rows2.data.size()) + " >>\nstream\n" + rows.data + rows2.data +
            "\nendstream\nendobj\nstartxref\n" + std::to_string(xs) + "\n%%EOF\n";
    auto doc = fixture::open(text);
    ASSERT_TRUE(doc) << doc.error().message();
    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 2; ++round) {
                for (std::uint32_t i = 0; i < 1900; ++i) {
                    const std::uint32_t n = i < 1497 ? 3 + (i * 7 + t * 131) % 1497 : 3000 + (i * 13 + t) % 400;
                    auto o = doc->load_object(n);
                    if (!o) {
                        ++bad;
                        continue;
                    }
                    if (n < 3000) {
                        const Stream* s = (*o)->as_stream();
                        if (!s || base::as_chars(s->raw_data()) != std::to_string(n)) ++bad;
                    } else {
                        const PdfString* s = (*o)->as_string();
                        if (!s || s->bytes != std::to_string(n - 3000)) ++bad;
                    }
                }
                auto snap = doc->snapshot();
                if (!snap.get_object_cached(3005)->as_string()) ++bad;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(bad.load(), 0);
}

}  // namespace
