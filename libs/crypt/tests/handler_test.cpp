#include <gtest/gtest.h>

#include "test_util.hpp"
#include "zantorel/crypt/aes_cbc.hpp"
#include "zantorel/crypt/handler.hpp"
#include "zantorel/crypt/password.hpp"
#include "zantorel/crypt/protect.hpp"

namespace zantorel::crypt {
namespace {

using zt_test::bytes_of;
using zt_test::unhex;

const ByteVec kId = unhex("8f3a2b1c0d9e8f7a6b5c4d3e2f1a0b0c");

SecurityOptions options(EncryptionMethod method, std::string user, std::string owner, int seed = 1) {
    SecurityOptions o;
    o.seed.fill(static_cast<Byte>(seed));
    o.user_password = std::move(user);
    o.owner_password = std::move(owner);
    o.permissions = 4 | 16;
    o.method = method;
    return o;
}

ByteVec key_of(const SecurityHandler& h) { return ByteVec(h.file_key().begin(), h.file_key().end()); }

constexpr EncryptionMethod kAllMethods[] = {EncryptionMethod::Rc4_40, EncryptionMethod::Rc4_128,
                                            EncryptionMethod::Aes128, EncryptionMethod::Aes256};

TEST(CryptOpenHandler, RefusesOtherHandlersAndRevisions) {
    EncryptParams p;
    p.r = 3;
    p.filter = "Foo";
    auto r = open_security_handler(p, kId, "");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, CryptError::Kind::UnsupportedHandler);
    EXPECT_EQ(r.error().message(), "unsupported security handler: /Filter /Foo");
    p.filter = "Bad\xFFName";
    EXPECT_EQ(open_security_handler(p, kId, "").error().message(), "unsupported security handler: /Filter /Bad\xEF\xBF\xBDName");
    p.filter.clear();
    for (std::int64_t rev : {0, 1, 7, -3}) {
        p.r = rev;
        auto e = open_security_handler(p, kId, "x");
        ASSERT_FALSE(e);
        EXPECT_EQ(e.error().message(), "unsupported security handler: revision " + std::to_string(rev));
    }
    // Revisions 2 to 4 with garbage values: the tests fail, which means a wrong password.
    p.r = 3;
    EXPECT_EQ(open_security_handler(p, kId, "x").error(), CryptError::wrong_password());
    EXPECT_EQ(CryptError::wrong_password().message(), "the password is incorrect");
}

TEST(CryptOpenHandler, KeyLengths) {
    struct Case { std::int64_t r, bits; std::size_t bytes; };
    for (const Case c : {Case{2, 128, 5}, Case{3, 56, 7}, Case{3, 20, 5}, Case{3, 256, 16}, Case{4, 128, 16},
                         Case{3, 41, 5}, Case{4, -8, 5}})
        EXPECT_EQ(rc4_key_length(c.r, c.bits), c.bytes) << c.r << " " << c.bits;
}

TEST(CryptOpenHandler, UserAndOwnerPasswordsForEveryMethod) {
    for (EncryptionMethod m : kAllMethods) {
        const SecurityHandlerRef made = build_security_handler(options(m, "user", "owner"), kId);
        const auto& params = made->params();
        auto user = open_security_handler(params, kId, "user");
        ASSERT_TRUE(user) << int(m);
        EXPECT_TRUE((*user)->is_user_access());
        EXPECT_EQ(ByteVec((*user)->file_key().begin(), (*user)->file_key().end()),
                  ByteVec(made->file_key().begin(), made->file_key().end()));
        EXPECT_FALSE((*user)->password());
        EXPECT_FALSE((*user)->permissions().can_modify());
        EXPECT_TRUE((*user)->permissions().can_print());

        auto owner = open_security_handler(params, kId, "owner");
        ASSERT_TRUE(owner) << int(m);
        EXPECT_FALSE((*owner)->is_user_access());
        EXPECT_TRUE((*owner)->permissions().can_modify());
        if (m == EncryptionMethod::Aes256)
            EXPECT_FALSE((*owner)->password());
        else
            EXPECT_EQ((*owner)->password(), bytes_of("user")) << int(m);

        EXPECT_EQ(open_security_handler(params, kId, "").error(), CryptError::wrong_password());
        EXPECT_EQ(open_security_handler(params, kId, "Owner").error(), CryptError::wrong_password());
        // Another document identifier changes the key of revisions 2 to 4.
        if (m != EncryptionMethod::Aes256) {
            EXPECT_FALSE(open_security_handler(params, bytes_of("other"), "user"));
        }
    }
}

// Parameters of a document whose password guards only its embedded files, made
// from those of an AES file: strings and streams in the clear, /EFF naming the
// filter that asks for the password when an attachment is opened.
EncryptParams attachments_only(EncryptionMethod method) {
    EncryptParams p = build_security_handler(options(method, "user", "owner"), kId)->params();
    p.crypt_filters = {{"AttachCF", method == EncryptionMethod::Aes256 ? CryptMethod::AESV3 : CryptMethod::AESV2,
                        AuthEvent::EFOpen}};
    p.stm_f = "Identity";
    p.str_f = "Identity";
    p.eff = "AttachCF";
    return p;
}

TEST(CryptOpenHandler, APasswordForTheAttachmentsOnlyIsAskedWhenOneIsOpened) {
    struct Case {
        const char* what;
        void (*change)(EncryptParams&);
        bool opens_locked;
    };
    const Case cases[] = {
        {"only the embedded files encrypted", [](EncryptParams&) {}, true},
        {"their filter asks on opening the document",
         [](EncryptParams& p) { p.crypt_filters[0].auth_event = AuthEvent::DocOpen; }, false},
        {"streams encrypted too", [](EncryptParams& p) { p.stm_f = "AttachCF"; }, false},
        {"strings encrypted too", [](EncryptParams& p) { p.str_f = "AttachCF"; }, false},
        {"no /EFF", [](EncryptParams& p) { p.eff.clear(); }, false},
        {"an /EFF naming no filter", [](EncryptParams& p) { p.eff = "Missing"; }, false},
    };
    for (EncryptionMethod method : {EncryptionMethod::Aes128, EncryptionMethod::Aes256})
        for (const Case& c : cases) {
            EncryptParams params = attachments_only(method);
            c.change(params);
            SCOPED_TRACE(c.what);
            EXPECT_EQ(only_attachments_encrypted(params), c.opens_locked);
            auto opened = open_security_handler(params, kId, "");
            ASSERT_EQ(opened.has_value(), c.opens_locked);
            if (!c.opens_locked) {
                EXPECT_EQ(opened.error(), CryptError::wrong_password());
                continue;
            }
            // Nothing is crypted either way, so the embedded file stays as stored.
            const SecurityHandler& locked = **opened;
            EXPECT_TRUE(locked.attachments_locked());
            EXPECT_TRUE(locked.is_user_access());
            const ByteVec stored = bytes_of("0123456789abcdef stored ciphertext");
            EXPECT_EQ(locked.decrypt(7, 0, stored, CryptTarget::embedded_file()), stored);
            EXPECT_EQ(locked.encrypt(7, 0, stored, CryptTarget::embedded_file()), stored);
            // A wrong password is refused, and the password opens the key.
            EXPECT_EQ(open_security_handler(params, kId, "wrong").error(), CryptError::wrong_password());
            auto keyed = open_security_handler(params, kId, "user");
            ASSERT_TRUE(keyed);
            EXPECT_FALSE((*keyed)->attachments_locked());
            EXPECT_NE((*keyed)->crypt_method(CryptTarget::embedded_file()), CryptMethod::None);
            EXPECT_EQ((*keyed)->crypt_method(CryptTarget::stream()), CryptMethod::None);
        }
}

TEST(CryptOpenHandler, EmptyPasswords) {
    for (EncryptionMethod m : kAllMethods) {
        // Empty owner password: the user password gives owner access.
        const auto same = build_security_handler(options(m, "pw", ""), kId);
        auto opened = open_security_handler(same->params(), kId, "pw");
        ASSERT_TRUE(opened) << int(m);
        EXPECT_FALSE((*opened)->is_user_access()) << int(m);

        // Empty user password: opening without a password gives user access.
        const auto open_doc = build_security_handler(options(m, "", "secret"), kId);
        auto anyone = open_security_handler(open_doc->params(), kId, "");
        ASSERT_TRUE(anyone) << int(m);
        EXPECT_TRUE((*anyone)->is_user_access());
        auto owner = open_security_handler(open_doc->params(), kId, "secret");
        ASSERT_TRUE(owner);
        if (m != EncryptionMethod::Aes256) {
            EXPECT_EQ((*owner)->password(), ByteVec{}) << int(m);
        }
    }
}

TEST(CryptOpenHandler, ReopenAsOwner) {
    for (EncryptionMethod m : {EncryptionMethod::Rc4_128, EncryptionMethod::Aes256}) {
        const auto made = build_security_handler(options(m, "user", "owner"), kId);
        const auto user = *open_security_handler(made->params(), kId, "user");
        auto upgraded = user->reopen_as_owner(kId, "owner");
        ASSERT_TRUE(upgraded);
        EXPECT_FALSE((*upgraded)->is_user_access());
        EXPECT_EQ(user->reopen_as_owner(kId, "user").error(), CryptError::wrong_password());
        EXPECT_EQ(user->reopen_as_owner(kId, "nope").error(), CryptError::wrong_password());
        // A handler whose key differs from the one the owner password yields is refused.
        const SecurityHandler forged(made->params(), ByteVec(made->file_key().size(), 0), std::nullopt, true);
        EXPECT_EQ(forged.reopen_as_owner(kId, "owner").error(), CryptError::wrong_password());
    }
}

TEST(CryptOpenHandler, EncryptMetadataFalseFallsBackToKeyWithMetadata) {
    auto o = options(EncryptionMethod::Aes128, "user", "owner");
    o.encrypt_metadata = true;
    EncryptParams params = build_security_handler(o, kId)->params();
    params.encrypt_metadata = false;  // the file says false, but its key was made as if true
    auto user = open_security_handler(params, kId, "user");
    ASSERT_TRUE(user);
    EXPECT_TRUE((*user)->is_user_access());
    EXPECT_TRUE(open_security_handler(params, kId, "owner"));

    o.encrypt_metadata = false;
    const auto honest = build_security_handler(o, kId);
    const auto with_metadata = build_security_handler(options(EncryptionMethod::Aes128, "user", "owner"), kId);
    EXPECT_NE(key_of(*honest), key_of(*with_metadata));
    EXPECT_TRUE(open_security_handler(honest->params(), kId, "user"));
}

TEST(CryptOpenHandler, PasswordCandidatesOutsidePdfDocEncoding) {
    // A file made with the PDFDocEncoding part of the password opens with the whole text.
    const auto dropped = build_security_handler(options(EncryptionMethod::Rc4_128, "ab", "zz"), kId);
    EXPECT_TRUE(open_security_handler(dropped->params(), kId, "a\xE4\xB8\xAD" "b"));

    // A file whose user password was written as raw UTF-8 bytes opens at the second try.
    const std::string cjk = "\xE4\xB8\xAD\xE6\x96\x87";
    EncryptParams params = dropped->params();
    const ByteVec raw = bytes_of(cjk);
    params.o = compute_o_value(bytes_of("zz"), raw, params.r, 16);
    params.u = compute_u_value(compute_file_key(raw, params, kId), params.r, kId);
    auto opened = open_security_handler(params, kId, cjk);
    ASSERT_TRUE(opened);
    EXPECT_TRUE((*opened)->is_user_access());
    // The empty first candidate is not mistaken for the empty password.
    EXPECT_FALSE(open_security_handler(params, kId, ""));
}

TEST(CryptOpenHandler, LongPasswordsAreCut) {
    const std::string long32 = std::string(32, 'k');
    const auto rc4 = build_security_handler(options(EncryptionMethod::Rc4_128, long32 + "tail", "o"), kId);
    EXPECT_TRUE(open_security_handler(rc4->params(), kId, long32));
    const std::string long127(127, 'q');
    const auto aes = build_security_handler(options(EncryptionMethod::Aes256, long127 + "more", "o"), kId);
    EXPECT_TRUE(open_security_handler(aes->params(), kId, long127));
    EXPECT_FALSE(open_security_handler(aes->params(), kId, long127.substr(1)));
}

TEST(CryptOpenHandler, SaslprepAppliesToAes256Passwords) {
    // "I<soft hyphen>X" and the roman numeral nine both prepare to "IX".
    const auto made = build_security_handler(options(EncryptionMethod::Aes256, "I\xC2\xAD" "X", "own"), kId);
    EXPECT_TRUE(open_security_handler(made->params(), kId, "IX"));
    EXPECT_TRUE(open_security_handler(made->params(), kId, "\xE2\x85\xA8"));
    EXPECT_FALSE(open_security_handler(made->params(), kId, "ix"));
}

TEST(CryptRevision56, Malformed) {
    const auto made = build_security_handler(options(EncryptionMethod::Aes256, "user", "owner"), kId);
    EncryptParams short_u = made->params();
    short_u.u.resize(40);
    auto e = open_security_handler(short_u, kId, "user");
    ASSERT_FALSE(e);
    EXPECT_EQ(e.error().message(), "malformed encryption dictionary: /O and /U must be 48 bytes for R5/R6");

    EncryptParams short_oe = made->params();
    short_oe.oe.resize(16);
    EXPECT_EQ(open_security_handler(short_oe, kId, "owner").error().message(),
              "malformed encryption dictionary: /OE or /UE must be 32 bytes");
    EXPECT_EQ(open_security_handler(short_oe, kId, "wrong").error(), CryptError::wrong_password());
    EXPECT_TRUE(open_security_handler(short_oe, kId, "user"));
}

TEST(CryptRevision56, Revision5HashIsOneSha256) {
    const ByteVec pw = bytes_of("pw"), salt = bytes_of("saltsalt"), extra(48, 3);
    EXPECT_EQ(hash_r56(5, pw, salt, extra), sha256({pw, salt, extra}));
    EXPECT_NE(hash_r56(6, pw, salt, extra), sha256({pw, salt, extra}));

    // A revision 5 dictionary built by hand opens with both passwords.
    const ByteVec file_key(32, 0x42);
    EncryptParams p;
    p.v = 5;
    p.r = 5;
    p.length = 256;
    const ByteVec user = bytes_of("u5"), owner = bytes_of("o5");
    const ByteVec us = bytes_of("ABCDEFGHIJKLMNOP"), os = bytes_of("abcdefghijklmnop");
    const auto uh = sha256({user, ByteView(us).first(8)});
    p.u.assign(uh.begin(), uh.end());
    p.u.insert(p.u.end(), us.begin(), us.end());
    p.ue = aes_cbc_encrypt(sha256({user, ByteView(us).subspan(8)}), AesIv{}, file_key, false);
    const auto oh = sha256({owner, ByteView(os).first(8), p.u});
    p.o.assign(oh.begin(), oh.end());
    p.o.insert(p.o.end(), os.begin(), os.end());
    p.oe = aes_cbc_encrypt(sha256({owner, ByteView(os).subspan(8), p.u}), AesIv{}, file_key, false);
    for (const char* pw5 : {"u5", "o5"}) {
        auto h = open_security_handler(p, {}, pw5);
        ASSERT_TRUE(h) << pw5;
        EXPECT_EQ(ByteVec((*h)->file_key().begin(), (*h)->file_key().end()), file_key);
        EXPECT_EQ((*h)->is_user_access(), std::string(pw5) == "u5");
    }
}

TEST(CryptPermissions, Bits) {
    struct Case { std::int32_t p; bool print, modify, copy, annotate, fill, extract, assemble, hq; };
    const Case cases[] = {
        {-3904, false, false, false, false, false, false, false, false},
        {-4, true, true, true, true, true, true, true, true},
        {-3904 | 4, true, false, false, false, false, false, false, false},
        {-3904 | 32, false, false, false, true, true, false, false, false},
        {-3904 | 8, false, true, false, false, false, false, true, false},
        {-3904 | 256, false, false, false, false, true, false, false, false},
        {-3904 | 1024, false, false, false, false, false, false, true, false},
        {-3904 | 2048, false, false, false, false, false, false, false, true},
        {-3904 | 512 | 16, false, false, true, false, false, true, false, false},
    };
    for (const Case& c : cases) {
        const Permissions perm{c.p, false};
        EXPECT_EQ(perm.can_print(), c.print) << c.p;
        EXPECT_EQ(perm.can_modify(), c.modify) << c.p;
        EXPECT_EQ(perm.can_copy(), c.copy) << c.p;
        EXPECT_EQ(perm.can_annotate(), c.annotate) << c.p;
        EXPECT_EQ(perm.can_fill_forms(), c.fill) << c.p;
        EXPECT_EQ(perm.can_extract_for_accessibility(), c.extract) << c.p;
        EXPECT_EQ(perm.can_assemble(), c.assemble) << c.p;
        EXPECT_EQ(perm.can_print_high_quality(), c.hq) << c.p;
        const Permissions owner{c.p, true};
        EXPECT_TRUE(owner.can_print() && owner.can_modify() && owner.can_copy() && owner.can_annotate() &&
                    owner.can_fill_forms() && owner.can_extract_for_accessibility() && owner.can_assemble() &&
                    owner.can_print_high_quality());
    }
}

TEST(CryptMethodChoice, ByTargetAndVersion) {
    EncryptParams p;
    p.v = 2;
    p.stm_f = "Identity";
    const SecurityHandler rc4(p, ByteVec(16, 1), std::nullopt, false);
    for (const CryptTarget& t : {CryptTarget::stream(), CryptTarget::string(), CryptTarget::named("Identity"),
                                 CryptTarget::embedded_file()})
        EXPECT_EQ(rc4.crypt_method(t), CryptMethod::V2);

    p.v = 4;
    p.crypt_filters = {{"StdCF", CryptMethod::AESV2}, {"Other", CryptMethod::V2}, {"StdCF", CryptMethod::V2}};
    p.stm_f = "Identity";
    p.str_f = "StdCF";
    p.eff = "";
    const SecurityHandler v4(p, ByteVec(16, 1), std::nullopt, false);
    EXPECT_EQ(v4.crypt_method(CryptTarget::stream()), CryptMethod::None);
    EXPECT_EQ(v4.crypt_method(CryptTarget::string()), CryptMethod::AESV2);
    EXPECT_EQ(v4.crypt_method(CryptTarget::embedded_file()), CryptMethod::None);
    EXPECT_EQ(v4.crypt_method(CryptTarget::named("Other")), CryptMethod::V2);
    EXPECT_EQ(v4.crypt_method(CryptTarget::named("Missing")), CryptMethod::None);
    EXPECT_EQ(v4.crypt_method(CryptTarget::named("")), CryptMethod::None);
    p.stm_f = "Missing";
    p.eff = "Other";
    const SecurityHandler v4b(p, ByteVec(16, 1), std::nullopt, false);
    EXPECT_EQ(v4b.crypt_method(CryptTarget::stream()), CryptMethod::None);
    EXPECT_EQ(v4b.crypt_method(CryptTarget::embedded_file()), CryptMethod::V2);
}

TEST(CryptObjectCrypt, KeysAndCiphers) {
    EncryptParams p;
    p.v = 4;
    const SecurityHandler h40(p, unhex("0102030405"), std::nullopt, false);
    const ByteVec k2 = object_key(h40, CryptMethod::AESV2, 7, 0);
    EXPECT_EQ(k2.size(), 10u);
    EXPECT_EQ(object_key(h40, CryptMethod::V2, 7, 0).size(), 10u);
    EXPECT_NE(object_key(h40, CryptMethod::V2, 7, 0), k2);
    // Only the low three bytes of the object number count.
    EXPECT_EQ(object_key(h40, CryptMethod::V2, 0x01000007, 0), object_key(h40, CryptMethod::V2, 7, 0));
    EXPECT_NE(object_key(h40, CryptMethod::V2, 7, 1), object_key(h40, CryptMethod::V2, 7, 0));

    // AESV2 with a 10-byte object key runs AES-128 with six zero bytes added.
    const ByteVec plain = bytes_of("some string data");
    const ByteVec enc = crypt_data(h40, CryptMethod::AESV2, 7, 0, plain, Direction::Encrypt);
    AesIv iv{};
    std::copy_n(enc.begin(), 16, iv.begin());
    ByteVec k16 = k2;
    k16.resize(16, 0);
    EXPECT_EQ(aes_cbc_decrypt(k16, iv, ByteView(enc).subspan(16), true), plain);

    const SecurityHandler h256(p, ByteVec(32, 9), std::nullopt, false);
    EXPECT_EQ(object_key(h256, CryptMethod::AESV3, 3, 0), ByteVec(32, 9));
    const ByteVec enc3 = crypt_data(h256, CryptMethod::AESV3, 3, 0, plain, Direction::Encrypt);
    std::copy_n(enc3.begin(), 16, iv.begin());
    EXPECT_EQ(aes_cbc_decrypt(aes_cipher_for_key(ByteVec(32, 9)), iv, ByteView(enc3).subspan(16), true), plain);

    // RC4 is its own inverse; None copies.
    const ByteVec r = crypt_data(h40, CryptMethod::V2, 7, 0, plain, Direction::Encrypt);
    EXPECT_EQ(rc4(object_key(h40, CryptMethod::V2, 7, 0), plain), r);
    EXPECT_EQ(crypt_data(h40, CryptMethod::V2, 7, 0, r, Direction::Decrypt), plain);
    EXPECT_EQ(crypt_data(h40, CryptMethod::None, 7, 0, plain, Direction::Encrypt), plain);
}

TEST(CryptObjectCrypt, AesIsDeterministicAndLenient) {
    EncryptParams p;
    const SecurityHandler h(p, ByteVec(16, 5), std::nullopt, false);
    const ByteVec plain = bytes_of("determinism");
    for (CryptMethod m : {CryptMethod::AESV2, CryptMethod::AESV3}) {
        const ByteVec a = crypt_data(h, m, 12, 0, plain, Direction::Encrypt);
        EXPECT_EQ(a, crypt_data(h, m, 12, 0, plain, Direction::Encrypt));
        EXPECT_NE(a, crypt_data(h, m, 13, 0, plain, Direction::Encrypt));
        EXPECT_EQ(a.size(), 32u);
        EXPECT_EQ(crypt_data(h, m, 12, 0, a, Direction::Decrypt), plain);
        EXPECT_TRUE(crypt_data(h, m, 12, 0, ByteVec(10, 1), Direction::Decrypt).empty());
        EXPECT_TRUE(crypt_data(h, m, 12, 0, ByteVec(16, 1), Direction::Decrypt).empty());
        EXPECT_TRUE(crypt_data(h, m, 12, 0, crypt_data(h, m, 12, 0, {}, Direction::Encrypt), Direction::Decrypt).empty());
    }
}

TEST(CryptProtect, DictionaryValuesPerMethod) {
    struct Case { EncryptionMethod m; std::int64_t v, r, length; std::size_t key; };
    for (const Case c : {Case{EncryptionMethod::Rc4_40, 1, 2, 40, 5}, Case{EncryptionMethod::Rc4_128, 2, 3, 128, 16},
                         Case{EncryptionMethod::Aes128, 4, 4, 128, 16}, Case{EncryptionMethod::Aes256, 5, 6, 256, 32}}) {
        auto o = options(c.m, "u", "o");
        o.encrypt_metadata = false;
        const auto h = build_security_handler(o, kId);
        const EncryptParams& p = h->params();
        EXPECT_EQ(p.v, c.v);
        EXPECT_EQ(p.r, c.r);
        EXPECT_EQ(p.length, c.length);
        EXPECT_EQ(h->file_key().size(), c.key);
        EXPECT_FALSE(h->is_user_access());
        EXPECT_EQ(p.encrypt_metadata, c.v < 4);  // RC4 always encrypts metadata
        if (c.v < 4) {
            EXPECT_TRUE(p.crypt_filters.empty());
            EXPECT_TRUE(p.stm_f.empty() && p.str_f.empty());
            EXPECT_EQ(p.o.size(), 32u);
            EXPECT_EQ(p.u.size(), 32u);
        } else {
            ASSERT_EQ(p.crypt_filters.size(), 1u);
            EXPECT_EQ(p.crypt_filters[0].method, c.v == 4 ? CryptMethod::AESV2 : CryptMethod::AESV3);
            EXPECT_EQ(p.stm_f, "StdCF");
        }
        if (c.v == 5) {
            EXPECT_EQ(p.o.size(), 48u);
            EXPECT_EQ(p.u.size(), 48u);
            EXPECT_EQ(p.oe.size(), 32u);
            EXPECT_EQ(p.ue.size(), 32u);
            ASSERT_EQ(p.perms.size(), 16u);
            const ByteVec perms = aes_cbc_decrypt(h->file_key(), AesIv{}, p.perms, false);
            const auto pv = static_cast<std::uint32_t>(p.p);
            EXPECT_EQ(ByteVec(perms.begin(), perms.begin() + 12),
                      (ByteVec{Byte(pv), Byte(pv >> 8), Byte(pv >> 16), Byte(pv >> 24), 0xFF, 0xFF, 0xFF, 0xFF, 'F',
                               'a', 'd', 'b'}));
        }
    }
}

TEST(CryptProtect, PValueAndSeeds) {
    EXPECT_EQ(protect_p_value(0), -3904);
    EXPECT_EQ(protect_p_value(-1), -4);
    EXPECT_EQ(protect_p_value(4 | 1 | (1 << 19)), protect_p_value(4));
    EXPECT_EQ(protect_p_value(4), -3900);

    const auto a = build_security_handler(options(EncryptionMethod::Aes256, "u", "o", 1), kId);
    const auto b = build_security_handler(options(EncryptionMethod::Aes256, "u", "o", 1), kId);
    const auto c = build_security_handler(options(EncryptionMethod::Aes256, "u", "o", 2), kId);
    EXPECT_EQ(a->params(), b->params());
    EXPECT_NE(a->params().u, c->params().u);
    EXPECT_NE(key_of(*a), key_of(*c));

    EXPECT_NE(fresh_seed(), fresh_seed());
    std::array<Byte, 32> seed{};
    const auto id1 = new_document_id(seed);
    seed[0] = 1;
    const auto id2 = new_document_id(seed);
    EXPECT_NE(id1, id2);
    EXPECT_EQ(id2, new_document_id(seed));
    EXPECT_EQ(derive_random_bytes(seed, "x", 70).size(), 70u);
    const ByteVec long_run = derive_random_bytes(seed, "x", 70);
    EXPECT_EQ(ByteVec(long_run.begin(), long_run.begin() + 32), derive_random_bytes(seed, "x", 32));
    EXPECT_NE(derive_random_bytes(seed, "x", 32), derive_random_bytes(seed, "y", 32));
}

}  // namespace
}  // namespace zantorel::crypt
