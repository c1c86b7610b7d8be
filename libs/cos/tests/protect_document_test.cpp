// Protecting a document with passwords: the new /Encrypt dictionary, the saved file
// as outside tools and our own loader see it, and later saves.
#include <gtest/gtest.h>

#include "save_test_util.hpp"
#include "zantorel/cos/save.hpp"
#include "zantorel/cos/security.hpp"
#include "zantorel/cos/writer.hpp"
#include "zantorel/crypt/protect.hpp"

namespace {

using namespace zantorel;
using namespace zantorel::cos;
using crypt::EncryptionMethod;
using save_test::text_of;

// The /Title bytes of a document's Info dictionary.
std::string title_of(const Document& doc) {
    auto info = doc.trailer().get_reference("Info");
    if (!info) return "(no info)";
    const Dictionary* d = doc.get_object(info->number)->as_dictionary();
    const Object* t = d ? d->get("Title") : nullptr;
    return t && t->as_string() ? t->as_string()->bytes : "(no title)";
}

constexpr std::int32_t kPrintAndCopy = 4 | 16;

crypt::SecurityOptions request(EncryptionMethod method, std::uint8_t seed_byte = 7) {
    crypt::SecurityOptions o;
    o.seed.fill(seed_byte);
    o.user_password = "user";
    o.owner_password = "owner";
    o.permissions = kPrintAndCopy;
    o.method = method;
    return o;
}

std::string one_page_file(const std::string& trailer_extra = "") {
    return save_test::classic_pdf(save_test::one_page_objects(),
                                  "/Root 1 0 R /Info << /Title (Secret plan) >> " + trailer_extra);
}

CosResult<base::ByteVec> protect_and_save(const std::string& file, const crypt::SecurityOptions& options,
                                          bool object_streams = true) {
    auto doc = save_test::open_text(file);
    if (!doc) return std::unexpected(doc.error());
    doc->apply_security(options);
    SaveOptions so;
    so.object_streams = object_streams;
    return doc->save(so);
}

// Grey image of page 1 at a low resolution, or why pdftoppm could not draw it.
std::optional<std::string> render(const save_test::TempDir& dir, const std::string& name, const base::ByteVec& pdf,
                                  const std::string& password = "") {
    auto path = dir.write(name + ".pdf", pdf);
    auto r = save_test::run("pdftoppm -gray -r 20 -f 1 -l 1 " +
                            (password.empty() ? std::string() : "-upw '" + password + "' ") + "'" + path.string() +
                            "' '" + (dir.path / name).string() + "'");
    if (!r.ok()) return "render failed: " + r.output;
    auto img = base::read_file(dir.path / (name + "-1.pgm"));
    return img ? text_of(*img) : "no image";
}

TEST(ProtectDocument, EveryMethodOpensInOutsideToolsAndOurLoader) {
    const struct {
        EncryptionMethod method;
        int v, r, length;
        bool crypt_filter;
        const char* qpdf_method;
    } cases[] = {
        {EncryptionMethod::Rc4_40, 1, 2, 40, false, nullptr},  // qpdf names no method below /V 4
        {EncryptionMethod::Rc4_128, 2, 3, 128, false, nullptr},
        {EncryptionMethod::Aes128, 4, 4, 128, true, "AESv2"},
        {EncryptionMethod::Aes256, 5, 6, 256, true, "AESv3"},
    };
    const std::string file = one_page_file();
    save_test::TempDir dir;
    ASSERT_TRUE(save_test::have_tool("pdftoppm"));
    const auto plain_image = render(dir, "plain", base::to_vec(file));
    ASSERT_TRUE(plain_image);
    for (const auto& c : cases) {
        SCOPED_TRACE("R " + std::to_string(c.r));
        for (bool objstm : {true, false}) {
            auto out = protect_and_save(file, request(c.method), objstm);
            ASSERT_TRUE(out) << out.error();

            // Our loader: no password, a wrong one, the user and the owner password.
            EXPECT_EQ(save_test::reopen(*out).error().kind, CosError::Kind::PasswordRequired);
            EXPECT_EQ(save_test::reopen(*out, "nope").error().kind, CosError::Kind::WrongPassword);
            auto as_user = save_test::reopen(*out, "user");
            ASSERT_TRUE(as_user) << as_user.error();
            EXPECT_TRUE(as_user->security_handler()->is_user_access());
            const auto& params = as_user->security_handler()->params();
            EXPECT_EQ(params.v, c.v);
            EXPECT_EQ(params.r, c.r);
            EXPECT_EQ(params.length, c.length);
            EXPECT_EQ(params.p, -3884);
            EXPECT_EQ(params.crypt_filters.empty(), !c.crypt_filter);
            EXPECT_EQ(title_of(*as_user), "Secret plan");
            auto as_owner = save_test::reopen(*out, "owner");
            ASSERT_TRUE(as_owner) << as_owner.error();
            EXPECT_FALSE(as_owner->security_handler()->is_user_access());

            // Nothing readable leaks: the title is not in the file as plain text.
            EXPECT_EQ(text_of(*out).find("Secret plan"), std::string::npos);

            ASSERT_TRUE(save_test::have_tool("qpdf"));
            auto path = dir.write("p.pdf", *out);
            auto shown = save_test::run("qpdf --show-encryption --password=user '" + path.string() + "'");
            EXPECT_TRUE(shown.ok()) << shown.output;
            EXPECT_NE(shown.output.find("R = " + std::to_string(c.r) + "\n"), std::string::npos) << shown.output;
            EXPECT_NE(shown.output.find("P = -3884\n"), std::string::npos) << shown.output;
            if (c.qpdf_method) {
                EXPECT_NE(shown.output.find(std::string("stream encryption method: ") + c.qpdf_method),
                          std::string::npos)
                    << shown.output;
            }
            auto owner = save_test::run("qpdf --show-encryption --password=owner '" + path.string() + "'");
            EXPECT_TRUE(owner.ok()) << owner.output;
            auto wrong = save_test::qpdf_check(path, "nope");
            EXPECT_FALSE(wrong.ok()) << wrong.output;
            EXPECT_NE(wrong.output.find("invalid password"), std::string::npos) << wrong.output;
            auto check = save_test::qpdf_check(path, "user");
            EXPECT_TRUE(check.ok()) << check.output;
            EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
            ASSERT_TRUE(save_test::have_tool("pdfinfo"));
            auto info_path = dir.write("i.pdf", *out);
            auto user = save_test::run("pdfinfo -upw user '" + info_path.string() + "'");
            EXPECT_TRUE(user.ok()) << user.output;
            EXPECT_NE(user.output.find("Encrypted:       yes (print:yes copy:yes change:no addNotes:no"),
                      std::string::npos)
                << user.output;
            EXPECT_NE(user.output.find("Secret plan"), std::string::npos) << user.output;
            EXPECT_TRUE(save_test::run("pdfinfo -opw owner '" + info_path.string() + "'").ok());
            EXPECT_FALSE(save_test::run("pdfinfo -upw nope '" + info_path.string() + "'").ok());
            EXPECT_EQ(render(dir, "enc", *out, "user"), plain_image);
        }
    }
}

TEST(ProtectDocument, SameSeedSameFileOtherSeedOtherKeys) {
    const std::string file = one_page_file();
    auto a = protect_and_save(file, request(EncryptionMethod::Aes128, 1));
    auto b = protect_and_save(file, request(EncryptionMethod::Aes128, 1));
    auto c = protect_and_save(file, request(EncryptionMethod::Aes128, 2));
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(*a, *b);
    auto da = save_test::reopen(*a, "user");
    auto dc = save_test::reopen(*c, "user");
    ASSERT_TRUE(da && dc);
    EXPECT_NE(*da->trailer().get("ID"), *dc->trailer().get("ID"));
    EXPECT_NE(da->security_handler()->params().u, dc->security_handler()->params().u);

    // An unset (all-zero) seed is replaced by fresh randomness on every call.
    crypt::SecurityOptions unset = request(EncryptionMethod::Rc4_128, 0);
    auto x = protect_and_save(file, unset);
    auto y = protect_and_save(file, unset);
    ASSERT_TRUE(x && y);
    auto dx = save_test::reopen(*x, "user");
    auto dy = save_test::reopen(*y, "user");
    ASSERT_TRUE(dx && dy);
    EXPECT_NE(*dx->trailer().get("ID"), *dy->trailer().get("ID"));
}

TEST(ProtectDocument, KeepsAnExistingIdAndReplacesAOneElementId) {
    auto kept = protect_and_save(one_page_file("/ID [<0A0B> <0C0D>]"), request(EncryptionMethod::Rc4_128));
    ASSERT_TRUE(kept) << kept.error();
    auto doc = save_test::reopen(*kept, "user");
    ASSERT_TRUE(doc) << doc.error();
    EXPECT_EQ(*doc->trailer().get("ID"), Object::array({Object::string(PdfString::hex_string("\x0A\x0B")),
                                                        Object::string(PdfString::hex_string("\x0C\x0D"))}));

    auto replaced = protect_and_save(one_page_file("/ID [<0A0B>]"), request(EncryptionMethod::Rc4_128));
    ASSERT_TRUE(replaced) << replaced.error();
    auto doc2 = save_test::reopen(*replaced, "user");
    ASSERT_TRUE(doc2) << doc2.error();
    const Array* id = doc2->trailer().get_array("ID");
    ASSERT_TRUE(id);
    ASSERT_EQ(id->size(), 2u);
    EXPECT_EQ(id->at(0).as_string()->bytes.size(), 16u);
    EXPECT_EQ(id->at(0), id->at(1));
}

TEST(ProtectDocument, EmptyOwnerPasswordGivesTheUserOwnerAccess) {
    for (auto method : {EncryptionMethod::Rc4_40, EncryptionMethod::Rc4_128, EncryptionMethod::Aes128,
                        EncryptionMethod::Aes256}) {
        crypt::SecurityOptions o = request(method);
        o.owner_password.clear();
        auto out = protect_and_save(one_page_file(), o);
        ASSERT_TRUE(out) << out.error();
        auto doc = save_test::reopen(*out, "user");
        ASSERT_TRUE(doc) << doc.error();
        EXPECT_FALSE(doc->security_handler()->is_user_access()) << int(method);
    }
}

TEST(ProtectDocument, ProtectingAgainReplacesTheOldEncryption) {
    auto first = protect_and_save(one_page_file(), request(EncryptionMethod::Rc4_128));
    ASSERT_TRUE(first) << first.error();
    auto doc = save_test::reopen(*first, "owner");
    ASSERT_TRUE(doc) << doc.error();
    const ObjectId old_dict = *doc->trailer().get_reference("Encrypt");
    crypt::SecurityOptions again = request(EncryptionMethod::Aes256, 9);
    again.user_password = "new user";
    again.owner_password = "new owner";
    doc->apply_security(again);
    const auto& freed = doc->overlay().at(old_dict.number);
    EXPECT_TRUE(freed.is_deleted());
    EXPECT_EQ(freed.generation, old_dict.generation + 1);
    const ObjectId new_dict = *doc->trailer().get_reference("Encrypt");
    EXPECT_NE(new_dict.number, old_dict.number);
    EXPECT_EQ(doc->new_encrypt_dict_number(), new_dict.number);

    auto out = doc->save(SaveOptions{});
    ASSERT_TRUE(out) << out.error();
    EXPECT_EQ(save_test::reopen(*out, "user").error().kind, CosError::Kind::WrongPassword);
    auto back = save_test::reopen(*out, "new user");
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->security_handler()->params().r, 6);
    EXPECT_EQ(title_of(*back), "Secret plan");

