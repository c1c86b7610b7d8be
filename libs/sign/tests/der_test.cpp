// The DER reader and writer, and the time conversions.
#include <gtest/gtest.h>

#include "sign_test_util.hpp"
#include "zantorel/sign/der.hpp"

namespace zantorel::sign {
namespace {

using zt_sign_test::tohex;
using zt_sign_test::unhex;

std::string error_of(const SignResult<DerRead>& r) { return r ? "" : r.error().message(); }

TEST(DerReader, ElementErrorsAndLengthForms) {
    struct Case {
        const char* hex;
        bool ber;
        const char* error;  // empty: reads
    };
    const Case cases[] = {
        {"", false, "malformed data: truncated DER"},
        {"30", false, "malformed data: truncated DER length"},
        {"1f00", false, "malformed data: multi-byte DER tags are not supported"},
        {"04850000000001aa", false, "malformed data: unsupported DER length"},
        {"0482ff", true, "malformed data: unsupported DER length"},
        {"0403aa", false, "malformed data: DER element runs past the end"},
        // Lengths up to 2^32 − 1 are compared with what is left, never added up first.
        {"0484ffffffff00", false, "malformed data: DER element runs past the end"},
        {"3084ffffffff", true, "malformed data: DER element runs past the end"},
        {"0485ffffffffff00", false, "malformed data: unsupported DER length"},
        {"048101aa", false, ""},
        {"048400000001aa", true, ""},
        {"30800000", false, "malformed data: indefinite lengths are not allowed in DER"},
        {"0480aa0000", true, "malformed data: an indefinite length needs a constructed element"},
        {"3080020105", true, "malformed data: an indefinite length with no end-of-contents"},
        {"308002010500", true, "malformed data: truncated DER length"},
        {"3080", true, "malformed data: an indefinite length with no end-of-contents"},
    };
    for (const Case& c : cases) EXPECT_EQ(error_of(read_der_element(unhex(c.hex), c.ber)), c.error) << c.hex;
    // Long and short forms of the same one-octet OCTET STRING, in both modes.
    for (const bool ber : {false, true})
        for (const char* hex : {"048101aa", "048400000001aa"}) {
            const ByteVec bytes = unhex(hex);
            auto r = read_der_element(bytes, ber);
            ASSERT_TRUE(r) << hex;
            EXPECT_EQ(tohex(r->element.contents), "aa");
            EXPECT_EQ(r->element.raw.size(), bytes.size());
            EXPECT_EQ(r->element.ber, ber);
        }
}

TEST(DerReader, IndefiniteLengthsInBerMode) {
    const ByteVec empty = unhex("30800000");
    auto r = parse_ber_element(empty);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->contents.empty());
    EXPECT_EQ(r->raw.size(), 4u);

    const ByteVec nested = unhex("3080" "3080" "020105" "0000" "040101" "0000" "ff");
    auto outer = read_der_element(nested, true);
    ASSERT_TRUE(outer);
    EXPECT_EQ(outer->rest.size(), 1u);
    auto kids = read_children(outer->element);
    ASSERT_TRUE(kids);
    ASSERT_EQ(kids->size(), 2u);
    EXPECT_EQ(tohex((*kids)[0].raw), "30800201050000");
    EXPECT_TRUE((*kids)[0].ber);
    EXPECT_EQ(tohex((*kids)[1].contents), "01");

    // 48 indefinite lengths inside one another are read, 49 are refused.
    const auto nest = [](int levels) {
        ByteVec b;
        for (int i = 0; i < levels; ++i) b.insert(b.end(), {0x30, 0x80});
        for (int i = 0; i < levels; ++i) b.insert(b.end(), {0x00, 0x00});
        return b;
    };
    EXPECT_TRUE(parse_ber_element(nest(48)));
    auto deep = parse_ber_element(nest(49));
    ASSERT_FALSE(deep);
    EXPECT_EQ(deep.error().message(), "malformed data: BER elements nested too deeply");
    EXPECT_EQ(parse_der_element(nest(2)).error().message(),
              "malformed data: indefinite lengths are not allowed in DER");
}

TEST(DerReader, WholeElementsAndTags) {
    EXPECT_EQ(parse_der_element(unhex("050000")).error().message(), "malformed data: trailing bytes after DER element");
    EXPECT_EQ(parse_ber_element(unhex("050000")).error().message(), "malformed data: trailing bytes after DER element");
    const ByteVec wrapped = unhex("a0030201050500");
    auto tagged = read_der_element(wrapped, false);
    ASSERT_TRUE(tagged);
    auto inner = read_inner_element(tagged->element);
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->tag, der_tag::kInteger);
    const ByteVec two = unhex("a006 020105 020106");
    EXPECT_EQ(read_inner_element(parse_der_element(two).value()).error().message(),
              "malformed data: trailing bytes after DER element");
    auto children = read_children(parse_der_element(unhex("3000")).value());
    ASSERT_TRUE(children);
    EXPECT_TRUE(children->empty());
    EXPECT_EQ(read_children(parse_der_element(unhex("3003020201")).value()).error().message(),
              "malformed data: DER element runs past the end");
    const DerElement null = parse_der_element(unhex("0500")).value();
    EXPECT_EQ(expect_tag(null, der_tag::kSequence, "Certificate").error().message(),
              "malformed data: Certificate: expected tag 0x30, found 0x05");
    EXPECT_TRUE(expect_tag(null, der_tag::kNull, "x"));
}

