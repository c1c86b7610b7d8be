#include "zantorel/base/batch_thread.hpp"

#include <sched.h>

#include <cstring>
#include <string>

#include "zantorel/base/log.hpp"

namespace zantorel::base {

void schedule_as_batch_work(pthread_t thread) {
    // Batch and normal threads take no static priority; the niceness is left as it is.
    const sched_param param{.sched_priority = 0};
    if (const int rc = pthread_setschedparam(thread, SCHED_BATCH, &param); rc != 0) {
        char buffer[256] = {};
        log_debug("zantorel::threads", std::string("a worker thread keeps the normal scheduling: ") +
                                           strerror_r(rc, buffer, sizeof buffer));
    }
}

}  // namespace zantorel::base
