// Value model: dictionaries, number readings, streams and their decoding, text
// strings, page-label numbering and error texts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "zantorel/cos/object.hpp"

using namespace zantorel;
using namespace zantorel::cos;

namespace {

std::vector<std::string> keys(const Dictionary& d) {
    std::vector<std::string> out;
    for (const auto& [k, v] : d) out.push_back(k);
    return out;
}

Dictionary abc() {
    Dictionary d;
    d.set("A", Object::from_i64(1));
    d.set("B", Object::from_i64(2));
    d.set("C", Object::from_i64(3));
    return d;
}

std::string str(const base::ByteVec& v) { return std::string(v.begin(), v.end()); }

}  // namespace

TEST(Dictionary, SetKeepsPositionAndRemoveKeepsOrder) {
    Dictionary d = abc();
    d.set("B", Object::name("X"));
    EXPECT_EQ(keys(d), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(d.get_name("B"), "X");

    auto removed = d.remove("A");
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->as_integer(), 1);
    EXPECT_EQ(keys(d), (std::vector<std::string>{"B", "C"}));

    EXPECT_FALSE(d.remove("Zzz"));
    EXPECT_EQ(keys(d), (std::vector<std::string>{"B", "C"}));
    EXPECT_FALSE(d.contains_key("A"));
    EXPECT_TRUE(d.contains_key("C"));
}

TEST(Dictionary, FromEntriesKeepsFirstPositionAndLastValue) {
    for (std::size_t filler : {0u, 40u}) {  // small and large (indexed) builds
        Dictionary::Entries entries;
        entries.emplace_back("K", Object::from_i64(1));
        entries.emplace_back("L", Object::from_i64(2));
        for (std::size_t i = 0; i < filler; ++i) entries.emplace_back("F" + std::to_string(i), Object::null());
        entries.emplace_back("K", Object::from_i64(3));
        Dictionary d = Dictionary::from_entries(std::move(entries));
        EXPECT_EQ(d.size(), 2 + filler);
        EXPECT_EQ(d.begin()->first, "K");
        EXPECT_EQ(d.get_integer("K"), 3);
    }
}

TEST(Dictionary, TypedGettersAnswerNothingForOtherKinds) {
    Dictionary d;
    d.set("I", Object::from_i64(7));
    d.set("N", Object::name("Page"));
    d.set("R", Object::reference(ObjectId{4, 0}));
    EXPECT_EQ(d.get_integer("N"), std::nullopt);
    EXPECT_EQ(d.get_integer("R"), std::nullopt);  // references are never followed
    EXPECT_EQ(d.get_name("I"), std::nullopt);
    EXPECT_EQ(d.get_reference("I"), std::nullopt);
    EXPECT_EQ(d.get_reference("R"), (ObjectId{4, 0}));
    EXPECT_EQ(d.get_integer("Missing"), std::nullopt);
}

