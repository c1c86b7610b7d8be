// Reading encryption dictionaries, the errors of opening, and the dictionary and
// identifier written for new security.
#include <gtest/gtest.h>

#include <limits>

#include "security_test_util.hpp"
#include "zantorel/cos/security.hpp"

namespace zantorel::cos {
namespace {

Object name(std::string_view n) { return Object::name(n); }
Object str(std::string s, bool hex = false) { return Object::string(PdfString(std::move(s), hex)); }
Object integer(std::int64_t v) { return Object::from_i64(v); }
Object ref(std::uint32_t n) { return Object::reference(n, 0); }
Dictionary dict(Dictionary::Entries entries) { return Dictionary::from_entries(std::move(entries)); }
Object dobj(Dictionary::Entries entries) { return Object::from_dictionary(dict(std::move(entries))); }

// Objects 1.. reachable through references.
ObjectResolver resolver(std::map<std::uint32_t, Object> objects) {
    auto shared = std::make_shared<std::map<std::uint32_t, Object>>(std::move(objects));
    return [shared](const Object& o) -> ObjectRef {
        if (auto id = o.as_reference()) {
            auto it = shared->find(id->number);
            return make_ref(it == shared->end() ? Object() : it->second);
        }
        return make_ref(o);
    };
}

TEST(SecurityDictionary, Defaults) {
    const EncryptParams p = read_encrypt_dictionary(Dictionary(), {});
    EXPECT_EQ(p, EncryptParams());
    EXPECT_EQ(p.stm_f, "Identity");
    EXPECT_EQ(p.str_f, "Identity");
    EXPECT_EQ(p.p, -1);
    EXPECT_EQ(p.length, 40);
    EXPECT_TRUE(p.encrypt_metadata);
}

TEST(SecurityDictionary, ValuesDirectAndResolved) {
    const auto resolve = resolver({{1, integer(3)},
                                   {2, str("owner")},
                                   {3, dobj({{"StdCF", dobj({{"CFM", name("AESV2")}, {"Length", integer(16)}})},
                                             {"Junk", integer(5)},
                                             {"Other", ref(4)},
                                             {"Odd", dobj({{"CFM", name("None")}})}})},
                                   {4, dobj({{"CFM", name("V2")}})},
                                   {5, name("Standard")},
                                   {6, Object::boolean(false)},
                                   {7, integer(56)}});
    const Dictionary d = dict({{"Filter", name("Standard")}, {"V", integer(4)}, {"R", ref(1)}, {"O", ref(2)},
                               {"U", str("user", true)}, {"P", Object::from_i64(4294963392LL)}, {"CF", ref(3)},
                               {"StmF", name("StdCF")}, {"StrF", name("Other")}, {"EFF", name("Odd")},
                               {"EncryptMetadata", Object::boolean(false)}, {"Length", ref(7)}});
    const EncryptParams p = read_encrypt_dictionary(d, resolve);
    EXPECT_EQ(p.filter, "Standard");
    EXPECT_EQ(p.v, 4);
    EXPECT_EQ(p.r, 3);
    EXPECT_EQ(p.o, security_test::bytes_of("owner"));
    EXPECT_EQ(p.u, security_test::bytes_of("user"));
    EXPECT_EQ(p.p, -3904);
    EXPECT_EQ(p.crypt_filters, (std::vector<CryptFilterEntry>{
                                   {"StdCF", CryptMethod::AESV2}, {"Other", CryptMethod::V2}, {"Odd", CryptMethod::None}}));
    EXPECT_EQ(p.stm_f, "StdCF");
    EXPECT_EQ(p.str_f, "Other");
    EXPECT_EQ(p.eff, "Odd");
    EXPECT_FALSE(p.encrypt_metadata);
    EXPECT_EQ(p.length, 128);  // from StdCF's /Length 16 (bytes), not the dictionary's /Length

    // Direct-only keys ignore references.
    const Dictionary by_ref = dict({{"Filter", ref(5)}, {"EncryptMetadata", ref(6)}, {"StmF", ref(5)}});
    const EncryptParams q = read_encrypt_dictionary(by_ref, resolve);
    EXPECT_EQ(q.filter, "");
    EXPECT_TRUE(q.encrypt_metadata);
    EXPECT_EQ(q.stm_f, "Identity");
}

TEST(SecurityDictionary, NumbersAndKeyLengths) {
    struct Case {
        const char* what;
        Dictionary d;
        std::int64_t v, length;
        std::int32_t p;
    };
    const Case cases[] = {
        {"whole real", dict({{"V", Object::real(2.0)}, {"Length", Object::real(56.0)}}), 2, 56, -1},
        {"fractional real", dict({{"V", Object::real(2.5)}, {"Length", Object::real(56.5)}, {"P", Object::real(-4.5)}}), 0, 40, -1},
        {"negative P", dict({{"V", integer(1)}, {"P", integer(-3904)}}), 1, 40, -3904},
        {"P above 32 bits", dict({{"P", integer((1LL << 32) + 5)}}), 0, 40, 5},
        {"v4 without CF", dict({{"V", integer(4)}, {"Length", integer(40)}}), 4, 128, -1},
        {"v4 StdCF length in bits",
         dict({{"V", integer(4)}, {"CF", dobj({{"StdCF", dobj({{"Length", integer(128)}})}})}}), 4, 128, -1},
        {"v4 StdCF length 5 bytes",
         dict({{"V", integer(4)}, {"CF", dobj({{"StdCF", dobj({{"Length", integer(5)}})}})}}), 4, 40, -1},
        {"v4 StdCF length far below zero",
         dict({{"V", integer(4)}, {"CF", dobj({{"StdCF", dobj({{"Length", integer(std::numeric_limits<std::int64_t>::min() + 1)}})}})}}),
         4, std::numeric_limits<std::int64_t>::min(), -1},
        {"v4 other filter's length ignored",
         dict({{"V", integer(4)}, {"CF", dobj({{"Mine", dobj({{"Length", integer(5)}})}})}}), 4, 128, -1},
        {"v5", dict({{"V", integer(5)}, {"Length", integer(40)}}), 5, 256, -1},
        {"string length", dict({{"V", integer(2)}, {"Length", str("128")}}), 2, 40, -1},
    };
    for (const Case& c : cases) {
        const EncryptParams p = read_encrypt_dictionary(c.d, {});
        EXPECT_EQ(p.v, c.v) << c.what;
        EXPECT_EQ(p.length, c.length) << c.what;
        EXPECT_EQ(p.p, c.p) << c.what;
    }
}

TEST(SecurityDictionary, OpeningErrorsBecomeDocumentErrors) {
    struct Case {
        const char* what;
        Dictionary d;
        std::optional<std::string> password;
        CosError::Kind kind;
        std::string message;
    };
    const Case cases[] = {
        {"other handler", dict({{"Filter", name("Foo")}, {"R", integer(3)}}), "x", CosError::Kind::UnsupportedSecurity,
         "unsupported security: unsupported security handler: /Filter /Foo"},
        {"revision 7", dict({{"R", integer(7)}}), std::nullopt, CosError::Kind::UnsupportedSecurity,
         "unsupported security: unsupported security handler: revision 7"},
        {"revision 1", dict({{"R", integer(1)}}), "", CosError::Kind::UnsupportedSecurity,
         "unsupported security: unsupported security handler: revision 1"},
        {"short U", dict({{"R", integer(6)}, {"V", integer(5)}, {"O", str(std::string(48, 'o'))}, {"U", str(std::string(40, 'u'))}}),
         "x", CosError::Kind::UnsupportedSecurity,
         "unsupported security: malformed encryption dictionary: /O and /U must be 48 bytes for R5/R6"},
        {"no password", dict({{"R", integer(3)}}), std::nullopt, CosError::Kind::PasswordRequired,
         "the document is protected by a password"},
        {"empty password", dict({{"R", integer(3)}}), "", CosError::Kind::WrongPassword, "the password is incorrect"},
    };
    for (const Case& c : cases) {
        auto r = open_document_security(c.d, {}, c.password, {});
        ASSERT_FALSE(r) << c.what;
        EXPECT_EQ(r.error().kind, c.kind) << c.what;
        EXPECT_EQ(r.error().message(), c.message) << c.what;
    }
}

SecurityOptions options(EncryptionMethod m, bool encrypt_metadata = true) {
    SecurityOptions o;
    o.seed.fill(7);
    o.user_password = "user";
    o.owner_password = "owner";
    o.permissions = 4;
    o.method = m;
    o.encrypt_metadata = encrypt_metadata;
    return o;
}

std::vector<std::string> keys_of(const Dictionary& d) {
    std::vector<std::string> out;
    for (const auto& [k, v] : d) out.push_back(k);
    return out;
}

TEST(SecurityNew, EncryptionDictionaryReadsBackAsTheHandlerParams) {
    using Keys = std::vector<std::string>;
    struct Case {
        EncryptionMethod method;
        bool encrypt_metadata;
        Keys keys;
    };
    const Keys rc4 = {"Filter", "V", "R", "Length", "O", "U", "P"};
    const Keys aes = {"Filter", "V", "R", "Length", "O", "U", "P", "CF", "StmF", "StrF"};
    Keys aes_clear = aes;
    aes_clear.push_back("EncryptMetadata");
    Keys aes256 = aes;
    aes256.insert(aes256.end(), {"OE", "UE", "Perms"});
    const Case cases[] = {
        {EncryptionMethod::Rc4_40, true, rc4},
        {EncryptionMethod::Rc4_128, false, rc4},  // RC4 always encrypts metadata
        {EncryptionMethod::Aes128, true, aes},
        {EncryptionMethod::Aes128, false, aes_clear},
        {EncryptionMethod::Aes256, true, aes256},
    };
    const base::ByteVec id = security_test::bytes_of("0123456789abcdef");
    for (const Case& c : cases) {
        const SecurityHandlerRef h = crypt::build_security_handler(options(c.method, c.encrypt_metadata), id);
        const Dictionary d = encryption_dictionary(*h);
        EXPECT_EQ(keys_of(d), c.keys) << int(c.method);
        EXPECT_EQ(d.get_integer("P"), -3900);
        EXPECT_TRUE(d.get("O")->as_string()->hex);
        EncryptParams read = read_encrypt_dictionary(d, {});
        EncryptParams expected = h->params();
        if (expected.v < 4) expected.stm_f = expected.str_f = "Identity";
        EXPECT_EQ(read, expected) << int(c.method);
        if (const Dictionary* cf = d.get_dictionary("CF")) {
            const Dictionary* std_cf = cf->get_dictionary("StdCF");
            ASSERT_TRUE(std_cf);
            EXPECT_EQ(keys_of(*std_cf), (Keys{"Type", "CFM", "Length", "AuthEvent"}));
            EXPECT_EQ(std_cf->get_integer("Length"), c.method == EncryptionMethod::Aes256 ? 32 : 16);
        }
        // Without /Filter the dictionary still opens as the standard handler.
        Dictionary no_filter = d;
        no_filter.remove("Filter");
        auto opened = open_document_security(no_filter, id, std::string("owner"), {});
        ASSERT_TRUE(opened) << int(c.method);
        EXPECT_FALSE((*opened)->is_user_access());
    }
}

TEST(SecurityNew, DocumentIdentifier) {
    const base::ByteVec seed(32, 3);
    Dictionary kept = dict({{"ID", Object::array({str("AAAA", true), str("BBBB", true)})}});
    EXPECT_EQ(ensure_document_id(kept, seed), security_test::bytes_of("AAAA"));
    EXPECT_EQ(kept.get("ID")->as_array()->at(1).as_string()->bytes, "BBBB");

    Dictionary odd = dict({{"ID", Object::array({integer(1), str("B")})}});
    EXPECT_TRUE(ensure_document_id(odd, seed).empty());

    for (Dictionary t : {Dictionary(), dict({{"ID", Object::array({str("only")})}}), dict({{"ID", ref(4)}})}) {
        const base::ByteVec id = ensure_document_id(t, seed);
        ASSERT_EQ(id.size(), 16u);
        const Array* array = t.get("ID")->as_array();
        ASSERT_TRUE(array);
        ASSERT_EQ(array->size(), 2u);
        EXPECT_EQ(array->at(0), array->at(1));
        EXPECT_TRUE(array->at(0).as_string()->hex);
        EXPECT_EQ(array->at(0).as_string()->bytes, base::to_string(id));
        EXPECT_EQ(first_id_of_trailer(t), id);
    }
    Dictionary a, b, c;
    EXPECT_EQ(ensure_document_id(a, seed), ensure_document_id(b, seed));
    EXPECT_NE(ensure_document_id(a = Dictionary(), seed), ensure_document_id(c, base::ByteVec(32, 4)));
}

TEST(SecurityNew, FirstIdOfTrailer) {
    EXPECT_TRUE(first_id_of_trailer(Dictionary()).empty());
    EXPECT_TRUE(first_id_of_trailer(dict({{"ID", Object::array({})}})).empty());
    EXPECT_TRUE(first_id_of_trailer(dict({{"ID", ref(3)}})).empty());
    EXPECT_TRUE(first_id_of_trailer(dict({{"ID", Object::array({name("X")})}})).empty());
    EXPECT_EQ(first_id_of_trailer(dict({{"ID", Object::array({str("abc")})}})), security_test::bytes_of("abc"));
}

}  // namespace
}  // namespace zantorel::cos
