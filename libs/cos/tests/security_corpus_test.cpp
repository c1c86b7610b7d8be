// Real documents encrypted by qpdf: every object decrypts to what qpdf's own
// decryption of the same file holds.
#include <gtest/gtest.h>

#include "security_pdf_util.hpp"
#include "zantorel/cos/security.hpp"

namespace zantorel::cos {
namespace {

TEST(SecurityCorpus, EncryptedTexDocumentsDecryptLikeQpdf) {
    if (!security_test::have_tool("qpdf")) GTEST_SKIP() << "qpdf not installed";
    const char* files[] = {
        "/usr/share/doc/texlive-doc/bibtex/base/btxdoc.pdf",
        "/usr/share/doc/texlive-doc/latex/picinpar/picinpar-en.pdf",
    };
    const auto dir = security_test::temp_dir("corpus");
    std::size_t tried = 0;
    for (const char* file : files) {
        if (!std::filesystem::exists(file)) continue;
        for (const char* method : {"128 --use-aes=n", "256"}) {
            SCOPED_TRACE(std::string(file) + " " + method);
            ++tried;
            const std::string keep = " --object-streams=disable --compress-streams=n --decode-level=none ";
            const auto enc = dir / "enc.pdf", dec = dir / "dec.pdf";
            ASSERT_TRUE(security_test::run("qpdf --allow-weak-crypto" + keep + "--encrypt user owner " + method + " -- " +
                                     file + " " + enc.string()));
            ASSERT_TRUE(security_test::run("qpdf --decrypt" + keep + "--password=user " + enc.string() + " " + dec.string()));
            auto encrypted = security_test::parse_pdf_file(enc, "user");
            auto plain = security_test::parse_pdf_file(dec);
            ASSERT_TRUE(encrypted && plain);
            const auto enc_ref = encrypted->trailer.get_reference("Encrypt");
            ASSERT_TRUE(enc_ref);
            auto handler = open_document_security(*encrypted->get(enc_ref->number)->as_dictionary(),
                                                  first_id_of_trailer(encrypted->trailer), std::string("user"),
                                                  [&](const Object& o) { return encrypted->resolve(o); });
            ASSERT_TRUE(handler);
            std::size_t streams = 0;
            for (const auto& [number, object] : encrypted->objects) {
                if (number == enc_ref->number) continue;
                const Object* expected = plain->get(number);
                ASSERT_TRUE(expected) << number;
                const Object decrypted = decrypt_object(object, **handler, number, encrypted->generations[number]);
                ASSERT_EQ(security_test::payloads(decrypted), security_test::payloads(*expected)) << "object " << number;
                if (decrypted.as_stream()) ++streams;
            }
            EXPECT_GT(streams, 3u);
        }
    }
    std::filesystem::remove_all(dir);
    if (tried == 0) GTEST_SKIP() << "no sample documents installed";
}

}  // namespace
}  // namespace zantorel::cos
