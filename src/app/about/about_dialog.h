#pragma once
// The program's information dialog: product name and version, a link to the maker's web page,
// a link that starts a support mail, and two slowly scrolling texts: the program's news and the
// credits of the libraries and algorithms it uses.

#include "ui/dialog/hdialog.h"

#include <functional>
#include <string>
#include <string_view>

class ScrollText;

// The support address: the help menu's support item and the dialog's mail link.
inline constexpr const char *kSupportAddress = "support@qantrel.example";
inline constexpr const char *kSupportMailSubject = "Support Orvalis Version 0.9.7 (64-Bit)";

class AboutDialog : public HDialog {
public:
  AboutDialog(platform::Window *parent, std::string webAddress, std::string mailLink);

  const std::string &GetWebAddress() const { return webAddress_; }
  const std::string &GetMailLink() const { return mailLink_; }
  int GetTicks() const { return ticks_; }
  bool NewsFinished() const { return newsDone_; }
  bool CreditsFinished() const { return creditsDone_; }
  ScrollText *News() const { return news_; }
  ScrollText *Credits() const { return credits_; }

  // How links are opened (the desktop's handler unless replaced).
  static void SetLinkOpener(std::function<bool(std::string_view)> opener);
  static bool OpenLink(std::string_view target);

  std::optional<platform::LResult> Respond(const platform::Message &m) override;

protected:
  void SetupWindow() override;
  // One step of the scrolling (timer 1).
  void EvTimer(platform::WParam id, platform::LParam);

private:
  void OpenWebLink() { OpenLink(webAddress_); }
  void OpenMailLink() { OpenLink(mailLink_); }

  std::string webAddress_;
  std::string mailLink_;
  ScrollText *news_ = nullptr;
  ScrollText *credits_ = nullptr;
  int ticks_ = 0;
  bool newsDone_ = false;
  bool creditsDone_ = false;
};

class MorvekAboutDialog : public AboutDialog {
public:
  explicit MorvekAboutDialog(platform::Window *parent);

protected:
  void SetupWindow() override;
};

// The mail link to the support address with the subject of this version.
std::string SupportMailLink();
// The credits and the news texts (CR LF line ends).
std::string AboutCreditsText();
std::string AboutNewsText();

// Shows the information dialog modally, owned by frame; answers 0.
platform::LResult ShowAboutDialog(platform::Window *frame);
