#pragma once

#include <functional>
#include <string>

#include "platform/data_places.h"

namespace corvane {

class MainWindow;

// Builds the program's objects in start-up order, hands each the references it needs, shows
// the main window and runs until the program ends. programFolder: the folder that holds the
// data and downsong folders (the executable's). started, when given, runs once the window is
// shown. endProgram ends the program once the user has agreed to leave; without it the event
// loop ends and RunProgram returns.
int RunProgram(const std::string& programFolder,
               const std::function<void(MainWindow&)>& started = {},
               std::function<void()> endProgram = {});
// The same with the places decided already: where settings, sign-in and songs are kept.
int RunProgram(const DataPlaces& places, const std::function<void(MainWindow&)>& started = {},
               std::function<void()> endProgram = {});

}  // namespace corvane