TEST(Object, IntegerReadings) {
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    struct Case {
        Object value;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {Object::from_i64(-4), -4},
        {Object::from_i32(-5), -5},
        {Object::real(3.0), 3},
        {Object::real(-0.0), 0},
        {Object::real(3.5), std::nullopt},
        {Object::real(std::nan("")), std::nullopt},
        {Object::real(INFINITY), std::nullopt},
        {Object::real(1e300), kMax},
        {Object::real(-1e300), kMin},
        {Object::real(9223372036854775808.0), kMax},
        {Object::real(-9223372036854775808.0), kMin},
        {Object::name("3"), std::nullopt},
        {Object::reference(ObjectId{3, 0}), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value.as_integer(), c.expected) << kind_name(c.value.kind());
    EXPECT_EQ(Object::from_i64(2).as_f64(), 2.0);
    EXPECT_EQ(Object::real(2.5).as_f64(), 2.5);
    EXPECT_EQ(Object::boolean(true).as_f64(), std::nullopt);
}

TEST(Object, KindsAndReaders) {
    Stream s = Stream::make(abc(), std::string_view("xy"));
    Object st = Object::stream(s);
    EXPECT_EQ(static_cast<int>(st.kind()), 8);
    ASSERT_NE(st.as_dictionary(), nullptr);
    EXPECT_EQ(st.as_dictionary()->get_integer("C"), 3);
    EXPECT_EQ(Object::reference(ObjectId{1, 0}).as_dictionary(), nullptr);
    EXPECT_EQ(Object::from_dictionary(abc()).as_stream(), nullptr);
    EXPECT_EQ(Object().kind(), ObjectKind::Null);
    EXPECT_EQ(Object::name("A B").as_name(), "A B");
    EXPECT_EQ(Object::string(PdfString::literal("x")).as_name(), std::nullopt);

    Array a{Object::name("A"), Object::from_i64(1), Object::real(2.0), Object::real(2.5), Object::name("B")};
    EXPECT_EQ(array_names(a), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(array_integers(a), (std::vector<std::int64_t>{1, 2}));
}

TEST(Object, CopyIsDeepButStreamsShareData) {
    Dictionary inner = abc();
    Object original = Object::from_dictionary(inner);
    Object copy = original.clone();
    copy.as_dictionary_mut()->set("A", Object::from_i64(100));
    EXPECT_EQ(original.as_dictionary()->get_integer("A"), 1);

    Object st = Object::stream(Stream::make(abc(), std::string_view("data")));
    Object st2 = st;
    st2.as_stream_mut()->dict.set("A", Object::null());
    EXPECT_EQ(st.as_dictionary()->get_integer("A"), 1);
    EXPECT_TRUE(st.as_stream()->data.same_buffer(st2.as_stream()->data));
}

TEST(Object, OwnedSize) {
    base::SharedBytes file = base::SharedBytes::copy_of(std::string_view("0123456789abcdefghij"));
    Dictionary d;
    d.set("S", Object::string(PdfString::literal("hello")));  // 5 bytes
    d.set("N", Object::name("ignored"));
    Object in_file = Object::stream(Stream::windowed(d, file, 2, 12));
    EXPECT_EQ(in_file.owned_size(file), 5u);

    Object own = Object::stream(Stream::make(d, in_file.as_stream()->raw_data()));
    EXPECT_EQ(own.owned_size(file), 15u);

    Object bad_window = Object::stream(Stream::windowed(d, base::SharedBytes::copy_of(std::string_view("ab")), 1, 9));
    EXPECT_EQ(bad_window.owned_size(file), 5u);

    // Strings nested five deep are not counted.
    Object deep = Object::string(PdfString::literal("abc"));
    std::vector<std::uint64_t> sizes;
    for (int i = 0; i < 6; ++i) {
        sizes.push_back(deep.owned_size(file));
        deep = Object::array(Array{deep});
    }
    EXPECT_EQ(sizes, (std::vector<std::uint64_t>{3, 3, 3, 3, 3, 0}));
}

TEST(Stream, RawDataOfABadWindowIsEmpty) {
    base::SharedBytes buf = base::SharedBytes::copy_of(std::string_view("abcdef"));
    EXPECT_EQ(Stream::windowed({}, buf, 1, 3).raw_data().size(), 2u);
    EXPECT_TRUE(Stream::windowed({}, buf, 4, 2).raw_data().empty());
    EXPECT_TRUE(Stream::windowed({}, buf, 2, 7).raw_data().empty());
    auto decoded = Stream::windowed({}, buf, 2, 7).decoded_data();
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->empty());
}

TEST(Stream, FilterChainPairsNamesWithParameterSlots) {
    auto parse = [](std::string_view filter_json, Object filter, Object parms) {
        Dictionary d;
        d.set("Filter", std::move(filter));
        if (!parms.is_null() || filter_json == "keep-null") d.set("DecodeParms", std::move(parms));
        return Stream::make(d, std::string_view()).filter_chain();
    };
    Dictionary p12;
    p12.set("Predictor", Object::from_i64(12));
    p12.set("Columns", Object::real(5.0));
    p12.set("Colors", Object::real(2.5));  // not an integer: default

    // Non-name elements are dropped before pairing.
    auto chain = parse("", Object::array({Object::name("FlateDecode"), Object::from_i64(5), Object::name("LZWDecode")}),
                       Object::array({Object::null(), Object::from_dictionary(p12)}));
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain[0].kind, filters::FilterKind::Flate);
    EXPECT_EQ(chain[0].predictor, 1);
    EXPECT_EQ(chain[1].kind, filters::FilterKind::LZW);
    EXPECT_EQ(chain[1].predictor, 12);
    EXPECT_EQ(chain[1].columns, 5);
    EXPECT_EQ(chain[1].colors, 1);
    EXPECT_EQ(chain[1].bits_per_component, 8);
    EXPECT_EQ(chain[1].early_change, 1);

    // Crypt is dropped but keeps its slot.
    chain = parse("", Object::array({Object::name("Crypt"), Object::name("FlateDecode")}),
                  Object::array({Object::null(), Object::from_dictionary(p12)}));
    ASSERT_EQ(chain.size(), 1u);
    EXPECT_EQ(chain[0].kind, filters::FilterKind::Flate);
    EXPECT_EQ(chain[0].predictor, 12);

    // A single dictionary pairs with the first filter; a stream element lends its dictionary.
    chain = parse("", Object::name("FlateDecode"), Object::from_dictionary(p12));
    ASSERT_EQ(chain.size(), 1u);
    EXPECT_EQ(chain[0].predictor, 12);
    chain = parse("", Object::array({Object::name("FlateDecode")}),
                  Object::array({Object::stream(Stream::make(p12, std::string_view()))}));
    EXPECT_EQ(chain.at(0).predictor, 12);

    // References and other kinds give an empty chain / no parameters.
    EXPECT_TRUE(parse("", Object::reference(ObjectId{3, 0}), Object()).empty());
    EXPECT_TRUE(parse("", Object::string(PdfString::literal("FlateDecode")), Object()).empty());
    chain = parse("", Object::name("FlateDecode"), Object::reference(ObjectId{9, 0}));
    EXPECT_EQ(chain.at(0).predictor, 1);
}