TEST(DerReader, ObjectIdentifiers) {
    const std::pair<const char*, const char*> good[] = {
        {"06032b0601", "1.3.6.1"},
        {"06028837", "2.999"},
        {"0600", ""},
        {"06062a864886f70d", "1.2.840.113549"},
        {"0603800102", "0.1.2"},  // leading 0x80 octets inside an arc are accepted
    };
    for (const auto& [hex, text] : good) {
        auto oid = read_der_oid(parse_der_element(unhex(hex)).value());
        ASSERT_TRUE(oid) << hex;
        EXPECT_EQ(*oid, text);
    }
    const std::pair<const char*, const char*> bad[] = {
        {"060181", "malformed data: truncated OID"},
        {"060a82828282828282828201", "malformed data: OID arc too large"},
        {"0201 01", "malformed data: expected an OID"},
    };
    for (const auto& [hex, error] : bad) {
        auto oid = read_der_oid(parse_der_element(unhex(hex)).value());
        ASSERT_FALSE(oid) << hex;
        EXPECT_EQ(oid.error().message(), error);
    }
}

TEST(DerReader, SmallIntegersBitAndOctetStrings) {
    const auto integer = [](const char* hex) { return read_small_integer(parse_der_element(unhex(hex)).value()); };
    EXPECT_EQ(integer("020105").value(), 5u);
    EXPECT_EQ(integer("020900ffffffffffffffff").value(), 18446744073709551615ull);
    for (const char* hex : {"020180", "0200", "020a00000000000000000001", "0a0100"})
        EXPECT_EQ(integer(hex).error().message(), "malformed data: expected a small non-negative INTEGER") << hex;
    // Nine octets carry a leading 0x00 only: another first octet would wrap the value.
    EXPECT_EQ(integer("0209010000000000000001").error().message(),
              "malformed data: expected a small non-negative INTEGER");
    EXPECT_EQ(read_small_enumerated(parse_der_element(unhex("0a0101")).value()).value(), 1u);

    EXPECT_TRUE(read_bit_string(parse_der_element(unhex("030100")).value()).value().empty());
    for (const char* hex : {"030204f0", "0300", "040100"})
        EXPECT_EQ(read_bit_string(parse_der_element(unhex(hex)).value()).error().message(),
                  "malformed data: expected a whole-byte BIT STRING");

    const ByteVec segmented = unhex("2480" "0402aabb" "0401cc" "0000");
    auto joined = read_octet_string(parse_ber_element(segmented).value(), "content");
    ASSERT_TRUE(joined);
    EXPECT_EQ(tohex(joined->view()), "aabbcc");
    EXPECT_EQ(read_octet_string(parse_der_element(unhex("24040402aabb")).value(), "content").error().message(),
              "malformed data: content: expected an OCTET STRING, found tag 0x24");
    // Seventeen levels of segments inside one another.
    ByteVec deep = unhex("0401aa");
    for (int i = 0; i < 17; ++i) deep = der_tlv(der_tag::kConstructedOctetString, deep);
    EXPECT_EQ(read_octet_string(parse_ber_element(deep).value(), "content").error().message(),
              "malformed data: content: OCTET STRING segments nested too deeply");
    ByteVec sixteen = unhex("0401aa");
    for (int i = 0; i < 16; ++i) sixteen = der_tlv(der_tag::kConstructedOctetString, sixteen);
    EXPECT_EQ(tohex(read_octet_string(parse_ber_element(sixteen).value(), "content").value().view()), "aa");
}

TEST(DerReader, Strings) {
    const std::pair<const char*, const char*> cases[] = {
        {"0c03414263", "ABc"},
        {"0c02c328", "\xEF\xBF\xBD("},  // invalid UTF-8 becomes U+FFFD
        {"130244 45", "DE"},
        {"1603612e62", "a.b"},
        {"1402e9ff", "\xC3\xA9\xC3\xBF"},                       // T61 as Latin-1
        {"1e05 00e9 d83d 41", "\xC3\xA9\xEF\xBF\xBD"},          // odd last octet ignored, lone surrogate
        {"1e04 d83d de00", "\xF0\x9F\x98\x80"},                 // a surrogate pair
    };
    for (const auto& [hex, text] : cases)
        EXPECT_EQ(read_der_string(parse_der_element(unhex(hex)).value()), std::optional<std::string>(text)) << hex;
    EXPECT_FALSE(read_der_string(parse_der_element(unhex("1a0141")).value()));  // VisibleString
}

