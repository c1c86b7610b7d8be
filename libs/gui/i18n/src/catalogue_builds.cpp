#include "zantorel/gui/i18n/catalogue_builds.hpp"

#include <chrono>
#include <map>
#include <mutex>
#include <system_error>
#include <utility>

#include "zantorel/base/kept_threads.hpp"
#include "zantorel/gui/i18n/language.hpp"

namespace zantorel::gui::i18n {

namespace {

// The builds started, by language. Made after the language table (a language exists
// before its build is asked for), so it goes first at exit and waits for a build still
// running, which reads its language.
class CatalogueBuilds {
public:
    ~CatalogueBuilds() {
        for (auto& [language, build] : builds_) build.wait();
    }

    std::shared_future<void> start(const Language& language, std::function<void()> built) {
        std::lock_guard lock(mutex_);
        if (auto found = builds_.find(&language); found != builds_.end()) return found->second;
        std::function<void()> task = [&language, built = std::move(built)] {
            (void)language.catalog();
            if (built) built();
        };
        std::shared_future<void> build;
        try {
            build = base::run_on_kept_thread(task).share();
        } catch (const std::system_error&) {
            task();
            std::promise<void> ran;
            ran.set_value();
            build = ran.get_future().share();
        }
        return builds_.emplace(&language, std::move(build)).first->second;
    }

    bool ended(const Language& language) {
        std::lock_guard lock(mutex_);
        const auto found = builds_.find(&language);
        return found != builds_.end() &&
               found->second.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }

private:
    std::mutex mutex_;
    std::map<const Language*, std::shared_future<void>> builds_;
};

CatalogueBuilds& builds() {
    static CatalogueBuilds all;
    return all;
}

}  // namespace

std::shared_future<void> build_catalogue_off_thread(const Language& language, std::function<void()> built) {
    return builds().start(language, std::move(built));
}

bool catalogue_built_off_thread(const Language& language) { return builds().ended(language); }

}  // namespace zantorel::gui::i18n
