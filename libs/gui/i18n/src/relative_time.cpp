#include "zantorel/gui/i18n/relative_time.hpp"

#include <cstdio>

#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui::i18n {

std::string relative_time_text(std::chrono::system_clock::time_point time, std::chrono::system_clock::time_point now) {
    using namespace std::chrono;
    const auto age = duration_cast<seconds>(now - time).count();
    auto counted = [](std::string_view text, long long n) {
        return fill_placeholders(tr(text), {{"n", std::to_string(n)}});
    };
    if (age < 60) return std::string(tr("just now"));
    if (age < 3600) return counted("{n} min ago", age / 60);
    if (age < 86400) return counted("{n} h ago", age / 3600);
    const long long days = age / 86400;
    if (days == 1) return std::string(tr("yesterday"));
    if (days < 7) return counted("{n} days ago", days);
    return format_utc_minutes(time).substr(0, 10);
}

std::string format_utc_minutes(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    const sys_seconds since = std::max(floor<seconds>(time), sys_seconds{});
    const sys_days day = floor<days>(since);
    const year_month_day date{day};
    const hh_mm_ss clock{since - day};
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d UTC", int(date.year()), unsigned(date.month()),
                  unsigned(date.day()), int(clock.hours().count()), int(clock.minutes().count()));
    return text;
}

}  // namespace zantorel::gui::i18n