// The decoded length a stream states reaches the decoder of a single filter only (it is
// the whole chain's output), and only as a positive integer.
TEST(Stream, StatedLengthReachesASingleFilter) {
    const auto chain_with = [](Object filter, Object length) {
        Dictionary d;
        d.set("Filter", std::move(filter));
        d.set("DL", std::move(length));
        return Stream::make(d, std::string_view()).filter_chain();
    };
    struct Case {
        const char* name;
        Object filter;
        Object length;
        std::vector<std::uint64_t> stated;
    };
    const Case cases[] = {
        {"single filter", Object::name("FlateDecode"), Object::from_i64(5000), {5000}},
        {"two filters", Object::array({Object::name("AHx"), Object::name("FlateDecode")}), Object::from_i64(5000), {0, 0}},
        {"negative", Object::name("FlateDecode"), Object::from_i64(-1), {0}},
        {"not an integer", Object::name("FlateDecode"), Object::name("5000"), {0}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint64_t> stated;
        for (const filters::FilterSpec& step : chain_with(c.filter, c.length)) stated.push_back(step.stated_size);
        EXPECT_EQ(stated, c.stated) << c.name;
    }
    // A stated length that is wrong changes nothing of what is decoded.
    const std::string text(70000, 'x');
    for (const std::int64_t length : {std::int64_t{1}, std::int64_t{70000}, std::int64_t{69999}, std::int64_t{1} << 40}) {
        Dictionary d;
        d.set("DL", Object::from_i64(length));
        const Stream stream = Stream::new_flate(d, base::as_bytes(text));
        auto decoded = stream.decoded_data_limited(1 << 20);
        ASSERT_TRUE(decoded) << length;
        EXPECT_EQ(str(*decoded), text) << length;
        EXPECT_FALSE(stream.decoded_data_limited(text.size() - 1)) << length;
    }
}

TEST(Stream, DecodeEntryPoints) {
    const std::string text = "The quick brown fox jumps over the lazy dog. The quick brown fox.";
    Dictionary d;
    d.set("Filter", Object::name("LZWDecode"));
    d.set("DecodeParms", Object::from_dictionary(abc()));
    d.set("Z", Object::null());
    Stream flate = Stream::new_flate(d, base::as_bytes(text));
    EXPECT_EQ(keys(flate.dict), (std::vector<std::string>{"Filter", "Z"}));
    EXPECT_EQ(flate.dict.get_name("Filter"), "FlateDecode");
    EXPECT_FALSE(flate.dict.contains_key("Length"));

    auto full = flate.decoded_data();
    ASSERT_TRUE(full);
    EXPECT_EQ(str(*full), text);
    auto strict = flate.decoded_data_strict();
    ASSERT_TRUE(strict);
    EXPECT_EQ(str(*strict), text);

    // Limits: exact length passes, one below fails with the filters' message.
    EXPECT_TRUE(flate.decoded_data_limited(text.size()));
    auto over = flate.decoded_data_limited(text.size() - 1);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().kind, CosError::Kind::Decode);

    // Cut-short deflate data: lenient keeps the prefix, strict fails.
    auto raw = flate.raw_data();
    Stream cut = Stream::make(flate.dict, raw.subspan(0, raw.size() / 2));
    auto lenient = cut.decoded_data();
    ASSERT_TRUE(lenient);
    EXPECT_LT(lenient->size(), text.size());
    EXPECT_EQ(str(*lenient), text.substr(0, lenient->size()));
    auto refused = cut.decoded_data_strict();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(),
              "stream data could not be decoded: FlateDecode: corrupt data: unexpected end of deflate data");
}

