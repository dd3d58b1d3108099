/*
 * Converts between the core's GB18030 text and QString by way of UTF-8, one conversion in each
 * direction.
 */
#include "qt_common/qt_text.h"

#include "platform/code_page.h"

namespace corvane {

QString ToQString(std::string_view internalText) {
    const std::string utf8 = GbkToUtf8(internalText);
    // The explicit size lets embedded NUL bytes through instead of ending the text at the first
    // one.
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string ToInternal(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return Utf8ToGbk(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

}  // namespace corvane
