#include "zantorel/gui/updates/updates.hpp"

#include <charconv>
#include <vector>

#include "zantorel/base/detached_thread.hpp"
#include "zantorel/base/text.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/gui/input/context.hpp"

namespace zantorel::gui::updates {

namespace {

constexpr std::size_t kThreadStack = std::size_t(8) << 20;

std::optional<std::uint64_t> number(std::string_view part) {
    std::uint64_t value = 0;
    if (part.empty()) return std::nullopt;
    for (char c : part)
        if (c < '0' || c > '9') return std::nullopt;
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (ec != std::errc() || end != part.data() + part.size()) return std::nullopt;
    return value;
}

// Runs an operation, turning whatever it throws into a message.
template <class Result, class Call>
Result guarded(Call&& call) {
    try {
        return call();
    } catch (const std::exception& e) {
        return std::unexpected(std::string(e.what()));
    } catch (...) {
        return std::unexpected(std::string("unknown error"));
    }
}

// The install's refusal, or none; whatever it throws is a refusal too.
InstallResult guarded_install(const InstallOperation& install, const std::string& path) {
    try {
        return install(path);
    } catch (const std::exception& e) {
        return std::string(e.what());
    } catch (...) {
        return std::string("unknown error");
    }
}

bool download_busy(const UpdateState& state) {
    return std::holds_alternative<Downloading>(state.install) || std::holds_alternative<InstallReady>(state.install) ||
           std::holds_alternative<Installing>(state.install) || std::holds_alternative<InstallScheduled>(state.install);
}

// The install's one result: the installer took over, or why not.
void take_install_result(UpdateState& state) {
    Installing* installing = std::get_if<Installing>(&state.install);
    if (!installing) return;
    auto received = installing->channel.try_receive();
    if (std::holds_alternative<base::Channel<InstallResult>::Empty>(received)) return;
    if (std::holds_alternative<base::Channel<InstallResult>::Closed>(received)) {
        state.install = InstallFailed{std::string(kInstallStopped)};
        state.dialog_open = true;
        return;
    }
    InstallResult& refused = std::get<InstallResult>(received);
    if (refused) {
        state.install = InstallFailed{std::move(*refused)};
        state.dialog_open = true;
        return;
    }
    std::function<void()> then = std::move(installing->then);
    state.install = InstallScheduled{};
    state.dialog_open = false;
    if (then) then();
}

}  // namespace

std::string_view display_version(std::string_view text) {
    while (!text.empty() && (text.front() == 'v' || text.front() == 'V')) text.remove_prefix(1);
    return text;
}

std::optional<Version> parse_version(std::string_view text) {
    text = display_version(base::trim_white_space(text));
    text = text.substr(0, text.find_first_of("+-"));
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    if (parts.size() > 3) return std::nullopt;
    std::array<std::uint64_t, 3> values{};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::optional<std::uint64_t> n = number(parts[i]);
        if (!n) return std::nullopt;
        values[i] = *n;
    }
    return Version{values[0], values[1], values[2]};
}

bool is_newer(std::string_view candidate, std::string_view current) {
    const std::optional<Version> a = parse_version(candidate), b = parse_version(current);
    return a && b && *a > *b;
}

bool start_update_thread(std::string name, std::function<void()> body) {
    return base::start_detached_thread(std::move(name), kThreadStack, std::move(body)).has_value();
}

bool start_check(UpdateState& state, const CheckOperation& check, std::shared_ptr<Repainter> repainter,
                 bool background, const ThreadStart& start) {
    if (!check || download_busy(state) || std::holds_alternative<Checking>(state.check)) return false;
    base::Channel<CheckResult> channel;
    const bool started = start("zantorel-update-check", [check, sender = channel.sender(), repainter]() mutable {
        sender.send(guarded<CheckResult>(check));
        if (repainter) repainter->request_repaint();
    });
    if (!started) return false;
    state.check = Checking{std::move(channel)};
    state.background = background;
    return true;
}

bool start_download(UpdateState& state, const DownloadOperation& download, std::shared_ptr<Repainter> repainter,
                    const ThreadStart& start) {
    const CheckFound* found = std::get_if<CheckFound>(&state.check);
    if (!download || !found || download_busy(state)) return false;
    base::Channel<DownloadResult> channel;
    const bool started = start("zantorel-update-download",
                               [download, release = found->release, sender = channel.sender(), repainter]() mutable {
                                   sender.send(guarded<DownloadResult>([&] { return download(release); }));
                                   if (repainter) repainter->request_repaint();
                               });
    if (!started) return false;
    state.install = Downloading{std::move(channel)};
    return true;
}

bool start_install(UpdateState& state, const InstallOperation& install, std::shared_ptr<Repainter> repainter,
                   std::function<void()> then, const ThreadStart& start) {
    const InstallReady* ready = std::get_if<InstallReady>(&state.install);
    if (!install || !ready) return false;
    base::Channel<InstallResult> channel;
    const bool started = start("zantorel-update-install",
                               [install, path = ready->staged.path, sender = channel.sender(), repainter]() mutable {
                                   sender.send(guarded_install(install, path));
                                   if (repainter) repainter->request_repaint();
                               });
    state.dialog_open = true;
    if (!started) {
        state.install = InstallFailed{std::string(kInstallStopped)};
        return true;
    }
    state.install = Installing{std::move(channel), std::move(then)};
    return true;
}

bool take_update_results(UpdateState& state, std::string_view current) {
    bool notice = false;
    if (Checking* checking = std::get_if<Checking>(&state.check)) {
        auto received = checking->channel.try_receive();
        if (std::holds_alternative<base::Channel<CheckResult>::Closed>(received)) {
            state.check = CheckFailed{std::string(kCheckStopped)};
        } else if (CheckResult* result = std::get_if<CheckResult>(&received)) {
            if (*result) {
                notice = state.background && is_newer((*result)->version, current);
                state.check = CheckFound{std::move(**result)};
            } else {
                state.check = CheckFailed{std::move(result->error())};
            }
            state.background = false;
        }
    }
    if (Downloading* downloading = std::get_if<Downloading>(&state.install)) {
        auto received = downloading->channel.try_receive();
        if (std::holds_alternative<base::Channel<DownloadResult>::Closed>(received)) {
            state.install = InstallFailed{std::string(kDownloadStopped)};
        } else if (DownloadResult* result = std::get_if<DownloadResult>(&received)) {
            if (*result)
                state.install = InstallReady{std::move(**result)};
            else
                state.install = InstallFailed{std::move(result->error())};
        }
    }
    take_install_result(state);
    return notice;
}

}  // namespace zantorel::gui::updates
