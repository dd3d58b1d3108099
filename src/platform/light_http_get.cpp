#include "platform/light_http_get.h"

#include "platform/http_transport.h"
#include "platform/plain_http_get.h"
#include "platform/plain_http_url.h"

namespace corvane {

std::optional<std::string> LightHttpGet(std::string_view url, std::string_view extraCaFile) {
    if (!HasScheme(url, "http")) {
        return HttpGetBytes(url, extraCaFile);
    }
    PlainGetResult result = PlainHttpGet(url);
    // Only https is handed on: the full transport refuses every other scheme anyway.
    if (HasScheme(result.otherSchemeUrl, "https")) {
        return HttpGetBytes(result.otherSchemeUrl, extraCaFile);
    }
    return std::move(result.body);
}

}  // namespace corvane
