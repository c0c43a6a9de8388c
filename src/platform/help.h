#pragma once
// Online help: every help request of the program goes through ShowHelp, in the help commands the
// program speaks (HELP_CONTEXT, HELP_KEY, HELP_CONTENTS, HELP_CONTEXTMENU, HELP_WM_HELP, ...).
// The program shows the topics in a help window; tests install a RecordingHelpSink.
//
// A help book is a folder of UTF-8 HTML pages: index.html (the contents), <context id>.html (one
// topic per context id, also the pop-up topics of controls) and keywords.txt files (lines
// "keyword=file.html" or "keyword=file.html#anchor", the file relative to the list's folder;
// every keywords.txt in the book and its subfolders counts, each entry is in the index, keywords
// match without regard to case, and a keyword that several lists name is looked up in the list
// deepest in the book). Menu pages mark each command with an anchor <a name="cmd<id>">: a
// context id without a page of its own opens there. A dialog's page marks the row of a control
// with the anchor <a name="ctx<id>"> of the control's pop-up topic: F1 in the control opens the
// page there.
// A book may be damaged or made by hand: its pages, keyword lists, pictures and style sheets are
// read only from regular files of bounded size whose real place (links resolved) lies inside the
// book's folder; a link of a page that leads anywhere else is not followed. A book far beyond a
// real one (in files, bytes or keywords) is read as far as bounds well above a real one go, the
// shipped pages first. Only the pages, style sheets and pictures the program ships are used as
// written: any other page is shown and searched as its text (its beginning), under a note that
// says so; nothing more of it is read or kept.
// The request names the book by its folder, by a file name whose folder without the extension
// is the book (".../Orvalis.chm" -> ".../Orvalis/"), or by a file name in the book's folder
// (".../help/Orvalis.chm" when .../help/index.html exists). There is no old help system here:
// a request for a ".hlp" book is never shown.

#include "platform/messages.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// {control id, help context}; a table ends with control id 0.
struct HelpTableEntry {
  int controlId = 0;
  int context = 0;
};

struct HelpRequest {
  unsigned command = HELP_CONTEXT;
  Handle window = 0;                 // the window asking (for table commands: the control)
  std::string file;                  // the help book
  std::uint32_t context = 0;         // HELP_CONTEXT
  std::uint32_t place = 0;           // HELP_CONTEXT: the pop-up topic of the control asking
  std::string keyword;               // HELP_KEY
  std::vector<HelpTableEntry> table; // HELP_CONTEXTMENU, HELP_WM_HELP
  int controlId = 0;                 // table commands: the id of window, filled in by ShowHelp
  // The table's context for controlId; 0 when the table has none.
  int TableContext() const;
};

class HelpSink {
public:
  virtual ~HelpSink() = default;
  // True when the topic could be shown (the help system answered with a window).
  virtual bool Show(const HelpRequest &request) = 0;
};

// Keeps every request and answers with a set value (true unless told otherwise).
class RecordingHelpSink : public HelpSink {
public:
  bool Show(const HelpRequest &request) override {
    requests_.push_back(request);
    return answer_;
  }
  void SetAnswer(bool answer) { answer_ = answer; }
  const std::vector<HelpRequest> &Requests() const { return requests_; }
  void Clear() { requests_.clear(); }

private:
  std::vector<HelpRequest> requests_;
  bool answer_ = true;
};

// Passes the request to the installed sink, else to the help window. Tables are cut at their
// terminating entry; for table commands controlId is the id of the window in the request.
bool ShowHelp(HelpRequest request);
// Installs a sink (nullptr: back to the help window); returns the one it replaces.
HelpSink *SetHelpSink(HelpSink *sink);

// The book folder a request's file names (see above); empty when there is none.
std::string HelpBookFolder(const std::string &name);

// The file of the topic the help window (or its pop-up) shows, with "#anchor" when it was
// opened at one; empty when it shows none.
std::string CurrentHelpTopic();
// A click of the left mouse button on the help window's tab of that caption ("Inhalt",
// "Index", "Suchen"): false when the window is not open or has no such tab.
bool ClickHelpTab(const std::string &caption);
// Types text into the widget of the help window that has the focus: false when the window is
// not open or no widget of it has the focus.
bool TypeIntoHelpWindow(const std::string &text);
// The text of the help window's index field, or of its search field; empty when the window is
// not open.
std::string HelpIndexText();
std::string HelpSearchText();
// Types text into the help window's index and presses Enter: false when no entry begins so (or
// the window is not open).
bool OpenHelpIndexEntry(const std::string &typed);
// The help window's full-text search as a user runs it: the titles of the pages holding every
// word of text, best first (a word in the title before one that is a keyword of the page, before
// one in its text only); empty when the window is not open.
std::vector<std::string> SearchHelp(const std::string &text);
// Follows a link of the page the help window shows, as a click on it does: false when it is
// refused (it leads to no page of the book) or the window is not open.
bool FollowHelpLink(const std::string &href);
// Opens the page of the search result at row, the words searched for marked in it.
bool OpenHelpSearchResult(int row);
// The passages marked in the page shown.
std::vector<std::string> MarkedHelpText();
// The text the pop-up shows while one is open, else the page of the help window; empty when
// neither is open.
std::string ShownHelpText();
// Whether the help window is open and lies wholly, frame and all, on its screen.
bool HelpWindowLiesOnScreen();
// Writes the help window, or the pop-up while one is shown, as a PNG picture; false when neither
// is open.
bool SaveHelpWindowPicture(const std::string &pngFile);

} // namespace platform
