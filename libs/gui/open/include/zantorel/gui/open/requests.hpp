// The open worker's requests and answers as the interface and the worker exchange them:
// what a request reads, the answer to it, the request waiting for that answer and the
// password prompt of a refused one, and the state of a file on disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "zantorel/base/bytes.hpp"
#include "zantorel/base/channels.hpp"
#include "zantorel/engine/document.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/organize/view.hpp"

namespace zantorel::gui::open {

using base::Channel;

// The answer of the open worker to one request.
struct OpenFailure {
    enum class Kind : std::uint8_t { PasswordRequired, PasswordIncorrect, Other };
    Kind kind = Kind::Other;
    std::string text;
};
// The state of a file on disk, as file watching compares it.
struct FileState {
    std::int64_t modified_ns = 0;
    std::uint64_t size = 0;
    friend bool operator==(const FileState&, const FileState&) = default;
};
struct OpenedAnswer {
    std::variant<std::shared_ptr<engine::OpenDocument>, OpenFailure> result;
    std::optional<FileState> file_state{};
    engine::LinkDestination destination{};  // a linked PDF's destination
    std::optional<std::string> recovery_key{};
    base::SharedBytes bytes{};  // the input as it was read, kept for a retry with a password
    // The document's own initial view, read by the worker so that the new tab doesn't
    // walk the page tree on the interface thread.
    std::optional<organize::InitialView> initial_view{};
};
struct ReadFailureAnswer {
    std::string text;
};
struct LinkedPdfFailureAnswer {
    std::string reason;
};
struct RecoveryFailureAnswer {
    std::string text;
};
struct RefusedAnswer {
    std::string reason;
};
// The source is to be opened on the interface thread.
struct HandedBackAnswer {
    base::SharedBytes bytes;
};
struct OpenAnswer {
    std::uint64_t request_id = 0;
    std::variant<OpenedAnswer, ReadFailureAnswer, LinkedPdfFailureAnswer, RecoveryFailureAnswer, RefusedAnswer,
                 HandedBackAnswer>
        kind;
};

// What an open request reads: a file, or bytes already in memory (with the path of
// the file they came from, when there is one). A linked file is read by the rules for
// files that documents link to.
struct OpenSource {
    std::optional<std::string> path;
    base::SharedBytes bytes;
    bool linked = false;
};

// One open request waiting for the open worker's answer.
struct PendingOpen {
    std::string name;
    OpenSource source;
    std::optional<std::string> password;
    std::optional<std::string> command;  // run once the document is open
    std::uint64_t request_id = 0;
    Channel<OpenAnswer> reply;
    engine::LinkDestination destination{};  // a linked PDF's destination
    bool activate = true;
};

// The open worker as the frame sees it: it takes requests and answers each on the
// request's reply channel, asking for a repaint after each answer.
class OpenWorkerLink {
public:
    virtual ~OpenWorkerLink() = default;
    virtual void set_context(std::shared_ptr<Repainter> repainter) = 0;
    // The reply channel, or why the request can't be queued.
    virtual std::expected<Channel<OpenAnswer>, std::string> submit(std::uint64_t request_id, const std::string& name,
                                                                    const OpenSource& source,
                                                                    const std::optional<std::string>& password) = 0;
};

// Save an attachment or open it as a document.
enum class AttachmentActionKind : std::uint8_t { Save = 0, OpenInNewTab = 1 };

// An attachment of an open document whose file's password guards only its embedded
// files: what the password prompt opens once that password is given.
struct LockedAttachment {
    engine::DocId doc;
    std::size_t index = 0;
    AttachmentActionKind kind = AttachmentActionKind::Save;
};

// The password prompt of an open request, or of a locked attachment.
struct PasswordPrompt {
    std::string name;
    OpenSource source;
    std::optional<std::string> command;
    std::optional<std::string> message;  // "Incorrect password. Try again." after a wrong one
    engine::LinkDestination destination;
    bool activate = true;
    std::optional<std::string> recovery_key{};  // the crash-recovery snapshot being reopened
    std::optional<LockedAttachment> attachment{};  // asked for an attachment, not a document
};

// Files dropped on a document's page grid, waiting for the drop position.

// The state of a file on disk now; none when it can't be read.
std::optional<FileState> file_state_of(const std::string& path);

}  // namespace zantorel::gui::open
