// Reading steps of libraries that are not part of the build yet: each contributes
// nothing, so a document opens and refreshes without them.
#include "services.hpp"

namespace zantorel::engine::services {

}  // namespace zantorel::engine::services
