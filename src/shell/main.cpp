#include <QApplication>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>

#include "platform/paths.h"
#include "shell/program.h"
#include "shell/qt_translations.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);  // the one way out is the exit question
    QTranslator qtTexts;
    if (corvane::LoadQtChineseTexts(qtTexts)) {
        QApplication::installTranslator(&qtTexts);
    }
    // Leaving ends the program at once: downloads and requests still under way on their threads
    // are not waited for. Every file the program keeps (settings, cookies) is already written
    // when it changes; each unfinished download keeps its partial file and control file, and
    // comes back as a row at the next start.
    return corvane::RunProgram(corvane::ProgramFolder(), {}, [] {
        std::fflush(nullptr);
        std::_Exit(0);
    });
}
