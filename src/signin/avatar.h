#pragma once

#include <QByteArray>

#include <string_view>

namespace corvane {

struct ServiceHosts;

// A PNG picture side x side (side: the shorter side of the picture) showing the circle inscribed
// in the picture's top-left square, transparent outside it. Empty when the bytes are no picture.
[[nodiscard]] QByteArray MakeCircularAvatar(const QByteArray& pictureBytes);

// Fetches the account's picture from the avatar endpoint and cuts it to a circle. Blocks; empty
// when the fetch or the decoding fails.
[[nodiscard]] QByteArray LoadAvatar(const ServiceHosts& hosts, std::string_view uin);

}  // namespace corvane
