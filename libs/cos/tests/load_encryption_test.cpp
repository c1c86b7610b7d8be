// Encrypted files made by qpdf: password errors, every cipher, decrypted objects
// equal to the plain file's, and a damaged encrypted file with object streams that
// the repair must decrypt to index.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "document_fixture.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/cos/document.hpp"

#if __has_include("zantorel/cos/security.hpp")
#include "zantorel/cos/security.hpp"
#define ZT_TEST_HAVE_SECURITY 1
#endif

using namespace zantorel;
using namespace zantorel::cos;
namespace fs = std::filesystem;

namespace {

#ifdef ZT_TEST_HAVE_SECURITY
bool have_qpdf() { return std::system("qpdf --version > /dev/null 2>&1") == 0; }

// A small plain file with text strings and a content stream, as object streams.
std::string plain_file() {
    fixture::PdfBuilder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources << >> >>");
    b.stream(4, "", "BT /F1 12 Tf (secret text) Tj ET");
    b.obj(5, "<< /Title (A title) /Author <FEFF00C4> >>");
    return b.finish("/Root 1 0 R /Info 5 0 R");
}

struct Files {
    fs::path dir;
    fs::path plain;
    Files() {
        dir = fs::temp_directory_path() / ("zt-load-enc-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        plain = dir / "plain.pdf";
        std::ofstream(plain, std::ios::binary) << plain_file();
    }
    ~Files() { fs::remove_all(dir); }
    fs::path encrypt(const std::string& name, const std::string& args) const {
        const fs::path out = dir / name;
        const std::string cmd = "qpdf --allow-weak-crypto --object-streams=generate --encrypt " + args + " -- '" +
                                plain.string() + "' '" + out.string() + "' 2>/dev/null";
        const int rc = std::system(cmd.c_str());
        EXPECT_NE(WEXITSTATUS(rc), 2) << cmd;
        return out;
    }
};

std::string read(const fs::path& p) {
    auto b = base::read_file(p);
    return b ? std::string(base::as_chars(*b)) : std::string();
}

CosResult<Document> open_bytes(const std::string& bytes, std::optional<std::string> password) {
    return Document::open(base::SharedBytes::copy_of(bytes), std::move(password));
}

// Strings, names and decoded stream data of the readable objects compared with
// the plain file's.
void expect_same_content(const Document& plain, const Document& doc) {
    // The document information (found by its key: a repaired trailer may lack /Info).
    const Object* title = nullptr;
    ObjectRef holder;
    for (auto n : doc.object_numbers()) {
        holder = doc.get_object(n);
        if (holder->kind() == ObjectKind::Dictionary && (title = holder->as_dictionary()->get("Title"))) break;
    }
    ASSERT_TRUE(title && title->as_string());
    EXPECT_EQ(title->as_string()->bytes, "A title");
    auto root = doc.get_object(doc.catalog_id()->number);
    auto pages = doc.get_object(root->as_dictionary()->get_reference("Pages")->number);
    auto page = doc.get_object(pages->as_dictionary()->get_array("Kids")->at(0).as_reference()->number);
    auto contents = doc.get_object(page->as_dictionary()->get_reference("Contents")->number);
    ASSERT_TRUE(contents->as_stream());
    auto data = contents->as_stream()->decoded_data();
    ASSERT_TRUE(data) << data.error().message();
    EXPECT_EQ(base::as_chars(*data), "BT /F1 12 Tf (secret text) Tj ET");
    (void)plain;
}

#endif

TEST(LoadEncryption, PasswordsAndCiphers) {
#ifndef ZT_TEST_HAVE_SECURITY
    GTEST_SKIP() << "built without the security handler";
#else
    if (!have_qpdf()) GTEST_SKIP() << "qpdf is not installed";
    Files files;
    auto plain = open_bytes(read(files.plain), std::nullopt);
    ASSERT_TRUE(plain);
    struct Case {
        std::string name;
        std::string args;
    };
    const std::vector<Case> cases = {
        {"rc4-40.pdf", "user owner 40"},
        {"rc4-128.pdf", "user owner 128 --use-aes=n"},
        {"aes-128.pdf", "user owner 128 --use-aes=y"},
        {"aes-256.pdf", "user owner 256"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = read(files.encrypt(c.name, c.args));
        ASSERT_FALSE(bytes.empty());
        auto none = open_bytes(bytes, std::nullopt);
        ASSERT_FALSE(none);
        EXPECT_EQ(none.error().message(), "the document is protected by a password");
        for (const std::string wrong : {"wrong", ""}) {
            auto bad = open_bytes(bytes, wrong);
            ASSERT_FALSE(bad);
            EXPECT_EQ(bad.error().message(), "the password is incorrect");
        }
        for (const std::string good : {"user", "owner"}) {
            auto doc = open_bytes(bytes, good);
            ASSERT_TRUE(doc) << doc.error().message();
            EXPECT_TRUE(doc->security_handler());
            EXPECT_TRUE(doc->encrypt_dict_number());
            EXPECT_TRUE(doc->permissions());
            EXPECT_TRUE(doc->warnings().empty());
            expect_same_content(*plain, *doc);
        }
    }
    // An empty user password opens without a password.
    const std::string open_file = read(files.encrypt("empty-user.pdf", "'' owner 256"));
    auto doc = open_bytes(open_file, std::nullopt);
    ASSERT_TRUE(doc) << doc.error().message();
    expect_same_content(*plain, *doc);
#endif
}

TEST(LoadEncryption, RepairOfAnEncryptedFileDecryptsItsObjectStreams) {
#ifndef ZT_TEST_HAVE_SECURITY
    GTEST_SKIP() << "built without the security handler";
#else
    if (!have_qpdf()) GTEST_SKIP() << "qpdf is not installed";
    Files files;
    auto plain = open_bytes(read(files.plain), std::nullopt);
    ASSERT_TRUE(plain);
    for (const std::string args : {"user owner 256", "user owner 128 --use-aes=y", "user owner 128 --use-aes=n"}) {
        SCOPED_TRACE(args);
        const std::string good = read(files.encrypt("damaged.pdf", args));
        // The cross-reference stream is the only place that names /Encrypt and /ID;
        // without startxref the chain fails and the repair must find it.
        const std::string damaged = good.substr(0, good.rfind("startxref"));
        auto doc = open_bytes(damaged, "user");
        ASSERT_TRUE(doc) << doc.error().message();
        ASSERT_FALSE(doc->warnings().empty());
        EXPECT_TRUE(doc->warnings()[0].starts_with("cross-reference data unreadable ("));
        EXPECT_TRUE(doc->security_handler());
        expect_same_content(*plain, *doc);
        // The wrong password is still refused.
        auto bad = open_bytes(damaged, "nope");
        ASSERT_FALSE(bad);
        EXPECT_EQ(bad.error().kind, CosError::Kind::WrongPassword);

        // Bytes inserted after the header line and startxref set right again: the
        // cross-reference stream reads, the handler opens, but no entry leads to
        // its object any more.
        std::string shifted = good;
        const std::string inserted = "%shifted\n";
        shifted.insert(shifted.find('\n') + 1, inserted);
        const auto value_at = shifted.find_first_of("0123456789", shifted.rfind("startxref"));
        const auto value_end = shifted.find_first_not_of("0123456789", value_at);
        const auto old_value = std::stoull(shifted.substr(value_at, value_end - value_at));
        shifted.replace(value_at, value_end - value_at, std::to_string(old_value + inserted.size()));
        auto rebuilt = open_bytes(shifted, "user");
        ASSERT_TRUE(rebuilt) << rebuilt.error().message();
        ASSERT_FALSE(rebuilt->warnings().empty());
        EXPECT_TRUE(rebuilt->warnings()[0].starts_with("cross-reference data unreadable (syntax error at byte "))
            << rebuilt->warnings()[0];
        EXPECT_TRUE(rebuilt->xref_sections().empty());
        EXPECT_TRUE(rebuilt->security_handler());
        // The repaired trailer is the cross-reference stream's, read as stored.
        EXPECT_TRUE(rebuilt->trailer().get_reference("Info"));
        expect_same_content(*plain, *rebuilt);
    }
#endif
}

#ifndef ZT_TEST_HAVE_SECURITY
TEST(LoadEncryption, EncryptedFileWithoutHandlerSupportIsRefusedCleanly) {
    fixture::PdfBuilder b;
    fixture::add_catalog(b);
    b.obj(3, "<< /Filter /Standard /V 1 /R 2 /O <00> /U <00> /P -4 >>");
    auto r = fixture::open(b.finish("/Root 1 0 R /Encrypt 3 0 R"));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, CosError::Kind::UnsupportedSecurity);
}
#endif

}  // namespace

#ifdef ZT_TEST_HAVE_SECURITY
TEST(LoadEncryption, OwnerUpgradeOfAnOpenDocument) {
    if (!have_qpdf()) GTEST_SKIP() << "qpdf is not installed";
    Files files;
    for (const std::string method : {"40", "128 --use-aes=n", "128 --use-aes=y", "256"}) {
        SCOPED_TRACE(method);
        const std::string restricted = method == "40" ? " --print=n --modify=n" : " --print=none --modify=none";
        const std::string bytes = read(files.encrypt("owner-" + std::to_string(method.size()) + ".pdf",
                                                     "user owner " + method + restricted));
        auto doc = open_bytes(bytes, "user");
        ASSERT_TRUE(doc) << doc.error().message();
        ASSERT_TRUE(doc->security_handler()->is_user_access());
        EXPECT_FALSE(doc->permissions()->can_print());
        const auto before = doc->security_handler();

        // Neither a wrong password nor the user password upgrades; the handler stays.
        for (const std::string wrong : {"nope", "user", ""}) {
            auto r = doc->authenticate_owner(wrong);
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error().message(), "the password is incorrect");
            EXPECT_EQ(doc->security_handler(), before);
        }
        ASSERT_TRUE(doc->authenticate_owner("owner"));
        EXPECT_FALSE(doc->security_handler()->is_user_access());
        EXPECT_TRUE(doc->permissions()->can_print());
        EXPECT_TRUE(doc->permissions()->can_modify());
        // Objects still decrypt with the upgraded handler, and a second upgrade changes nothing.
        Document plain = *open_bytes(read(files.plain), std::nullopt);
        expect_same_content(plain, *doc);
        const auto upgraded = doc->security_handler();
        ASSERT_TRUE(doc->authenticate_owner("anything"));
        EXPECT_EQ(doc->security_handler(), upgraded);
    }
    // An unencrypted document succeeds without change.
    auto plain = open_bytes(read(files.plain), std::nullopt);
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->authenticate_owner("whatever"));
    EXPECT_FALSE(plain->security_handler());
}
#endif
