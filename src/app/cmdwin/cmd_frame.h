#pragma once
// The command window: one child of the main client (window number 5099) whose client area is
// an edit control that is input and output at once. It owns a script session, shows its
// output, pumps messages while a run goes on, ends a PAUSE on its timer, takes dropped files
// and answers the requests the session leaves to a window.

#include "app/mdi/dmdi_child.h"
#include "platform/controls/edit.h"
#include "platform/font.h"
#include "script/script_context.h"
#include "script/session/script_session.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct ClientRequest;
struct CmdBindingRecord;
class Brelix;
class DDataHead;

inline constexpr int32_t kCommandWindowId = 5099;
inline constexpr int kCmdEditId = 1971;
inline constexpr int kCmdReturnNotice = 7263;
inline constexpr int kCmdEscapeNotice = 7264;
inline constexpr int kCmRunFile = 7181;
inline constexpr int kCmRunBlock = 7182;
inline constexpr int kCmInsertBreak = 7183;
inline constexpr int kCmRedrawViews = 7266;
inline constexpr int kCmClearOutput = 7267;
inline constexpr int kCmCmdHelp = 11702;
inline constexpr int kCmCmdHelpContext = 7684;
inline constexpr int kCmSelectAll = 16218;
inline constexpr int kCmFontSmaller = 1142;
inline constexpr int kCmFontLarger = 1141;
// WM_USER+123: append the text of lParam; WM_USER+150 with wParam 17: run a file to its end.
inline constexpr uint32_t kMsgAppendText = platform::WM_USER + 123;   // 1147
inline constexpr uint32_t kMsgRunFileToEnd = platform::WM_USER + 150; // 1174
inline constexpr uint32_t kMsgSaveSettings = platform::WM_USER + 182; // 1206
// Answer of 1174 when the file cannot be opened.
inline constexpr platform::LResult kRunFileNotOpened = -201;

class CmdFrame;

// The command window of client bound to the window and data sets of record (request 9): with
// a title found or made, retitled and attached; without one, a window bound to the record's
// owner returns to "Befehlszeile" and lets go. The window, or null.
CmdFrame *BindCommandWindow(Brelix &client, const CmdBindingRecord &record);

// The edit control: capped output with trimming, Return and Escape as notifications to the
// frame, and the wait states that keep keys out while a PAUSE or an ownerless box waits.
class CmdEdit : public platform::Edit {
public:
  static constexpr int kLimit = 50000;
  static constexpr int kInitialRoom = 45000;
  static constexpr int kInitialThreshold = 43000;
  static constexpr int kTrimStep = 5000;
  static constexpr int kPumpStep = 2000;

  CmdEdit();

  // Milliseconds that appended text may wait before it is written into the control.
  static constexpr int kFlushDelayMs = 20;
  static constexpr int kPumpDelayMs = 5;

  // Appends text at the end; trims the oldest characters and pumps waiting messages as the
  // room runs out. "\r\n" and "\n" give line breaks. Text of a fast run is collected and
  // written in pieces, together with the trimming of the oldest text (at the pump points, after
  // kFlushDelayMs and before the control is read or touched): laying out every small insert or
  // cut would cost the run most of its time.
  void Append(std::string_view text);
  // Writes collected text into the control now; FlushIfDue only when it waited long enough.
  void Flush();
  void FlushIfDue();
  // Pumps waiting messages unless that was done less than kPumpDelayMs ago; true when a
  // message was delivered.
  bool PumpIfDue();
  // Empties the control; room and threshold start again.
  void Clear();
  int Room() const { return room_; }
  int Threshold() const { return threshold_; }
  // The whole text (collected text written first) and its length in the control's characters.
  std::string Text();
  int Length();

  int waitState = 0; // 1 a PAUSE, 2 a box without owner

  // Font height one tenth larger (sign > 0) or smaller, at least one unit; the font dialog.
  void StepFont(int sign);
  void ChooseFont();
  // The font chosen or scaled by the user (the control's default font before).
  platform::FontDescription CurrentFont() const;

  std::optional<platform::LResult> Respond(const platform::Message &m) override;

protected:
  void SetupWindow() override;

private:
  platform::LResult EvChar(const platform::Message &m);
  platform::LResult EvPaste();
  platform::LResult EvContextMenu(platform::WParam wParam, platform::LParam lParam);
  void CmEdit(int id);
  void CmSelectAll();
  void CmFontSmaller() { StepFont(-1); }
  void CmFontLarger() { StepFont(1); }
  void ApplyFont(const platform::FontDescription &font);
  void DropFront(int count);
  int room_ = kInitialRoom;
  int threshold_ = kInitialThreshold;
  std::string pending_;
  int pendingChars_ = 0;
  // Characters at the front of the control that are to go when the collected text is written:
  // output that outruns the control then never lays out text that is dropped at once.
  int dropShown_ = 0;
  int64_t lastFlushMs_ = 0;
  int64_t lastPumpMs_ = 0;
  bool flushTimer_ = false;
  bool recount_ = false; // the user typed or edited: room_ may count too much
  platform::FontHolder font_;
};

