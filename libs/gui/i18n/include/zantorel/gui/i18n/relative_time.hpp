// How long ago a file changed, as the file lists show it, and a time written in UTC.
#pragma once

#include <chrono>
#include <string>

namespace zantorel::gui::i18n {

// "just now", "{n} min ago", "{n} h ago", "yesterday", "{n} days ago", then from seven
// days on the date in UTC (year-month-day). A time in the future is "just now". Translated.
std::string relative_time_text(std::chrono::system_clock::time_point time,
                               std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// "2024-03-05 14:07 UTC"; a time before 1970 is written as 1970-01-01 00:00 UTC. Not translated.
std::string format_utc_minutes(std::chrono::system_clock::time_point time);

}  // namespace zantorel::gui::i18n