TEST(DerReader, Times) {
    const auto time_of = [](Byte tag, std::string_view text) {
        const ByteVec e = der_tlv(tag, base::as_bytes(text));
        return read_der_time(parse_der_element(e).value());
    };
    EXPECT_EQ(time_of(der_tag::kUtcTime, "491231235959Z").value(), (DerTime{2049, 12, 31, 23, 59, 59}));
    EXPECT_EQ(time_of(der_tag::kUtcTime, "500101000000Z").value(), (DerTime{1950, 1, 1, 0, 0, 0}));
    EXPECT_EQ(time_of(der_tag::kUtcTime, "2401011200Z").value(), (DerTime{2024, 1, 1, 12, 0, 0}));
    EXPECT_EQ(time_of(der_tag::kGeneralizedTime, "20240101120000.5Z").value(), (DerTime{2024, 1, 1, 12, 0, 0}));
    EXPECT_EQ(time_of(der_tag::kGeneralizedTime, "20241301000000Z").value(), (DerTime{2024, 13, 1, 0, 0, 0}));
    const std::tuple<Byte, const char*, const char*> bad[] = {
        {der_tag::kUtcTime, "240101120000+0100", "malformed data: times must be in UTC (Z)"},
        {der_tag::kUtcTime, "2401Z", "malformed data: time"},
        {der_tag::kUtcTime, "24x101120000Z", "malformed data: time"},
        {der_tag::kUtcTime, "\xFF" "Z", "malformed data: time"},
        {der_tag::kOctetString, "20240101Z", "malformed data: expected a time"},
        {der_tag::kOctetString, "abc", "malformed data: times must be in UTC (Z)"},
    };
    for (const auto& [tag, text, error] : bad) EXPECT_EQ(time_of(tag, text).error().message(), error) << text;
    EXPECT_FALSE(read_explicit_time(nullptr).value());
    const ByteVec explicit_time = der_tlv(der_tag::context_constructed(0), der_time({2030, 5, 6, 7, 8, 9}));
    const DerElement e = parse_der_element(explicit_time).value();
    EXPECT_EQ(read_explicit_time(&e).value(), (DerTime{2030, 5, 6, 7, 8, 9}));
}

TEST(DerWriter, Encodings) {
    EXPECT_EQ(der_tlv(0x04, ByteVec(127, 0)).size(), 129u);
    EXPECT_EQ(tohex(ByteView(der_tlv(0x04, ByteVec(128, 0))).first(3)), "048180");
    EXPECT_EQ(tohex(ByteView(der_tlv(0x04, ByteVec(256, 0))).first(4)), "04820100");
    EXPECT_EQ(tohex(ByteView(der_tlv(0x04, ByteVec(65536, 0))).first(5)), "0483010000");
    EXPECT_EQ(tohex(der_integer({})), "020100");
    EXPECT_EQ(tohex(der_integer(unhex("000080"))), "02020080");
    EXPECT_EQ(tohex(der_integer(unhex("0001"))), "020101");
    EXPECT_EQ(tohex(der_bit_string(unhex("ab"))), "030200ab");
    EXPECT_EQ(tohex(der_algorithm_identifier("1.3.101.112")), "300506032b6570");
    EXPECT_EQ(tohex(der_algorithm_identifier("1.2.840.113549.1.1.11", unhex("0500"))),
              "300d06092a864886f70d01010b0500");
    EXPECT_EQ(tohex(der_sequence({unhex("0500"), unhex("0101ff")})), "30050500" "0101ff");
    // SET OF sorts its encodings bytewise, a prefix first.
    const std::vector<ByteVec> parts = {unhex("0402aabb"), unhex("0401ff"), unhex("0402aa"), unhex("0401aa")};
    EXPECT_EQ(tohex(der_set(parts)), "310d" "0401aa" "0401ff" "0402aa" "0402aabb");
    EXPECT_EQ(tohex(der_time({2049, 12, 31, 23, 59, 59})), tohex(der_tlv(0x17, base::as_bytes("491231235959Z"))));
    EXPECT_EQ(tohex(der_time({1949, 1, 2, 3, 4, 5})), tohex(der_tlv(0x18, base::as_bytes("19490102030405Z"))));
    EXPECT_EQ(tohex(der_time({2050, 1, 2, 3, 4, 5})), tohex(der_tlv(0x18, base::as_bytes("20500102030405Z"))));
    // What the writer writes, the reader reads back.
    for (const DerTime t : {DerTime{1950, 1, 1, 0, 0, 0}, DerTime{2049, 12, 31, 23, 59, 59}, DerTime{2051, 2, 29, 1, 2, 3},
                            DerTime{9999, 12, 31, 0, 0, 1}})
        EXPECT_EQ(read_der_time(parse_der_element(der_time(t)).value()).value(), t);
}