TEST(Stream, UnfilteredAndUnsupported) {
    Stream plain = Stream::make({}, std::string_view("12345"));
    ASSERT_TRUE(plain.decoded_data_limited(5));
    auto over = plain.decoded_data_limited(4);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().message(),
              "stream data could not be decoded: decoded output exceeds the limit of 4 bytes");
    // The limit is capped at 1 GiB whatever the caller asks for.
    EXPECT_TRUE(plain.decoded_data_limited(std::numeric_limits<std::uint64_t>::max()));

    Dictionary d;
    d.set("Filter", Object::name("DCTDecode"));
    auto dct = Stream::make(d, std::string_view("\xff\xd8")).decoded_data();
    ASSERT_FALSE(dct);
    EXPECT_EQ(dct.error().message(), "stream data could not be decoded: unsupported filter: DCTDecode");
}

TEST(Stream, FirstFilterOnlyLeavesTheRest) {
    // ASCIIHex over Flate: taking off the hex layer yields the zlib bytes.
    const std::string text = "layered stream data";
    Stream flate = Stream::new_flate({}, base::as_bytes(text));
    std::string hex;
    for (auto b : flate.raw_data()) {
        static const char* digits = "0123456789abcdef";
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    hex += ">";
    Dictionary d;
    d.set("Filter", Object::array({Object::name("AHx"), Object::name("FlateDecode")}));
    Stream layered = Stream::make(d, std::string_view(hex));
    auto first = layered.decode_first_filter_strict(kMaxDecodeLimit);
    ASSERT_TRUE(first);
    EXPECT_TRUE(std::equal(first->begin(), first->end(), flate.raw_data().begin(), flate.raw_data().end()));
    auto all = layered.decoded_data_strict();
    ASSERT_TRUE(all);
    EXPECT_EQ(str(*all), text);

    Stream bad = Stream::make(d, std::string_view("4G>"));
    auto err = bad.decode_first_filter_strict(100);
    ASSERT_FALSE(err);
    EXPECT_EQ(err.error().kind, CosError::Kind::Decode);
}

TEST(TextString, Encode) {
    EXPECT_EQ(encode_text_string("two\twords"), PdfString::literal("two\twords"));
    EXPECT_EQ(encode_text_string("caf\xc3\xa9").bytes, std::string("\xfe\xff\x00" "c\x00" "a\x00" "f\x00\xe9", 10));
    const std::string emoji = encode_text_string("\xf0\x9f\x98\x80").bytes;
    EXPECT_EQ(emoji, std::string("\xfe\xff\xd8\x3d\xde\x00", 6));
    EXPECT_FALSE(encode_text_string("\xc3\xa9").hex);
}

TEST(TextString, Decode) {
    struct Case {
        std::string bytes;
        std::string utf8;
    } cases[] = {
        {std::string("\xfe\xff\x00\x41\x00", 5), "A"},
        {std::string("\xfe\xff\xd8\x00", 4), "\xef\xbf\xbd"},
        {std::string("\xfe\xff\xdc\x00\x00\x42", 6), "\xef\xbf\xbd" "B"},
        {std::string("\xfe\xff\xd8\x3d\xde\x00", 6), "\xf0\x9f\x98\x80"},
        {"\x80\x41", "\xe2\x80\xa2" "A"},
        {"\xc3\xa9", "\xc3\xa9"},
        {std::string("\xfe\xff\xfe\xff\x00\x41", 6), "A"},
        {"\xef\xbb\xbf" "x\xff", "x\xef\xbf\xbd"},
        {"\x18\x9f\xa0\xad\x7f", "\xcb\x98\xef\xbf\xbd\xe2\x82\xac\xc2\xad\x7f"},
        {"plain", "plain"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(decode_text_string(c.bytes), c.utf8) << c.bytes;
    // Round trip of arbitrary Unicode text.
    const std::string text = "Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac \xf0\x9f\x98\x80";
    EXPECT_EQ(decode_text_string(encode_text_string(text).bytes), text);
}

TEST(PageLabels, LettersAndRomans) {
    struct Case {
        std::uint64_t n;
        std::size_t cap;
        std::optional<std::string> letters, roman;
    } cases[] = {
        {0, 1024, "a", ""},
        {1, 1024, "a", "i"},
        {26, 1024, "z", "xxvi"},
        {27, 1024, "aa", "xxvii"},
        {52, 1024, "zz", "lii"},
        {53, 1024, "aaa", "liii"},
        {1994, 1024, std::string(77, 'r'), "mcmxciv"},
        {5000, 1024, std::string(193, 'h'), "mmmmm"},
        {4, 1, "d", std::nullopt},
        {5, 0, std::nullopt, std::nullopt},
        {26 * 1024, 1024, std::string(1024, 'z'), std::string(26, 'm') + "dcxxiv"},
        {26 * 1024 + 1, 1024, std::nullopt, std::string(26, 'm') + "dcxxv"},
        {26 * 1024 + 1, 5000, std::nullopt, std::string(26, 'm') + "dcxxv"},
        {std::numeric_limits<std::uint64_t>::max(), 1024, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(page_label_letters(c.n, c.cap), c.letters) << c.n;
        EXPECT_EQ(to_roman(c.n, c.cap), c.roman) << c.n;
    }
    EXPECT_EQ(to_roman(1024000, 1024), std::string(1024, 'm'));
}

TEST(CosError, DisplayTexts) {
    struct Case {
        CosError error;
        std::string text;
    } cases[] = {
        {CosError::not_pdf(), "not a PDF file (no %PDF- header)"},
        {CosError::syntax("unterminated array", 12), "syntax error at byte 12: unterminated array"},
        {CosError::missing_object(9), "object 9 is missing"},
        {CosError::not_dictionary(ObjectId{7, 0}), "object 7 0 R is not a dictionary"},
        {CosError::decode("x"), "stream data could not be decoded: x"},
        {CosError::password_required(), "the document is protected by a password"},
        {CosError::wrong_password(), "the password is incorrect"},
        {CosError::unsupported_security("V 9"), "unsupported security: V 9"},
        {CosError::lock_poisoned(), "internal lock poisoned"},
        {CosError::read_only(), "this document was opened read-only with a decode limit and cannot be saved"},
    };
    int index = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.message(), c.text);
        EXPECT_EQ(static_cast<int>(c.error.kind), index++);
    }
    EXPECT_EQ((ObjectId{12, 3}).to_string(), "12 3 R");
}
