// Threads that work in bulk beside the window (page drawing, long jobs) are scheduled
// as batch work: they keep their share of the processors and their niceness, but the
// scheduler no longer lets their wake-ups preempt a running thread, so the interface
// thread and the graphics driver's threads finish a frame before a worker cuts in.
#pragma once

#include <pthread.h>

namespace zantorel::base {

// Schedules `thread` as batch work at its present niceness. A system that refuses
// leaves the thread as it was and logs why at debug level: the work runs the same,
// only less politely.
void schedule_as_batch_work(pthread_t thread);
// Schedules `thread` as normal work at its present niceness, as for a thread that others
// wait for; a new thread takes its scheduling from the one that started it, which may be
// batch work. A refusal is logged as above.
void schedule_as_normal_work(pthread_t thread);

}  // namespace zantorel::base