    // Removing the encryption gives a plain file.
    auto plain_doc = save_test::reopen(*out, "new owner");
    ASSERT_TRUE(plain_doc);
    plain_doc->remove_encryption();
    auto plain = plain_doc->save(SaveOptions{});
    ASSERT_TRUE(plain) << plain.error();
    auto reread = save_test::reopen(*plain);
    ASSERT_TRUE(reread) << reread.error();
    EXPECT_FALSE(reread->security_handler());
    EXPECT_EQ(title_of(*reread), "Secret plan");
}

TEST(ProtectDocument, LaterIncrementalSavesEncryptChangedObjects) {
    auto first = protect_and_save(one_page_file("/ID [<0102> <0304>]"), request(EncryptionMethod::Aes128));
    ASSERT_TRUE(first) << first.error();
    auto doc = save_test::reopen(*first, "owner");
    ASSERT_TRUE(doc) << doc.error();
    const auto info = *doc->trailer().get_reference("Info");
    Object changed = *doc->get_object(info.number);
    changed.as_dictionary_mut()->set("Title", Object::string(PdfString::literal("Changed title")));
    doc->set_object(info.number, info.generation, changed);
    auto out = doc->save(SaveOptions{});
    ASSERT_TRUE(out) << out.error();
    ASSERT_TRUE(text_of(*out).starts_with(text_of(*first)));
    EXPECT_EQ(text_of(*out).find("Changed title"), std::string::npos);
    auto back = save_test::reopen(*out, "user");
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back->trailer().get("ID"), *doc->trailer().get("ID"));
    EXPECT_EQ(title_of(*back), "Changed title");
    ASSERT_TRUE(save_test::have_tool("qpdf"));
    save_test::TempDir dir;
    auto check = save_test::qpdf_check(dir.write("u.pdf", *out), "user");
    EXPECT_TRUE(check.ok()) << check.output;
    EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
}

