// Files encrypted by qpdf: opening them, the file key, and decrypted objects
// compared with qpdf's own decryption.
#include <gtest/gtest.h>

#include "security_pdf_util.hpp"
#include "zantorel/cos/security.hpp"

namespace zantorel::cos {
namespace {

using security_test::ByteVec;

ByteVec source_pdf() {
    return security_test::write_pdf(security_test::sample_objects(), security_test::sample_trailer());
}

struct Config {
    const char* what;
    const char* args;       // qpdf encryption arguments after --encrypt
    std::string user, owner;
    std::int64_t revision;
};

const Config kConfigs[] = {
    {"rc4 40-bit", "u o 40 --", "u", "o", 2},
    {"rc4 128-bit", "u o 128 --use-aes=n --", "u", "o", 3},
    {"aes 128-bit", "u o 128 --use-aes=y --", "u", "o", 4},
    {"aes 128-bit clear metadata", "u o 128 --use-aes=y --cleartext-metadata --", "u", "o", 4},
    {"aes 256-bit", "u o 256 --", "u", "o", 6},
    {"aes 256-bit revision 5", "u o 256 --force-R5 --", "u", "o", 5},
    {"aes 256-bit clear metadata", "u o 256 --cleartext-metadata --", "u", "o", 6},
    {"rc4 empty user password", "'' o 128 --use-aes=n --", "", "o", 3},
    {"aes 256 empty user password", "'' o 256 --", "", "o", 6},
    {"aes 128 non-ascii password", "'p\xC3\xA4ss' 'own\xE2\x82\xAC' 128 --use-aes=y --", "p\xC3\xA4ss", "own\xE2\x82\xAC", 4},
    {"aes 256 non-ascii password", "'p\xC3\xA4ss' 'own\xE2\x82\xAC' 256 --", "p\xC3\xA4ss", "own\xE2\x82\xAC", 6},
};

class SecurityQpdf : public ::testing::Test {
protected:
    void SetUp() override {
        if (!security_test::have_tool("qpdf")) GTEST_SKIP() << "qpdf not installed";
        dir_ = security_test::temp_dir("sec");
        security_test::write_bytes(dir_ / "in.pdf", source_pdf());
        ASSERT_TRUE(security_test::run("qpdf --check " + (dir_ / "in.pdf").string() + " >/dev/null"));
    }
    void TearDown() override {
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }

    std::filesystem::path encrypt(const Config& c, const std::string& extra = "") {
        const auto out = dir_ / "enc.pdf";
        const std::string cmd = "qpdf --allow-weak-crypto --object-streams=disable --compress-streams=n "
                                "--decode-level=none --encrypt " + std::string(c.args) + " " + extra + " " +
                                (dir_ / "in.pdf").string() + " " + out.string();
        EXPECT_TRUE(security_test::run(cmd)) << cmd;
        return out;
    }

