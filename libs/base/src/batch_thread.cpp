#include "zantorel/base/batch_thread.hpp"

#include <sched.h>

#include <cstring>
#include <string>

#include "zantorel/base/log.hpp"

namespace zantorel::base {

namespace {

// Batch and normal threads take no static priority; the niceness is left as it is.
void schedule(pthread_t thread, int policy, const char* refused) {
    const sched_param param{.sched_priority = 0};
    if (const int rc = pthread_setschedparam(thread, policy, &param); rc != 0) {
        char buffer[256] = {};
        log_debug("zantorel::threads", std::string(refused) + strerror_r(rc, buffer, sizeof buffer));
    }
}

}  // namespace

void schedule_as_batch_work(pthread_t thread) {
    schedule(thread, SCHED_BATCH, "a worker thread keeps the normal scheduling: ");
}

void schedule_as_normal_work(pthread_t thread) {
    schedule(thread, SCHED_OTHER, "a waited-for thread keeps the scheduling it was started with: ");
}

}  // namespace zantorel::base
