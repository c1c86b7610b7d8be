#include "file_watcher.hpp"

#include <memory>
#include <utility>
#include <vector>

namespace zantorel::app {

namespace {

namespace watch = gui::watch;

class ThreadWatcher final : public gui::app::FileWatcher {
public:
    ThreadWatcher(std::shared_ptr<gui::Repainter> repainter,
                  std::shared_ptr<gui::app::SharedQueue<gui::app::FileChange>> changes)
        : watcher_([repainter = std::move(repainter), changes = std::move(changes)](std::vector<watch::FileChange> found) {
              for (watch::FileChange& change : found)
                  changes->push({engine::DocId{change.doc}, gui::app::FileState{change.stamp.modified_ns, change.stamp.size},
                                 std::move(change.bytes), change.whole_pdf});
              if (repainter) repainter->request_repaint();
          }) {}

    bool watch(std::vector<gui::app::WatchedFile> list) override {
        std::vector<watch::WatchRequest> requests;
        requests.reserve(list.size());
        for (gui::app::WatchedFile& file : list)
            requests.push_back({file.id.value, file.path, known_stamp(file.path, file.state)});
        watcher_.watch(std::move(requests));
        return true;
    }

private:
    watch::Watcher watcher_;
};

}  // namespace

std::optional<watch::FileStamp> known_stamp(const std::string& path, const std::optional<gui::app::FileState>& state) {
    if (!state) return std::nullopt;
    if (std::optional<watch::FileStamp> now = watch::stamp_of(path);
        now && now->modified_ns == state->modified_ns && now->size == state->size)
        return now;
    return watch::FileStamp{state->size, state->modified_ns, 0};
}

gui::app::FileWatcherStart file_watcher_start() {
    return [](std::vector<gui::app::WatchedFile> list, std::shared_ptr<gui::Repainter> repainter,
              std::shared_ptr<gui::app::SharedQueue<gui::app::FileChange>> changes)
               -> std::unique_ptr<gui::app::FileWatcher> {
        auto watcher = std::make_unique<ThreadWatcher>(std::move(repainter), std::move(changes));
        watcher->watch(std::move(list));
        return watcher;
    };
}

}  // namespace zantorel::app
