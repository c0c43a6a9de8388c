#pragma once
// How a window obtains a settings section: it asks the main window (which answers the
// settings-key request with a new key), and itself when there is no main window or it
// does not answer.

#include "platform/messages.h"

class SettingsKey;
namespace platform {
class Window;
}

// WM_USER + 181: wParam 0 (3 = the machine-wide settings), lParam the section name;
// the answer is a new SettingsKey* or 0.
inline constexpr std::uint32_t WM_SETTINGS_KEY = platform::WM_USER + 181;

// The caller owns the key and deletes it after use. A given pattern becomes the key's
// value-name pattern. Null when nobody answers.
SettingsKey *OpenSettingsKey(platform::Window *window, const char *section,
                             const char *pattern = nullptr);

// What the main frame answers to WM_SETTINGS_KEY: a key for the section below the
// program's root, or null when it cannot be opened.
SettingsKey *NewSettingsKeyFor(platform::WParam wParam, platform::LParam lParam);
