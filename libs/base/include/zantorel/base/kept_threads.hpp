// Threads kept for short tasks that would otherwise each start and end a thread of
// their own. A thread that allocated much ends with the allocator tidying its heap,
// and whoever joins it waits for that; a kept thread ends only after it has been idle
// for a while, when nobody waits for it.
#pragma once

#include <cstddef>
#include <functional>
#include <future>

namespace zantorel::base {

// Runs `task` on an idle kept thread, or on a new one when none is idle. The future
// is ready as soon as the task has returned, with its exception if it threw. Throws
// std::system_error when no thread can be started, as std::thread does.
std::future<void> run_on_kept_thread(std::function<void()> task);

// Has `count` kept threads in all, starting the missing ones here, so that tasks coming
// soon find idle threads and start none themselves.
// Starting a thread waits while the dynamic loader opens a library (the new thread's
// own storage is set up under the loader's lock), which the window's graphics driver
// does for tens of milliseconds. Readied threads end after the idle life like the others.
void keep_threads_ready(std::size_t count);

// Runs task(0) to task(count - 1): the first on this thread, the others on kept
// threads (here too once no thread can be had), and returns when every one has
// ended. The first failure in task order is thrown on after that.
void run_beside(std::size_t count, const std::function<void(std::size_t)>& task);

}  // namespace zantorel::base
