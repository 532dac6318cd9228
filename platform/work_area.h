// Keeping a window inside the work area of a screen: shared by the Windows
// and the Linux backend, which each find the window's outer rectangle and
// the work area of the monitor under the pointer.
#pragma once

namespace ui {

struct Rect {
  int Left = 0, Top = 0, Width = 0, Height = 0;
};

// The top-left corner that moves `window` by the least amount that puts it
// wholly inside `area`. A window larger than the area keeps its top-left
// corner (its caption and close box) inside.
inline Rect KeepInside(Rect window, const Rect& area) {
  const auto axis = [](int start, int size, int areaStart, int areaSize) {
    const int overEnd = start + size - (areaStart + areaSize);
    if (overEnd > 0) start -= overEnd;
    if (start < areaStart) start = areaStart;
    return start;
  };
  window.Left = axis(window.Left, window.Width, area.Left, area.Width);
  window.Top = axis(window.Top, window.Height, area.Top, area.Height);
  return window;
}

}  // namespace ui
