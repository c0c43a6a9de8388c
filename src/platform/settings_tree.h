#pragma once
// The parsed settings: keys and values found, made and erased within the limits, and a change
// made on the tree and on its text together.

#include "platform/settings_file.h"
#include "platform/settings_store.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The names of a key below the root, as given.
using SettingsParts = std::vector<std::string_view>;

SettingsStore::Node *FindSettingsNode(SettingsStore::Tree &tree, const SettingsParts &parts);
bool RoomForSettingsKeys(const SettingsStore::Tree &tree, const SettingsParts &parts);
bool SameSettingsValue(const SettingsStore::Value &a, const SettingsStore::Value &b);
bool MakeSettingsChange(SettingsStore::Tree &tree, std::string &text,
                        const SettingsChange &asGiven);

} // namespace platform
