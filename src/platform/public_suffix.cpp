#include "platform/public_suffix.h"

#include <libpsl.h>

#include <string>

#include "platform/shared_library.h"

namespace corvane {
namespace {

struct SuffixLibrary {
    decltype(&psl_is_public_suffix2) isPublicSuffix = nullptr;
    const psl_ctx_t* list = nullptr;
};

// libpsl is opened the first time a cookie's domain is checked, not at every start. The newest
// list on the system (or the library's own copy) is loaded once and never changed, so every
// thread may read it.
SuffixLibrary Load() {
    SuffixLibrary loaded;
    SharedLibrary library(CORVANE_PSL_LIBRARY);  // stays loaded: the list lives in it
    decltype(&psl_latest) latest = nullptr;
    decltype(&psl_builtin) builtin = nullptr;
    if (!library.Find("psl_latest", latest) || !library.Find("psl_builtin", builtin) ||
        !library.Find("psl_is_public_suffix2", loaded.isPublicSuffix)) {
        return {};
    }
    loaded.list = latest(nullptr);
    if (loaded.list == nullptr) {
        loaded.list = builtin();
    }
    return loaded;
}

const SuffixLibrary& Suffixes() {
    static const SuffixLibrary loaded = Load();
    return loaded;
}

}  // namespace

bool IsPublicSuffix(std::string_view domain) {
    if (domain.empty()) {
        return true;
    }
    const SuffixLibrary& suffixes = Suffixes();
    if (suffixes.list == nullptr) {
        // Without a list, a single label ("com", "localhost") is the one sure case.
        return domain.find('.') == std::string_view::npos;
    }
    const std::string text(domain);
    // Wildcard rules count ("*.ck" makes every "x.ck" public) as browsers count them.
    return suffixes.isPublicSuffix(suffixes.list, text.c_str(), PSL_TYPE_ANY) != 0;
}

}  // namespace corvane
