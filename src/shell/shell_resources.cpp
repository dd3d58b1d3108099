#include "shell/shell_resources.h"

#include <QtGlobal>

#include <mutex>

// Q_INIT_RESOURCE must be called from the global namespace.
static void RegisterCorvaneResources() {
    Q_INIT_RESOURCE(corvane);
}

namespace corvane {

void InitShellResources() {
    static std::once_flag once;
    std::call_once(once, RegisterCorvaneResources);
}

}  // namespace corvane
