#pragma once

#include <array>
#include <cstdint>

class QRect;
class QWidget;

namespace kit::detail {

// On an X display every top-level window the program makes (its windows and
// panels, the menu bar and its menus, pop-up lists, alerts, file dialogs)
// is set up as soon as it exists:
// - it takes the screen's default colormap when it uses the screen's own
//   visual. Qt gives each window a colormap of its own even then, and
//   screenshot tools that honour colormaps (xwd -root) then assemble the
//   screen window by window and show some of them black: a pop-up list, a
//   window lying exactly on another;
// - its key events reach the key rebinding watcher (KeyRebindWatcher).
// Installing again does nothing; without an X display nothing is done.
void installXWindowSetup();

// The strip along the screen's top a window keeps for itself (the menu
// bar), as the window manager reads it (_NET_WM_STRUT_PARTIAL: left, right,
// top, bottom, then the start and end of each along its edge): down to the
// bottom of the window's frame, given on the root window, across its width.
// An empty frame keeps nothing.
std::array<std::uint32_t, 12> topStripKeptBy(const QRect& frame);
// Tells the window manager that the window keeps that strip: its work area
// leaves it out, and a maximized window leaves the window free.
void keepTopStrip(QWidget* window);

} // namespace kit::detail
