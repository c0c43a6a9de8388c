/*
 * Sends a section name to a window as a message and takes a key pointer back as the answer;
 * NewSettingsKeyFor is the answering side.
 */
#include "ui/settings/open_settings_key.h"

#include "platform/application.h"
#include "platform/settings_store.h"
#include "platform/window.h"
#include "ui/settings/settings_key.h"

SettingsKey *OpenSettingsKey(platform::Window *window, const char *section, const char *pattern) {
  // The pointer can travel as a number because SendMessage returns only after the receiver has
  // handled it.
  const auto lParam = reinterpret_cast<platform::LParam>(section);
  platform::LResult answer = 0;
  platform::Application *app = platform::Application::Current();
  if (platform::Window *main = app ? app->GetMainWindow() : nullptr)
    answer = main->SendMessage(WM_SETTINGS_KEY, 0, lParam);
  if (!answer && window)
    answer = window->SendMessage(WM_SETTINGS_KEY, 0, lParam);
  auto *key = reinterpret_cast<SettingsKey *>(answer);
  if (key && pattern)
    key->SetNamePattern(pattern);
  return key;
}

SettingsKey *NewSettingsKeyFor(platform::WParam wParam, platform::LParam lParam) {
  const char *section = reinterpret_cast<const char *>(lParam);
  auto *key = new SettingsKey(platform::kSettingsRoot, section ? section : "", wParam != 3);
  // A key that did not open is deleted here, so a non-null answer is an open key.
  if (!key->IsOpen()) {
    delete key;
    return nullptr;
  }
  return key;
}
