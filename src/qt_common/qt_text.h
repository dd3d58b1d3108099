#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace corvane {

// The core keeps texts in GB18030; Qt keeps UTF-16. These convert at the boundary.
[[nodiscard]] QString ToQString(std::string_view internalText);
[[nodiscard]] std::string ToInternal(const QString& text);

}  // namespace corvane
