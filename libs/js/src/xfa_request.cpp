#include "zantorel/js/xfa_request.hpp"


namespace zantorel::js {

std::chrono::steady_clock::time_point deadline_after(std::chrono::steady_clock::time_point start,
                                                     ScriptTimeLimit limit) {
    using Clock = std::chrono::steady_clock;
    const auto room = Clock::time_point::max() - start;
    const auto room_seconds = std::chrono::duration_cast<std::chrono::seconds>(room).count();
    if (limit.seconds >= static_cast<std::uint64_t>(room_seconds)) return Clock::time_point::max();
    const auto wanted = std::chrono::seconds(limit.seconds) + std::chrono::nanoseconds(limit.nanoseconds);
    const auto step = std::chrono::duration_cast<Clock::duration>(wanted);
    return step >= room ? Clock::time_point::max() : start + step;
}

XfaReply XfaReply::failure(std::string error, bool stopped) {
    XfaReply reply;
    reply.error = std::move(error);
    reply.stopped = stopped;
    return reply;
}

void XfaReply::collect(XfaHost& host) {
    if (auto taken = host.take_effects()) effects = std::move(*taken);
    if (auto lines = host.take_console_lines()) console_lines = std::move(*lines);
    if (auto kept = host.limit_notes()) notes.insert(notes.end(), kept->begin(), kept->end());
}

void XfaReply::cut_result() {
    if (!result) return;
    const std::string_view kept = first_characters(*result, kMaxResultCharacters);
    if (kept.size() == result->size()) return;
    result->resize(kept.size());
    notes.push_back("the script's result was longer than " + std::to_string(kMaxResultCharacters) +
                    " characters; it was cut");
}

}  // namespace zantorel::js
