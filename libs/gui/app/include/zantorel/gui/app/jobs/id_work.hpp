// jobs/: the digital IDs' work off the frame. Unlocking an ID file derives keys from
// its password, a new ID makes a key pair (an RSA 4096 key takes seconds) and writes a
// file, and listing the certificate folder reads files: one such run at a time goes
// on a thread of its own, and the frame takes its result at its start.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "zantorel/gui/app/jobs/running_jobs.hpp"
#include "zantorel/gui/settings/records.hpp"
#include "zantorel/sign/identity.hpp"

namespace zantorel::gui::app {

// An ID file added or made: its path and certificate.
struct AddedId {
    std::string path;
    ::zantorel::sign::Certificate certificate;
};
// An identity unlocked for signing.
struct UnlockedId {
    ::zantorel::sign::SigningIdentity identity;
};
// The certificate folder's identities as list entries, and why it couldn't be listed.
struct ListedStore {
    std::vector<settings::DigitalIdEntry> entries;
    std::optional<std::string> failure;
};
using IdWorkOutcome = std::expected<std::variant<AddedId, UnlockedId, ListedStore>, std::string>;

class IdWork {
public:
    IdWork() = default;
    IdWork(const IdWork&) = delete;
    IdWork& operator=(const IdWork&) = delete;
    ~IdWork();

    // False while a run goes on. The run's result is taken by `take`; the relay asks
    // for the frame that takes it.
    bool start(std::function<IdWorkOutcome()> work, std::shared_ptr<JobRepaintRelay> relay);
    bool running() const;
    // The finished run's result, once.
    std::optional<IdWorkOutcome> take();
    // Waits for the run (tests and the end of the program).
    void wait();

private:
    struct Shared {
        std::mutex mutex;
        std::optional<IdWorkOutcome> done;
    };
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    std::thread thread_;
    bool running_ = false;
};

}  // namespace zantorel::gui::app
