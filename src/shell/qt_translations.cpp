#include "shell/qt_translations.h"

#include <QLibraryInfo>
#include <QLocale>

namespace corvane {

bool LoadQtChineseTexts(QTranslator& translator) {
    // The program is Chinese whatever the system's language: its own texts are.
    return translator.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qt"),
                           QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

}  // namespace corvane
