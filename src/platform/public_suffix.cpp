#include "platform/public_suffix.h"

#include <libpsl.h>

#include <string>

namespace corvane {
namespace {

// The newest list on the system (or the library's own copy), loaded once and never changed,
// so every thread may read it.
const psl_ctx_t* SuffixList() {
    static const psl_ctx_t* const list = [] {
        const psl_ctx_t* latest = psl_latest(nullptr);
        return latest != nullptr ? latest : psl_builtin();
    }();
    return list;
}

}  // namespace

bool IsPublicSuffix(std::string_view domain) {
    const psl_ctx_t* list = SuffixList();
    if (domain.empty()) {
        return true;
    }
    if (list == nullptr) {
        // Without a list, a single label ("com", "localhost") is the one sure case.
        return domain.find('.') == std::string_view::npos;
    }
    const std::string text(domain);
    // Wildcard rules count ("*.ck" makes every "x.ck" public) as browsers count them.
    return psl_is_public_suffix2(list, text.c_str(), PSL_TYPE_ANY) != 0;
}

}  // namespace corvane
