#pragma once

#include <optional>
#include <windows.h>

namespace brovana {

// Whether apps should use a dark title bar: true when "AppsUseLightTheme" of the current user's
// personalisation settings is 0, false when it is another number; nothing when the value is
// absent or not a DWORD.
std::optional<bool> darkTitleBarPreferred();

// Sets a window's title bar dark or light.
using TitleBarPainter = void (*)(HWND window, bool dark);

// The desktop window manager's immersive dark mode attribute.
void paintImmersiveDarkMode(HWND window, bool dark);

// Paints the title bar as the user's setting asks; leaves it alone when the setting cannot be
// read.
void applyTitleBarTheme(HWND window, TitleBarPainter paint = paintImmersiveDarkMode);

// Applies the theme now and again whenever the colour scheme changes (the desktop window
// manager's colourisation changed, or the system announced a changed "ImmersiveColorSet").
// False when the window could not be followed.
bool followTitleBarTheme(HWND window, TitleBarPainter paint = paintImmersiveDarkMode);

} // namespace brovana