class CmdFrame : public DMDIChild {
public:
  CmdFrame(platform::MdiClient *parent, std::string_view title, platform::Window *client);
  ~CmdFrame() override;

  CmdEdit &Edit() { return *edit_; }
  ScriptSession &Session();
  ScriptEnv &Env() { return env_; }

  // Output.
  void Print(std::string_view text);
  void NewLine() { Print("\r\n"); }
  void Prompt() { Print(">"); }
  // A line break unless the last line is empty, then the prompt unless a wait is pending.
  void PromptOnNewLine();
  void BringToView();

  // Input: Return, a typed or selected text, a text to run.
  void RunCurrentLine();
  void RunInput(const std::string &text);
  int32_t RunText(const char *text, bool quiet);
  // Resolves and runs a command file (runFile) or a command text; remember receives a file
  // chosen in the dialog (for tool buttons).
  int32_t RunCommandFile(const char *text, bool runFile, bool quiet,
                         std::string *remember = nullptr);
  // Passes when nothing waits; else tells the user (closing during a PAUSE passes).
  bool CheckIdle(bool forRun);
  // Escape.
  void Interrupt();

  // The window's requests; the rest goes to the session.
  int32_t HandleRequest(ScriptRequest &request);
  // ClientRequest 13 with sub-code to the client (cmd_forward.h).
  int32_t ForwardToClient(int32_t subCode, ScriptRequest &request);

  void SetClient(platform::Window *client) { client_ = client; }
  // Client window, data-set list and toolbar selector (posted when the window is active).
  void Attach(platform::Window &client, DDataHead *dataList, int32_t toolbarSelector);
  // Binds the data sets the owner lends and records the owner; Unbind drops both.
  void Bind(const CmdBindingRecord &record);
  void Unbind();
  platform::Window *Owner() const { return platform::Window::FromHandle(owner_); }
  // A command of the window's menus and keys: the edit control's, then the window's, then the
  // main window's route.
  void RunCommand(int id);
  void SetToolbarSelector(int32_t selector);
  int32_t ToolbarSelector() const { return toolbarSelector_; }
  // Runs currently on the stack of this window.
  int RunDepth() const { return runDepth_; }

  bool CanClose() override;

  // Project slot (cmd_project.cpp): version 1; the text with its selection as one type-32
  // entry, and back.
  void GetSaveInfo(uint16_t *version, int32_t *extra, int capacity) override;
  const char *SaveData(xdfile &file) override;
  const char *LoadData(xdfile &file);

  std::optional<platform::LResult> Respond(const platform::Message &m) override;
  bool PreProcessMessage(const platform::Message &m) override;

protected:
  void SetupWindow() override;

private:
  class WindowSession;
  friend class WindowSession;

  platform::LResult EvDropFiles(const platform::Message &m);
  platform::LResult EvAppendText(platform::WParam, platform::LParam lParam);
  platform::LResult EvRunFileToEnd(platform::WParam wParam, platform::LParam lParam);
  platform::LResult EvTimer(platform::WParam wParam, platform::LParam);
  platform::LResult EvSaveSettings(platform::WParam, platform::LParam);
  platform::LResult EvMdiActivate(const platform::Message &m);
  void CmRunFile();
  void CmRunBlock();
  void CmInsertBreak();
  void CmRedrawViews();
  void CmClearOutput();
  void CmHelp();
  void StartPause(int32_t milliseconds);
  int32_t SessionRequest(ScriptRequest &request);
  // After a run: the window closes when EXIT asked for it or the user closed it meanwhile.
  void AfterRun();
  void SaveRecentDir();
  int32_t StartProgram(ScriptRequest &request);
  int32_t InputDialog(ScriptRequest &request);
  int32_t MessageBoxRequest(ScriptRequest &request);
  int32_t ChoosePipeRequest(ScriptRequest &request);
  void ReadStartFolder();

  ScriptEnv env_;
  std::unique_ptr<WindowSession> session_;
  CmdEdit *edit_;
  platform::Window *client_ = nullptr;
  platform::Handle owner_ = 0;
  int32_t toolbarSelector_ = kCommandWindowId;
  int runDepth_ = 0;
  bool closePending_ = false;
  bool freshLine_ = false; // a command file runs that has printed nothing yet
  bool dropping_ = false;
};
