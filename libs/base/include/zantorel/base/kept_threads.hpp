// Threads kept for short tasks that would otherwise each start and end a thread of
// their own. A thread that allocated much ends with the allocator tidying its heap,
// and whoever joins it waits for that; a kept thread ends only after it has been idle
// for a while, when nobody waits for it.
#pragma once

#include <functional>
#include <future>

namespace zantorel::base {

// Runs `task` on an idle kept thread, or on a new one when none is idle. The future
// is ready as soon as the task has returned, with its exception if it threw. Throws
// std::system_error when no thread can be started, as std::thread does.
std::future<void> run_on_kept_thread(std::function<void()> task);

}  // namespace zantorel::base
