#include "web/base64.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(DecodeBase64, DecodesWithAndWithoutPadding) {
    const struct {
        const char* text;
        std::string bytes;
    } cases[] = {
        {"QUJD", "ABC"},
        {"QUI=", "AB"},  // one "=": two bytes from the last group
        {"QQ==", "A"},   // two "=": one byte
        {"aHR0cHM6Ly9jb3J2YW5lLmV4YW1wbGU=", "https://corvane.example"},
        {"aHR0 cHM6\r\nLy9j b3J2YW5lLmV4YW1wbGU=", "https://corvane.example"},
        {"", ""},
        {"QQ", "A"},          // a short last group without padding carries its own bytes only
        {"QUJD====", "ABC"},  // a group without a usable character drops only itself
        {"AA==", std::string(1, '\0')},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeBase64(c.text), c.bytes) << c.text;
    }
}

}  // namespace
}  // namespace corvane
