// jobs/: the digital IDs' work off the frame (and the picture of a signature's
// appearance, read and decoded there too). Unlocking an ID file derives keys from
// its password, a new ID makes a key pair (an RSA 4096 key takes seconds) and writes a
// file, and listing the certificate folder reads files: one such run at a time goes
// on a thread of its own, and the frame takes its result at its start.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zantorel/gui/app/jobs/one_run.hpp"
#include "zantorel/gui/settings/records.hpp"
#include "zantorel/sign/identity.hpp"
#include "zantorel/sign/signature_graphic.hpp"

namespace zantorel::gui::app {

// An ID file added or made: its path and certificate.
struct AddedId {
    std::string path;
    ::zantorel::sign::Certificate certificate;
};
// An identity unlocked for signing, with the signature's picture decoded beside it when
// the signature is visible and has one (or why the picture could not be used).
struct UnlockedId {
    ::zantorel::sign::SigningIdentity identity;
    std::optional<std::expected<::zantorel::sign::SignatureGraphic, std::string>> graphic;
};
// The certificate folder's identities as list entries, and why it couldn't be listed.
struct ListedStore {
    std::vector<settings::DigitalIdEntry> entries;
    std::optional<std::string> failure;
};
// A picture chosen for the signature's appearance, read and decoded, for the dialog of
// that generation; or why it couldn't be.
struct ChosenPicture {
    std::uint64_t generation = 0;
    std::expected<settings::SignatureImage, std::string> picture;
};
using IdWorkOutcome = std::expected<std::variant<AddedId, UnlockedId, ListedStore, ChosenPicture>, std::string>;

// One such run at a time, on the thread "zantorel-sign".
class IdWork : public OneRun<IdWorkOutcome> {
public:
    bool start(std::function<IdWorkOutcome()> work, std::shared_ptr<JobRepaintRelay> relay) {
        return OneRun::start("zantorel-sign", std::move(work), std::move(relay));
    }
};

}  // namespace zantorel::gui::app
