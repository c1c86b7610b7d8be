// Helpers shared by the security tests: the crypt library's test helpers (hex
// conversion and running outside tools) under this suite's namespace.
#pragma once

#include "../../crypt/tests/test_util.hpp"

namespace security_test {
using namespace zt_test;
}  // namespace security_test
