#pragma once

#include <string>

namespace corvane {

// The signed-in account as every service request uses it; all decimal or cookie texts.
struct AccountRecord {
    std::string uin;
    std::string cookie;
    std::string g_tk;
};

}  // namespace corvane
