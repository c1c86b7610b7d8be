#include <gtest/gtest.h>

#include "zantorel/engine/error.hpp"

namespace zantorel::engine {
namespace {

using K = EngineError::Kind;

TEST(EngineErrorTest, EveryKindReadsAsItsMessage) {
    struct Case {
        EngineError error;
        std::string message;
    };
    const std::vector<Case> cases = {
        {EngineError(K::NoSuchDocument), "no such document"},
        {EngineError(K::NotEditable, "syntax error"), "this document can't be edited: syntax error"},
        {EngineError(K::NotPermitted, "page changes"),
         "the document's security settings don't allow page changes; open it with the owner password to make this change"},
        {EngineError(K::Organize, "page 4 does not exist"), "page 4 does not exist"},
        {EngineError(K::Bookmarks, "the title must not be empty"), "the title must not be empty"},
        {EngineError(K::Annot, "invalid offset"), "invalid offset"},
        {EngineError(K::Measure, "distance needs exactly two points"), "distance needs exactly two points"},
        {EngineError(K::Message, "the document isn't protected"), "the document isn't protected"},
        {EngineError(K::PasswordIncorrect), "the password is incorrect"},
        {EngineError(K::Form, "x is not a button or image field"), "x is not a button or image field"},
        {EngineError(K::Redact, "there are no redaction marks to apply"), "there are no redaction marks to apply"},
        {EngineError(K::Image, "the file has no image"), "the file has no image"},
        {EngineError(K::Accessibility, "no tags"), "no tags"},
        {EngineError(K::DataExchange, "nothing in the file matches this document"),
         "nothing in the file matches this document"},
        {EngineError(K::PageEdit, "there is nothing to remove"), "there is nothing to remove"},
        {EngineError::create(std::string("photo.png"), "the file has no image"), "photo.png: the file has no image"},
        {EngineError::create(std::nullopt, "invalid page size or count"), "invalid page size or count"},
        {EngineError(K::WriteFailed, "disk"), "the edited document could not be written: disk"},
        {EngineError(K::ReopenFailed, "gone"), "the edited document could not be reopened: gone"},
        {EngineError::could_not_use("a.pdf", SourceError{SourceError::Kind::WrongPassword, {}}),
         "couldn't use a.pdf: the password is wrong"},
        {EngineError(K::NothingToUndo), "nothing to undo"},
        {EngineError(K::NothingToRedo), "nothing to redo"},
        {EngineError(K::Sign, "not supported: x"), "not supported: x"},
        {EngineError(K::Optimize, "the optimization was cancelled"), "the optimization was cancelled"},
        {EngineError(K::Cancelled), "cancelled"},
        {EngineError::signed_document("Protect with password"),
         "Protect with password isn't possible in a signed document: it would rewrite the file and invalidate the signatures"},
        {EngineError(K::SignedNeedsIncremental),
         "this document is signed: rewriting it would invalidate its signatures (save it incrementally instead)"},
        {EngineError::update_not_possible(false),
         "this file's cross-reference data is damaged, so the changes can't be added to it as an update: "
         "save it as a new file"},
        {EngineError::update_not_possible(true),
         "this file's cross-reference data is damaged, so the changes can't be added to it as an update, and "
         "writing it in full would invalidate its signatures: save it as a new file"},
        {EngineError::failed("Rotate pages failed unexpectedly (boom); the document was not changed"),
         "Rotate pages failed unexpectedly (boom); the document was not changed"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.error.message(), c.message);
}

TEST(EngineErrorTest, SourceErrorsNameTheReason) {
    EXPECT_EQ((SourceError{SourceError::Kind::PasswordProtected, {}}.message()), "it is password-protected");
    EXPECT_EQ((SourceError{SourceError::Kind::CopyingNotAllowed, {}}.message()),
              "its security settings don't allow copying pages");
    EXPECT_EQ(EngineError::could_not_use("scan.pdf", SourceError::other("not a PDF file")).message(),
              "couldn't use scan.pdf: not a PDF file");
    EXPECT_EQ(EngineError::not_available("Rotate pages").message(), "Rotate pages is not available yet");
}

TEST(PanicGuardTest, CrashesBecomeMessages) {
    auto static_text = run_guarded([]() -> int { throw "static text"; });
    ASSERT_TRUE(static_text.crashed());
    EXPECT_EQ(static_text.crash_message(), "static text");

    auto owned = run_guarded([]() -> int { throw std::string("owned ") + "text"; });
    EXPECT_EQ(owned.crash_message(), "owned text");

    auto fault = run_guarded([] { throw InternalFault("index out of range"); });
    EXPECT_EQ(fault.crash_message(), "index out of range");

    auto other = run_guarded([]() -> int { throw 42; });
    EXPECT_EQ(other.crash_message(), "unknown error");

    auto fine = run_guarded([] { return 7; });
    ASSERT_FALSE(fine.crashed());
    EXPECT_EQ(fine.result(), 7);
}

TEST(PanicGuardDeathTest, CounterOverflowEndsTheProgram) {
    EXPECT_EQ(checked_increment(41), 42u);
    EXPECT_DEATH(
        {
            auto guarded = run_guarded([] { return checked_increment(~std::uint64_t{0}); });
            (void)guarded;
        },
        "attempt to add with overflow");
}

}  // namespace
}  // namespace zantorel::engine
