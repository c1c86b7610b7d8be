// Documents protected by this library, checked with qpdf: it must accept the
// passwords, derive the same key and decrypt every object to the original.
#include <gtest/gtest.h>

#include "security_pdf_util.hpp"
#include "zantorel/cos/security.hpp"

namespace zantorel::cos {
namespace {

struct Case {
    const char* what;
    EncryptionMethod method;
    std::string user, owner;
    bool encrypt_metadata;
    int seed = 0x5C;
};

const Case kCases[] = {
    {"rc4 40", EncryptionMethod::Rc4_40, "user", "owner", true},
    {"rc4 128", EncryptionMethod::Rc4_128, "user", "owner", true},
    {"aes 128", EncryptionMethod::Aes128, "user", "owner", true},
    {"aes 128 clear metadata", EncryptionMethod::Aes128, "user", "owner", false},
    {"aes 256", EncryptionMethod::Aes256, "user", "owner", true},
    {"aes 256 clear metadata", EncryptionMethod::Aes256, "user", "owner", false},
    {"aes 256 empty owner", EncryptionMethod::Aes256, "same", "", true},
    {"rc4 128 empty owner", EncryptionMethod::Rc4_128, "same", "", true},
    {"aes 256 empty user", EncryptionMethod::Aes256, "", "owner", true},
    // With this seed the user password hash ends on the round where the last byte
    // equals the round number minus 31, the edge of the loop's stop rule.
    {"aes 256 hash stop edge", EncryptionMethod::Aes256, "user", "owner", true, 35},
};

TEST(SecurityProtect, QpdfOpensAndDecryptsThem) {
    if (!security_test::have_tool("qpdf")) GTEST_SKIP() << "qpdf not installed";
    const auto dir = security_test::temp_dir("protect");
    const auto objects = security_test::sample_objects();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        SecurityOptions options;
        options.seed.fill(static_cast<std::uint8_t>(c.seed));
        options.user_password = c.user;
        options.owner_password = c.owner;
        options.permissions = 4 | 2048;
        options.method = c.method;
        options.encrypt_metadata = c.encrypt_metadata;

        Dictionary trailer = security_test::sample_trailer();
        const base::ByteVec first_id = ensure_document_id(trailer, options.seed);
        const SecurityHandlerRef handler = crypt::build_security_handler(options, first_id);
        std::map<std::uint32_t, Object> encrypted;
        for (const auto& [number, object] : objects) encrypted[number] = encrypt_object(object, *handler, number, 0);
        encrypted[8] = Object::from_dictionary(encryption_dictionary(*handler));
        trailer.set("Encrypt", Object::reference(8, 0));
        const auto path = dir / "protected.pdf";
        security_test::write_bytes(path, security_test::write_pdf(encrypted, trailer));

        const std::string user_arg = "--password='" + c.user + "' ";
        const auto check = security_test::run("qpdf --check " + user_arg + path.string() + " 2>&1");
        ASSERT_TRUE(check) << "qpdf --check failed";
        const auto shown = security_test::run("qpdf --show-encryption --show-encryption-key " + user_arg + path.string());
        ASSERT_TRUE(shown);
        EXPECT_NE(shown->find("Encryption key = " + security_test::tohex(handler->file_key())), std::string::npos) << *shown;
        EXPECT_NE(shown->find("P = -1852\n"), std::string::npos) << *shown;
        const bool user_is_owner = c.owner.empty();
        EXPECT_NE(shown->find(user_is_owner ? "Supplied password is owner password" : "Supplied password is user password"),
                  std::string::npos)
            << *shown;
        if (!c.owner.empty()) {
            const auto as_owner = security_test::run("qpdf --show-encryption --password='" + c.owner + "' " + path.string());
            ASSERT_TRUE(as_owner);
            EXPECT_NE(as_owner->find("Supplied password is owner password"), std::string::npos) << *as_owner;
        }

        const auto plain_path = dir / "plain.pdf";
        ASSERT_TRUE(security_test::run("qpdf --decrypt --object-streams=disable --compress-streams=n --decode-level=none " +
                                 user_arg + path.string() + " " + plain_path.string()));
        auto plain = security_test::parse_pdf_file(plain_path);
        ASSERT_TRUE(plain);
        // qpdf renumbers objects and sorts dictionary keys on writing: compare each
        // object's payloads as a sorted list.
        const auto sorted_payloads = [](const Object& o) {
            auto list = security_test::payloads(o);
            std::sort(list.begin(), list.end());
            return list;
        };
        std::vector<std::vector<std::string>> want, got;
        for (const auto& [number, object] : objects) want.push_back(sorted_payloads(object));
        for (const auto& [number, object] : plain->objects) got.push_back(sorted_payloads(object));
        std::sort(want.begin(), want.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, want);

        // And this library reads its own file back with either password.
        auto parsed = security_test::parse_pdf_file(path, c.user);
        ASSERT_TRUE(parsed);
        auto reopened = open_document_security(*parsed->get(8)->as_dictionary(), first_id_of_trailer(parsed->trailer),
                                               c.user, [&](const Object& o) { return parsed->resolve(o); });
        ASSERT_TRUE(reopened);
        EXPECT_EQ((*reopened)->is_user_access(), !user_is_owner);
        for (const auto& [number, object] : objects)
            EXPECT_EQ(security_test::payloads(decrypt_object(parsed->objects[number], **reopened, number, 0)),
                      security_test::payloads(object))
                << number;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zantorel::cos
