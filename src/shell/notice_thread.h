#pragma once

#include <string>

#include "app/notice.h"

namespace corvane {

class MainWindow;

// Reads the notice page on a thread of its own, never waited for; the result reaches the window
// on the UI thread, if the window still exists then.
void StartNoticeCheck(HttpGet get, std::string url, MainWindow* window);

}  // namespace corvane
