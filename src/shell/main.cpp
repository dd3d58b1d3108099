#include <QApplication>

#include "platform/paths.h"
#include "shell/program.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);  // the one way out is the exit question
    return corvane::RunProgram(corvane::ProgramFolder());
}
