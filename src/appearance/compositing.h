#pragma once

namespace corvane {

// Whether a compositing manager blends translucent windows on this display. Under X11 without
// one, a translucent window shows black where it should be clear, so the shadow stays off.
[[nodiscard]] bool CompositingManagerRuns();

}  // namespace corvane
