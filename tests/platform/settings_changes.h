#pragma once
// Changes of every kind on a settings store, and everything it answers as text: a changed file
// must read as the store answered right after the change (the tests and the fuzzing of edited
// settings files share these).

#include "platform/settings_store.h"

#include <cstdint>
#include <string>
#include <vector>

namespace settingstest {

// One change chosen by kind (any number; 0 deletes a key, 1 makes one, 2 and 3 delete a value,
// 4 writes a text, 5 bytes and the rest a number), its size or value taken from value.
inline void MakeChange(platform::SettingsStore &store, unsigned kind, const std::string &key,
                       const std::string &name, unsigned value) {
  switch (kind % 8) {
  case 0:
    store.DeleteKey(key);
    break;
  case 1:
    store.CreateKey(key);
    break;
  case 2:
  case 3:
    store.DeleteValue(key, name);
    break;
  case 4:
    store.WriteString(key, name, std::string(value % 32, 's'));
    break;
  case 5:
    store.WriteBinary(key, name,
                      std::vector<std::uint8_t>(value % 8, static_cast<std::uint8_t>(value)));
    break;
  default:
    store.WriteDword(key, name, value);
    break;
  }
}

// Every key and value at and below key, one line each, at most `depth` levels down.
inline void DumpSettings(platform::SettingsStore &store, const std::string &key, std::string &out,
                         int depth = 16) {
  for (const auto &v : store.Values(key).value_or(std::vector<platform::SettingsValueInfo>{})) {
    out += key + " | " + v.name + " = ";
    if (v.type == platform::SettingsType::Dword)
      out += "dword " + std::to_string(store.ReadDword(key, v.name).value_or(0));
    else if (v.type == platform::SettingsType::String)
      out += "text " + store.ReadString(key, v.name).value_or("?");
    else
      out += "bytes " +
             std::to_string(
                 store.ReadBinary(key, v.name).value_or(std::vector<std::uint8_t>{}).size());
    out += '\n';
  }
  if (depth <= 0)
    return;
  for (const std::string &sub : store.SubKeys(key).value_or(std::vector<std::string>{})) {
    out += key + " [" + sub + "]\n";
    DumpSettings(store, key + "\\" + sub, out, depth - 1);
  }
}

} // namespace settingstest
