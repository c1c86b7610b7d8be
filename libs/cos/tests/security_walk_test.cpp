// The object walk: which strings and streams are crypted, with which filter, and
// what stays as it is.
#include <gtest/gtest.h>

#include "security_test_util.hpp"
#include "zantorel/cos/security.hpp"

namespace zantorel::cos {
namespace {

Object name(std::string_view n) { return Object::name(n); }
Object str(std::string s, bool hex = false) { return Object::string(PdfString(std::move(s), hex)); }
Dictionary dict(Dictionary::Entries entries) { return Dictionary::from_entries(std::move(entries)); }

const std::string kData = "stream payload that is long enough";

EncryptParams v4_params(std::string stm_f, std::string str_f, bool encrypt_metadata = true) {
    EncryptParams p;
    p.v = 4;
    p.r = 4;
    p.length = 128;
    p.crypt_filters = {{"StdCF", CryptMethod::AESV2}, {"Rc4CF", CryptMethod::V2}};
    p.stm_f = std::move(stm_f);
    p.str_f = std::move(str_f);
    p.encrypt_metadata = encrypt_metadata;
    return p;
}

SecurityHandler handler_of(EncryptParams p) { return SecurityHandler(std::move(p), base::ByteVec(16, 0x2A), std::nullopt, false); }

Object stream_with(Dictionary d, std::string_view data = kData) { return Object::stream(Stream::make(std::move(d), data)); }

std::string data_of(const Object& o) { return std::string(base::as_chars(o.as_stream()->raw_data())); }

std::string expected_crypt(const SecurityHandler& h, CryptMethod m, std::string_view data, std::uint32_t n = 9) {
    return base::to_string(crypt::crypt_data(h, m, n, 0, base::as_bytes(data), Direction::Encrypt));
}

TEST(SecurityWalk, StreamCryptFilterChoice) {
    const SecurityHandler v2 = handler_of([] {
        EncryptParams p;
        p.v = 2;
        p.r = 3;
        return p;
    }());
    const SecurityHandler identity_streams = handler_of(v4_params("Identity", "StdCF"));
    const SecurityHandler missing_filter = handler_of(v4_params("NoSuchCF", "StdCF"));
    const SecurityHandler std_streams = handler_of(v4_params("StdCF", "StdCF"));

    const Object crypt_identity = Object::array({name("Crypt")});
    struct Case {
        const char* what;
        const SecurityHandler* handler;
        Dictionary stream_dict;
        CryptMethod expected;
    };
    const Case cases[] = {
        {"below v4 a Crypt filter is ignored", &v2,
         dict({{"Filter", name("Crypt")}, {"DecodeParms", Object::from_dictionary(dict({{"Name", name("Identity")}}))}}),
         CryptMethod::V2},
        {"StmF Identity leaves streams", &identity_streams, Dictionary(), CryptMethod::None},
        {"StmF naming a missing filter leaves streams", &missing_filter, Dictionary(), CryptMethod::None},
        {"StmF StdCF", &std_streams, Dictionary(), CryptMethod::AESV2},
        {"second Crypt filter with parameters in an array", &identity_streams,
         dict({{"Filter", Object::array({name("FlateDecode"), name("Crypt")})},
               {"DecodeParms", Object::array({Object::null(), Object::from_dictionary(dict({{"Name", name("StdCF")}}))})}}),
         CryptMethod::AESV2},
        {"second Crypt filter with a lone dictionary means Identity", &std_streams,
         dict({{"Filter", Object::array({name("FlateDecode"), name("Crypt")})},
               {"DecodeParms", Object::from_dictionary(dict({{"Name", name("StdCF")}}))}}),
         CryptMethod::None},
        {"first Crypt filter with a lone dictionary", &identity_streams,
         dict({{"Filter", name("Crypt")}, {"DecodeParms", Object::from_dictionary(dict({{"Name", name("Rc4CF")}}))}}),
         CryptMethod::V2},
        {"Crypt filter without parameters means Identity", &std_streams, dict({{"Filter", crypt_identity}}),
         CryptMethod::None},
        {"embedded file without EFF uses StmF", &std_streams, dict({{"Type", name("EmbeddedFile")}}), CryptMethod::AESV2},
    };
    for (const Case& c : cases) {
        const Object enc = encrypt_object(stream_with(c.stream_dict), *c.handler, 9, 0);
        EXPECT_EQ(data_of(enc), expected_crypt(*c.handler, c.expected, kData)) << c.what;
        EXPECT_EQ(*enc.as_dictionary(), c.stream_dict) << c.what;
        const Object back = decrypt_object(enc, *c.handler, 9, 0);
        EXPECT_EQ(data_of(back), kData) << c.what;
    }

    EncryptParams eff = v4_params("Identity", "StdCF");
    eff.eff = "Rc4CF";
    const SecurityHandler eff_handler = handler_of(eff);
    const Object ef = encrypt_object(stream_with(dict({{"Type", name("EmbeddedFile")}})), eff_handler, 9, 0);
    EXPECT_EQ(data_of(ef), expected_crypt(eff_handler, CryptMethod::V2, kData));
}

TEST(SecurityWalk, StringsAndTheirForm) {
    const SecurityHandler h = handler_of(v4_params("StdCF", "StdCF"));
    const Object literal = str("plain text");
    const Object enc = encrypt_object(literal, h, 4, 0);
    EXPECT_TRUE(enc.as_string()->hex);
    EXPECT_EQ(enc, encrypt_object(literal, h, 4, 0));
    EXPECT_NE(enc.as_string()->bytes, encrypt_object(literal, h, 5, 0).as_string()->bytes);
    const Object dec = decrypt_object(enc, h, 4, 0);
    EXPECT_TRUE(dec.as_string()->hex);
    EXPECT_EQ(dec.as_string()->bytes, "plain text");

    // A literal ciphertext stays literal when decrypted.
    PdfString lit_cipher = *enc.as_string();
    lit_cipher.hex = false;
    EXPECT_FALSE(decrypt_object(Object::string(lit_cipher), h, 4, 0).as_string()->hex);

    // AES strings too short to hold an IV, or only an IV, decrypt to nothing.
    EXPECT_EQ(decrypt_object(str(std::string(10, 'x')), h, 4, 0).as_string()->bytes, "");
    EXPECT_EQ(decrypt_object(str(std::string(16, 'x')), h, 4, 0).as_string()->bytes, "");

    // Strings nested in arrays and dictionaries; other values untouched.
    const Object tree = Object::array({str("a"), Object::from_i64(3), name("N"), Object::reference(3, 0),
                                       Object::from_dictionary(dict({{"K", str("b")}, {"R", Object::real(1.5)}}))});
    const Object walked = encrypt_object(tree, h, 4, 0);
    const Array& a = *walked.as_array();
    EXPECT_EQ(a[0].as_string()->bytes, base::to_string(h.encrypt_string(4, 0, base::as_bytes(std::string("a")))));
    EXPECT_EQ(a[1], tree.as_array()->at(1));
    EXPECT_EQ(a[2], tree.as_array()->at(2));
    EXPECT_EQ(a[3], tree.as_array()->at(3));
    EXPECT_EQ(a[4].as_dictionary()->iter().front().first, "K");
    EXPECT_NE(a[4].as_dictionary()->get("K")->as_string()->bytes, "b");
    EXPECT_EQ(decrypt_object(walked, h, 4, 0).as_array()->at(4).as_dictionary()->get("K")->as_string()->bytes, "b");
}

TEST(SecurityWalk, SignatureContentsAreLeftAlone) {
    const SecurityHandler h = handler_of(v4_params("StdCF", "StdCF"));
    const std::string contents(40, '\x30');
    const auto is_crypted = [&](const Object* o, std::string_view plain) {
        return o->as_string()->bytes != plain;
    };
    const Dictionary by_type = dict({{"Type", name("Sig")}, {"Contents", str(contents, true)},
                                     {"Name", str("Signer")}, {"Reason", str("Because")}, {"M", str("D:2024")}});
    const Dictionary by_shape = dict({{"Contents", str(contents, true)}, {"ByteRange", Object::array({})}, {"Name", str("S")}});
    const Dictionary timestamp = dict({{"Type", name("DocTimeStamp")}, {"Contents", str(contents, true)}});
    for (const Dictionary& d : {by_type, by_shape, timestamp}) {
        // Nested inside another dictionary, as a field's /V would hold it.
        const Object holder = Object::from_dictionary(dict({{"V", Object::from_dictionary(d)}}));
        const Object enc = encrypt_object(holder, h, 7, 0);
        const Dictionary& sig = *enc.as_dictionary()->get("V")->as_dictionary();
        EXPECT_EQ(*sig.get("Contents"), *d.get("Contents"));
        if (const Object* n = sig.get("Name")) {
            EXPECT_TRUE(is_crypted(n, d.get("Name")->as_string()->bytes));
        }
    }
    EXPECT_TRUE(is_crypted(encrypt_object(Object::from_dictionary(by_type), h, 7, 0).as_dictionary()->get("Reason"), "Because"));
    // Not a signature: /Contents without /ByteRange, or a stream dictionary.
    const Object annot = Object::from_dictionary(dict({{"Contents", str("note")}}));
    EXPECT_TRUE(is_crypted(encrypt_object(annot, h, 7, 0).as_dictionary()->get("Contents"), "note"));
    const Object stream = stream_with(by_shape);
    EXPECT_TRUE(is_crypted(encrypt_object(stream, h, 7, 0).as_dictionary()->get("Contents"), contents));
}

TEST(SecurityWalk, XrefAndMetadataStreams) {
    const SecurityHandler h = handler_of(v4_params("StdCF", "StdCF"));
    const SecurityHandler clear_metadata = handler_of(v4_params("StdCF", "StdCF", false));

    const Object xref = stream_with(dict({{"Type", name("XRef")}, {"ID", Object::array({str("id-bytes")})}}));
    const Object enc_xref = encrypt_object(xref, h, 3, 0);
    EXPECT_EQ(data_of(enc_xref), kData);
    EXPECT_NE(enc_xref.as_dictionary()->get("ID")->as_array()->front().as_string()->bytes, "id-bytes");

    const Object meta = stream_with(dict({{"Type", name("Metadata")}, {"Subtype", name("XML")}}));
    EXPECT_NE(data_of(encrypt_object(meta, h, 3, 0)), kData);
    EXPECT_EQ(data_of(encrypt_object(meta, clear_metadata, 3, 0)), kData);
}

TEST(SecurityWalk, StreamWithBadWindowCryptsNothing) {
    const SecurityHandler h = handler_of(v4_params("Rc4CF", "StdCF"));
    Stream s = Stream::windowed(Dictionary(), base::SharedBytes::copy_of(std::string_view("abc")), 2, 10);
    const Object enc = encrypt_object(Object::stream(s), h, 3, 0);
    EXPECT_EQ(data_of(enc), "");
    Stream inner = Stream::windowed(Dictionary(), base::SharedBytes::copy_of(std::string_view("xxabcxx")), 2, 5);
    const Object enc2 = encrypt_object(Object::stream(inner), h, 3, 0);
    EXPECT_EQ(data_of(enc2), expected_crypt(h, CryptMethod::V2, "abc", 3));
}

}  // namespace
}  // namespace zantorel::cos
