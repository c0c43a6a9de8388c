#pragma once
// A started program for the shell tests: its own settings and system folders, the application
// object with client and frame built and the frame's window created, the loop not running.

#include "app/client/brelix.h"
#include "app/frame/dec_mdi_frame.h"
#include "app/mdi/window_kinds.h"
#include "app/shell/brelix_app.h"
#include "platform/settings_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ShellTest : public ::testing::Test {
protected:
  static constexpr const char *kRoot = "Software\\Qantrel\\Orvalis";

  void SetUp() override {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "orv-shell-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::create_directory(dir_ / "config");
    fs::create_directory(dir_ / "system");
    ::setenv("ORVALIS_CONFIG_DIR", (dir_ / "config").c_str(), 1);
    ::setenv("ORVALIS_SYSTEM_DIR", (dir_ / "system").c_str(), 1);
  }
  void TearDown() override {
    app_.reset();
    ::unsetenv("ORVALIS_CONFIG_DIR");
    ::unsetenv("ORVALIS_SYSTEM_DIR");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  void WriteIni(const std::string &text) {
    std::ofstream(dir_ / "system" / "Orvalis.ini", std::ios::binary) << text;
  }
  // Starts the program with these arguments (after the program name).
  void Start(std::vector<std::string> args = {}, int showCommand = platform::SW_SHOWNORMAL) {
    args_ = std::move(args);
    args_.insert(args_.begin(), "orvalis");
    argv_.clear();
    for (auto &a : args_)
      argv_.push_back(a.data());
    argv_.push_back(nullptr);
    argc_ = static_cast<int>(args_.size());
    app_ = std::make_unique<BrelixApp>(&argc_, argv_.data());
    app_->SetShowCommand(showCommand);
    app_->InitMainWindow();
    // The shell's tests run without the empty image window the start-up opens.
    UnregisterWindowKind(WindowKind::Image);
    ASSERT_TRUE(Frame()->Create());
  }
  DecMDIFrame *Frame() const { return app_->Frame(); }
  Brelix *Client() const { return app_->Client(); }

  static std::string Key(const char *section) { return std::string(kRoot) + "\\" + section; }
  static std::optional<std::uint32_t> Dword(const char *section, const char *name) {
    return platform::SettingsStore().ReadDword(Key(section), name);
  }

  std::filesystem::path dir_;
  std::vector<std::string> args_;
  std::vector<char *> argv_;
  int argc_ = 0;
  std::unique_ptr<BrelixApp> app_;
};
