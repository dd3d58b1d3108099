#pragma once

#include <QTranslator>

namespace corvane {

// Loads Qt's own Chinese texts (the buttons of message boxes, the folder dialog) from the
// system's Qt translations into translator, which the caller installs and keeps for the run.
// False when they are not installed: Qt then speaks English.
[[nodiscard]] bool LoadQtChineseTexts(QTranslator& translator);

}  // namespace corvane
