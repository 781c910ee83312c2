/*
 * Keeps a window's title bar dark or light as the user's theme setting asks. A subclass procedure
 * on the window watches for messages that announce a new colour scheme; each one makes it read the
 * registry again and call the painter. The painter travels as the subclass's reference data, so no
 * state is kept here.
 */
#include "title_bar_theme.h"

#include <string_view>
#include <windows.h>
// Win32 headers that need windows.h first.
#include <commctrl.h>
#include <dwmapi.h>

namespace brovana {

namespace {

constexpr wchar_t personalizeKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t appsUseLightThemeValue[] = L"AppsUseLightTheme";
// DWMWA_USE_IMMERSIVE_DARK_MODE of Windows 10 20H1 and later.
constexpr DWORD immersiveDarkModeAttribute = 20;
constexpr UINT_PTR followerId = 0x7468656d; // "them"

bool announcesColourSchemeChange(UINT message, LPARAM lParam) {
    if (message == WM_DWMCOLORIZATIONCOLORCHANGED)
        return true;
    // The null test comes before the comparison below, which reads text through lParam.
    if (message != WM_SETTINGCHANGE || !lParam)
        return false;
    return std::wstring_view(reinterpret_cast<const wchar_t*>(lParam)) == L"ImmersiveColorSet";
}

LRESULT CALLBACK followColourScheme(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                    UINT_PTR id, DWORD_PTR painter) {
    // WM_NCDESTROY is the last message a window gets, so the subclass is taken off there.
    if (announcesColourSchemeChange(message, lParam))
        applyTitleBarTheme(window, reinterpret_cast<TitleBarPainter>(painter));
    else if (message == WM_NCDESTROY)
        RemoveWindowSubclass(window, followColourScheme, id);
    return DefSubclassProc(window, message, wParam, lParam);
}

} // namespace

std::optional<bool> darkTitleBarPreferred() {
    DWORD value = 0;
    DWORD size = sizeof value;
    // RRF_RT_REG_DWORD makes the call fail for other types, so a text "0" gives nothing instead of
    // dark.
    if (RegGetValueW(HKEY_CURRENT_USER, personalizeKey, appsUseLightThemeValue, RRF_RT_REG_DWORD,
                     nullptr, &value, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return value == 0;
}

void paintImmersiveDarkMode(HWND window, bool dark) {
    const BOOL enabled = dark ? TRUE : FALSE;
    DwmSetWindowAttribute(window, immersiveDarkModeAttribute, &enabled, sizeof enabled);
}

void applyTitleBarTheme(HWND window, TitleBarPainter paint) {
    if (const std::optional<bool> dark = darkTitleBarPreferred())
        paint(window, *dark);
}

bool followTitleBarTheme(HWND window, TitleBarPainter paint) {
    if (!SetWindowSubclass(window, followColourScheme, followerId,
                           reinterpret_cast<DWORD_PTR>(paint)))
        return false;
    // Comes after subclassing, so a window that cannot be followed is not painted.
    applyTitleBarTheme(window, paint);
    return true;
}

} // namespace brovana
