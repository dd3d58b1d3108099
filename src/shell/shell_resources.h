#pragma once

namespace corvane {

// Registers the pictures, forms' images and skin built into the GUI library. A static library's
// resources are not registered on their own; calling this more than once is harmless.
void InitShellResources();

}  // namespace corvane
