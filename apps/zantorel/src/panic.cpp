#include "panic.hpp"

#include <cstdlib>

#include "zantorel/base/log.hpp"

namespace zantorel::app {

void report_and_exit_on_terminate() {
    base::report_internal_error(base::current_exception_text());
    std::_Exit(panic_exit_code);
}

}  // namespace zantorel::app
