// The files behind the digital IDs: new ID files never overwrite one another, a new ID
// reads back with openssl as made, and ID files unlock only with their password.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>

#include "zantorel/gui/sign/digital_ids.hpp"
#include "zantorel/gui/sign/sign_dialog.hpp"
#include "zantorel/testing/run_tool.hpp"

namespace zantorel::gui::sign {
namespace {

namespace fs = std::filesystem;

struct Folder {
    fs::path path;
    Folder() {
        char name[] = "/tmp/zt-digital-ids-XXXXXX";
        path = ::mkdtemp(name);
    }
    ~Folder() { fs::remove_all(path); }
};

std::string output_of(const std::string& command) { return zantorel::testing::run_tool(command).output; }

unsigned mode_of(const fs::path& path) {
    struct stat st{};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 0777;
}

TEST(DigitalIdFiles, NewFilesTakeTheNextFreeNameAndNeverOverwrite) {
    Folder folder;
    const base::ByteVec first{1, 2, 3}, second{4, 5};
    auto a = write_new_id_file(folder.path, "Alice", first);
    ASSERT_TRUE(a) << a.error();
    EXPECT_EQ(a->filename(), "Alice.p12");
    EXPECT_EQ(mode_of(*a), 0600u) << "a private key's file is its owner's alone";
    fs::create_directory(folder.path / "Alice 3.p12");  // something else holds the third name
    auto b = write_new_id_file(folder.path, "Alice", second);
    ASSERT_TRUE(b) << b.error();
    EXPECT_EQ(b->filename(), "Alice 2.p12");
    auto c = write_new_id_file(folder.path, "Alice", second);
    ASSERT_TRUE(c) << c.error();
    EXPECT_EQ(c->filename(), "Alice 4.p12");
    EXPECT_EQ(fs::file_size(*a), 3u) << "the first file is left as it was";
    auto missing = write_new_id_file(folder.path / "none", "Alice", first);
    EXPECT_FALSE(missing);
}

TEST(DigitalIdFiles, ANewIdIsASelfSignedIdentityInAProtectedFile) {
    Folder data;
    const fs::path recovery = data.path / "zantorel" / "recovery";
    const auto folder = digital_id_folder(recovery);
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, data.path / "zantorel" / "Digital IDs");
    EXPECT_FALSE(digital_id_folder(std::nullopt));

    NewIdForm form;
    form.name = "  Accounts Team ";
    form.organization_name = "Varnell";
    form.country = "us";
    form.email = "accounts@example.org";
    form.password = SecretText("secret-1");
    form.key_algorithm = 3;  // P-256: quick to make
    const std::int64_t made_at = 1798761600;  // 2027-01-01 00:00:00 UTC
    auto id = create_digital_id_file(form, made_at, folder);
    ASSERT_TRUE(id) << id.error();
    EXPECT_EQ(id->path, *folder / "Accounts Team.p12");
    EXPECT_EQ(mode_of(*folder), 0700u);
    EXPECT_EQ(mode_of(id->path), 0600u);
    EXPECT_EQ(id->certificate.subject_name(), "Accounts Team");

    const std::string shown = output_of("openssl pkcs12 -in '" + id->path.string() +
                                        "' -passin pass:secret-1 -nokeys | openssl x509 -noout -subject -dates");
    EXPECT_NE(shown.find("C = US"), std::string::npos) << shown;
    EXPECT_NE(shown.find("CN = Accounts Team"), std::string::npos) << shown;
    EXPECT_NE(shown.find("notBefore=Jan  1 00:00:00 2027 GMT"), std::string::npos) << shown;
    EXPECT_NE(shown.find("notAfter=Jan  1 00:00:00 2032 GMT"), std::string::npos) << shown;
    const std::string wrong = output_of("openssl pkcs12 -in '" + id->path.string() + "' -passin pass:wrong -nokeys");
    EXPECT_NE(wrong.find("invalid password"), std::string::npos) << wrong;

    auto again = create_digital_id_file(form, made_at, folder);
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(again->path.filename(), "Accounts Team 2.p12");
    EXPECT_NE(again->certificate.serial, id->certificate.serial) << "one name in one second still gives two serials";

    auto unlocked = unlock_id_file(id->path.string(), "secret-1");
    ASSERT_TRUE(unlocked) << unlocked.error();
    EXPECT_EQ(unlocked->certificate, id->certificate);
    EXPECT_EQ(unlock_id_file(id->path.string(), "secret-2").error(), "The password is incorrect.");
    const std::string absent = (data.path / "absent.p12").string();
    const auto missing = unlock_id_file(absent, "x");
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().starts_with(absent + ": ")) << missing.error();

    auto nowhere = create_digital_id_file(form, made_at, std::nullopt);
    ASSERT_FALSE(nowhere);
    EXPECT_EQ(nowhere.error(), "There is no folder to save the digital ID in.");
}

TEST(DigitalIdFiles, AnIdFileMadeByOpensslUnlocks) {
    Folder folder;
    const std::string key = (folder.path / "k.pem").string(), cert = (folder.path / "c.pem").string(),
                      p12 = (folder.path / "legacy.p12").string();
    output_of("openssl req -x509 -newkey rsa:2048 -nodes -keyout '" + key + "' -out '" + cert +
              "' -subj '/CN=Legacy Signer/O=Outside' -days 30");
    output_of("openssl pkcs12 -export -legacy -inkey '" + key + "' -in '" + cert + "' -out '" + p12 +
              "' -passout pass:old-pass");
    ASSERT_TRUE(fs::exists(p12));
    auto unlocked = unlock_id_file(p12, "old-pass");
    ASSERT_TRUE(unlocked) << unlocked.error();
    const DigitalIdEntry entry = entry_from_certificate(p12, unlocked->certificate);
    EXPECT_EQ(entry.name, "Legacy Signer");
    EXPECT_EQ(entry.issuer, "Legacy Signer");
    EXPECT_EQ(unlock_id_file(p12, "new-pass").error(), "The password is incorrect.");
}

TEST(DigitalIdFiles, CertificateTimesAndSerials) {
    const zs::DerTime t = der_time_of(951827696);  // 2000-02-29 12:34:56 UTC
    EXPECT_EQ(t, (zs::DerTime{2000, 2, 29, 12, 34, 56}));
    const base::ByteVec salt(16, 7);
    EXPECT_EQ(new_id_serial("A", 1, salt).size(), 8u);
    EXPECT_EQ(new_id_serial("A", 1, salt), new_id_serial("A", 1, salt));
    EXPECT_NE(new_id_serial("A", 1, salt), new_id_serial("A", 2, salt));
    EXPECT_NE(new_id_serial("A", 1, salt), new_id_serial("A", 1, base::ByteVec(16, 8)));
}

}  // namespace
}  // namespace zantorel::gui::sign