    std::filesystem::path dir_;
};

struct Opened {
    security_test::ParsedPdf pdf;
    Dictionary encrypt_dict;
    std::uint32_t encrypt_number = 0;
    ByteVec first_id;
};

std::optional<Opened> read_encrypted(const std::filesystem::path& path, const std::string& password) {
    auto pdf = security_test::parse_pdf_file(path, password);
    if (!pdf) return std::nullopt;
    const auto enc_ref = pdf->trailer.get_reference("Encrypt");
    if (!enc_ref) return std::nullopt;
    const Object* enc = pdf->get(enc_ref->number);
    if (!enc || !enc->as_dictionary()) return std::nullopt;
    Opened o{*pdf, *enc->as_dictionary(), enc_ref->number, first_id_of_trailer(pdf->trailer)};
    return o;
}

std::string key_hex(const SecurityHandler& h) { return security_test::tohex(h.file_key()); }

TEST_F(SecurityQpdf, OpensWithEitherPasswordAndDecryptsLikeQpdf) {
    for (const Config& c : kConfigs) {
        SCOPED_TRACE(c.what);
        const auto path = encrypt(c);
        // Quote the password for the shell (none of the test passwords holds a quote).
        const std::string qpw = "'" + (c.user.empty() ? c.owner : c.user) + "'";
        auto opened = read_encrypted(path, c.user.empty() ? c.owner : c.user);
        ASSERT_TRUE(opened);
        const auto resolve = [&](const Object& o) { return opened->pdf.resolve(o); };
        const EncryptParams params = read_encrypt_dictionary(opened->encrypt_dict, resolve);
        EXPECT_EQ(params.r, c.revision);

        auto user = open_document_security(opened->encrypt_dict, opened->first_id, c.user, resolve);
        ASSERT_TRUE(user) << user.error().message();
        EXPECT_TRUE((*user)->is_user_access());
        auto owner = open_document_security(opened->encrypt_dict, opened->first_id, c.owner, resolve);
        ASSERT_TRUE(owner) << owner.error().message();
        EXPECT_FALSE((*owner)->is_user_access());
        EXPECT_EQ(key_hex(**user), key_hex(**owner));
        if (c.revision <= 4) {
            EXPECT_EQ((*owner)->password(), crypt::pdf_doc_password(c.user));
        }

        auto wrong = open_document_security(opened->encrypt_dict, opened->first_id, std::string("nope"), resolve);
        ASSERT_FALSE(wrong);
        EXPECT_EQ(wrong.error().kind, CosError::Kind::WrongPassword);
        auto none = open_document_security(opened->encrypt_dict, opened->first_id, std::nullopt, resolve);
        if (c.user.empty()) {
            ASSERT_TRUE(none);
            EXPECT_TRUE((*none)->is_user_access());
        } else {
            ASSERT_FALSE(none);
            EXPECT_EQ(none.error().kind, CosError::Kind::PasswordRequired);
            EXPECT_EQ(none.error().message(), "the document is protected by a password");
        }

        // The file key qpdf derives.
        const auto shown = security_test::run("qpdf --show-encryption --show-encryption-key --password=" + qpw + " " +
                                        path.string());
        ASSERT_TRUE(shown);
        EXPECT_NE(shown->find("Encryption key = " + key_hex(**user)), std::string::npos) << *shown;

        // Every object decrypts to what qpdf's decryption writes.
        const auto plain_path = dir_ / "dec.pdf";
        ASSERT_TRUE(security_test::run("qpdf --decrypt --object-streams=disable --compress-streams=n --decode-level=none "
                                 "--password=" + qpw + " " + path.string() + " " + plain_path.string()));
        auto plain = security_test::parse_pdf_file(plain_path);
        ASSERT_TRUE(plain);
        std::size_t compared = 0;
        for (const auto& [number, object] : opened->pdf.objects) {
            if (number == opened->encrypt_number) continue;
            const Object* expected = plain->get(number);
            ASSERT_TRUE(expected) << number;
            const Object decrypted = decrypt_object(object, **user, number, opened->pdf.generations[number]);
            EXPECT_EQ(security_test::payloads(decrypted), security_test::payloads(*expected)) << "object " << number;
            ++compared;
        }
        EXPECT_GE(compared, 7u);
    }
}

TEST_F(SecurityQpdf, ContentStreamMatchesQpdfShowObject) {
    const Config& c = kConfigs[2];
    const auto path = encrypt(c);
    auto opened = read_encrypted(path, c.user);
    ASSERT_TRUE(opened);
    const auto resolve = [&](const Object& o) { return opened->pdf.resolve(o); };
    auto user = open_document_security(opened->encrypt_dict, opened->first_id, c.user, resolve);
    ASSERT_TRUE(user);
    for (const auto& [number, object] : opened->pdf.objects) {
        if (!object.as_stream() || number == opened->encrypt_number) continue;
        const auto shown = security_test::run("qpdf --show-object=" + std::to_string(number) +
                                        " --filtered-stream-data --password=u " + path.string());
        ASSERT_TRUE(shown);
        const Object decrypted = decrypt_object(object, **user, number, 0);
        EXPECT_EQ(std::string(base::as_chars(decrypted.as_stream()->raw_data())), *shown) << number;
    }
}

TEST_F(SecurityQpdf, PermissionsFollowP) {
    struct Case {
        const char* restrict;
        bool print, modify, copy, annotate;
    };
    const Case cases[] = {
        {"--print=none --modify=none --extract=n --annotate=n", false, false, false, false},
        {"--print=full --extract=n", true, true, false, true},
        {"--modify=none", true, false, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.restrict);
        const auto path = encrypt({"aes", "u o 256", "u", "o", 6}, std::string(k.restrict) + " --");
        auto opened = read_encrypted(path, "u");
        ASSERT_TRUE(opened);
        const auto resolve = [&](const Object& o) { return opened->pdf.resolve(o); };
        auto user = open_document_security(opened->encrypt_dict, opened->first_id, std::string("u"), resolve);
        ASSERT_TRUE(user);
        const Permissions perm = (*user)->permissions();
        EXPECT_FALSE(perm.owner);
        const auto shown = security_test::run("qpdf --show-encryption --password=u " + path.string());
        ASSERT_TRUE(shown);
        EXPECT_NE(shown->find("P = " + std::to_string(perm.p) + "\n"), std::string::npos) << *shown;
        EXPECT_EQ(perm.can_print(), k.print);
        EXPECT_EQ(perm.can_modify(), k.modify);
        EXPECT_EQ(perm.can_copy(), k.copy);
        EXPECT_EQ(perm.can_annotate(), k.annotate);
        auto owner = open_document_security(opened->encrypt_dict, opened->first_id, std::string("o"), resolve);
        ASSERT_TRUE(owner);
        EXPECT_TRUE((*owner)->permissions().can_modify());
    }
}

TEST_F(SecurityQpdf, OwnerUpgrade) {
    const auto path = encrypt(kConfigs[1]);
    auto opened = read_encrypted(path, "u");
    ASSERT_TRUE(opened);
    const auto resolve = [&](const Object& o) { return opened->pdf.resolve(o); };
    auto user = open_document_security(opened->encrypt_dict, opened->first_id, std::string("u"), resolve);
    ASSERT_TRUE(user);
    auto bad = upgrade_to_owner(*user, opened->pdf.trailer, "u");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().message(), "the password is incorrect");
    auto good = upgrade_to_owner(*user, opened->pdf.trailer, "o");
    ASSERT_TRUE(good);
    EXPECT_FALSE((*good)->is_user_access());
    EXPECT_EQ(key_hex(**good), key_hex(**user));
    // Already owner: the same handler comes back.
    auto again = upgrade_to_owner(*good, opened->pdf.trailer, "whatever");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->get(), good->get());
    // Without the trailer's /ID the key differs, so the upgrade is refused.
    EXPECT_FALSE(upgrade_to_owner(*user, Dictionary(), "o"));
}

}  // namespace
}  // namespace zantorel::cos