TEST(ProtectDocument, ObjectsTheEncryptionDictionaryNamesStayInTheClear) {
    // A protected file whose /Encrypt keeps its /U value in an object of its own:
    // that object must be written unencrypted, or no reader can check a password.
    auto first = protect_and_save(one_page_file(), request(EncryptionMethod::Rc4_128), false);
    ASSERT_TRUE(first) << first.error();
    auto doc = save_test::reopen(*first, "owner");
    ASSERT_TRUE(doc) << doc.error();
    const ObjectId enc = *doc->trailer().get_reference("Encrypt");
    Object dict = *doc->get_object(enc.number);
    auto u_id = doc->add_object(*dict.as_dictionary()->get("U"));
    dict.as_dictionary_mut()->set("U", Object::reference(*u_id));
    doc->set_object(enc.number, enc.generation, dict);

    for (bool full : {false, true}) {
        if (full) doc->require_full_rewrite();
        for (bool objstm : {false, true}) {
            SaveOptions so;
            so.object_streams = objstm;
            auto out = doc->save(so);
            ASSERT_TRUE(out) << out.error();
            auto back = save_test::reopen(*out, "user");
            ASSERT_TRUE(back) << "full " << full << ": " << back.error();
            EXPECT_TRUE(back->security_handler()->is_user_access());
            EXPECT_EQ(title_of(*back), "Secret plan");
            // (qpdf reads no encryption value from a separate object; poppler does.)
            ASSERT_TRUE(save_test::have_tool("pdfinfo"));
            save_test::TempDir dir;
            auto info = save_test::run("pdfinfo -upw user '" + dir.write("c.pdf", *out).string() + "'");
            EXPECT_TRUE(info.ok()) << info.output;
            EXPECT_NE(info.output.find("Secret plan"), std::string::npos) << info.output;
        }
    }
}

}  // namespace