TEST(DerWriter, CheckedObjectIdentifiers) {
    EXPECT_EQ(tohex(der_oid_checked("1.2.840.113549").value()), "06062a864886f70d");
    EXPECT_EQ(tohex(der_oid_checked("2.40").value()), "060178");
    EXPECT_EQ(tohex(der_oid_checked("+1.+2").value()), "06012a");
    EXPECT_EQ(tohex(der_oid_checked("2.18446744073709551535").value()), "060a81ffffffffffffffff7f");
    const std::pair<const char*, const char*> bad[] = {
        {"", "invalid OID arc"},      {"1..2", "invalid OID arc"},  {"1", "OID needs two arcs"},
        {"3.1", "invalid OID prefix"}, {"1.40", "invalid OID prefix"}, {"1.99.x", "invalid OID prefix"},
        {"1.2.x", "invalid OID arc"},  {"1.-2", "invalid OID arc"},   {"2.18446744073709551536", "invalid OID prefix"},
        {"1.2.18446744073709551616", "invalid OID arc"},
    };
    for (const auto& [text, error] : bad)
        EXPECT_EQ(der_oid_checked(text).error().message(), std::string("malformed data: ") + error) << text;
    EXPECT_DEATH(der_oid("1..2"), "valid OID constant");
    // Our own OIDs read back.
    for (const char* text : {"1.3.6.1.5.5.7.48.1.1", "2.999.1", "0.4.0.127.0.7.1.1.4.1.6", "2.16.840.1.101.3.4.2.10"})
        EXPECT_EQ(read_der_oid(parse_der_element(der_oid(text)).value()).value(), text);
}

TEST(DerTimes, UnixSecondsAndShifts) {
    EXPECT_EQ(time_from_unix_seconds(0), (DerTime{1970, 1, 1, 0, 0, 0}));
    EXPECT_EQ(time_from_unix_seconds(-1), (DerTime{1969, 12, 31, 23, 59, 59}));
    EXPECT_EQ(time_from_unix_seconds(951782400), (DerTime{2000, 2, 29, 0, 0, 0}));
    EXPECT_EQ(time_from_unix_seconds(4102444800), (DerTime{2100, 1, 1, 0, 0, 0}));
    EXPECT_EQ(time_add_seconds({2024, 12, 31, 23, 59, 59}, 1), (DerTime{2025, 1, 1, 0, 0, 0}));
    EXPECT_EQ(time_add_seconds({2024, 3, 1, 0, 0, 0}, -1), (DerTime{2024, 2, 29, 23, 59, 59}));
    // Out-of-range fields roll over.
    EXPECT_EQ(time_add_seconds({2024, 13, 1, 0, 0, 0}, 0), (DerTime{2025, 1, 1, 0, 0, 0}));
    EXPECT_EQ(time_add_seconds({2023, 2, 29, 0, 0, 0}, 0), (DerTime{2023, 3, 1, 0, 0, 0}));
    EXPECT_EQ(time_add_seconds({2024, 0, 1, 0, 0, 0}, 0), (DerTime{2023, 12, 1, 0, 0, 0}));
    // Comparison is field by field.
    EXPECT_LT((DerTime{2024, 1, 1, 0, 0, 0}), (DerTime{2024, 1, 1, 0, 0, 1}));
    EXPECT_LT((DerTime{2023, 12, 31, 23, 59, 59}), (DerTime{2024, 1, 1, 0, 0, 0}));
}

TEST(DerTimes, PdfDates) {
    const std::pair<const char*, std::optional<DerTime>> cases[] = {
        {"D:20240315103000+01'00'", DerTime{2024, 3, 15, 9, 30, 0}},
        {"D:20240315103000-05'30'", DerTime{2024, 3, 15, 16, 0, 0}},
        {"D:20240315103000Z", DerTime{2024, 3, 15, 10, 30, 0}},
        {"D:2024", DerTime{2024, 1, 1, 0, 0, 0}},
        {"2024031510", DerTime{2024, 3, 15, 10, 0, 0}},
        {"D:20240101003000+02", DerTime{2023, 12, 31, 22, 30, 0}},
        {"D:202403", DerTime{2024, 3, 1, 0, 0, 0}},
        {"D:2024031", DerTime{2024, 3, 1, 0, 0, 0}},  // a field cut short takes its default
        {"D:0000", std::nullopt},
        {"D:202", std::nullopt},
        {"D:2024AB", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, time] : cases) EXPECT_EQ(pdf_date_to_der_time(text), time) << text;
}

}  // namespace
}  // namespace zantorel::sign
