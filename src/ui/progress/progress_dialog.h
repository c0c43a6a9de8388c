#pragma once
// Progress windows.
//
// SimpleProgressDialog: the ProgressInfo of a loop that runs to its end inside one call; a small
// modeless window with a bar and a status line, made on the caller's stack. Each Update also
// processes the waiting messages, so the program stays responsive and Cancel works.
//
// ProgressDialog: a job cut into steps. A one-shot 1 ms timer (id 1) calls Step, re-armed after
// every step; Step answers >= 0 to go on (a positive value is the new position), -1 when
// finished (the dialog closes with IDOK), -3 to pause and let the user decide, any other
// negative value when aborted or failed (-2; the dialog closes with IDCANCEL). The user pauses
// and resumes with "&Pause" / "&Fortsetzen", and finishes or cancels while paused. An exception
// in a step is reported under "Fehler bei der Berechnung:" (the program's errors with their own
// text, a failed allocation as "Nicht genügend Speicher verfügbar!") and ends the job as -2.
//
//   class CountJob : public ProgressDialog {
//   public:
//     explicit CountJob(Window *owner) : ProgressDialog(owner, 0, "Zählen") {
//       SetFormat("%%d von %d Bildern", 100);
//       SetRange(0, 100);
//     }
//   protected:
//     int32_t Step() override { return ++done_ < 100 ? done_ : -1; }
//     int done_ = 0;
//   };
//   auto *job = new CountJob(owner);   // heap: deletes itself once its window is gone
//   job->SetDeleteOnClose(true);
//   job->Create();                     // the first step runs as soon as the window exists
//
// ProgressLogDialog: a ProgressDialog with a log box that the job writes into (log text), moved
// into the box before every step: append mode (log position -1), replace mode (-2) or window
// mode (0 or more: the box shows the last 5000 characters of the whole log).

#include "base/compute/progress_info.h"
#include "platform/controls/range_controls.h"
#include "ui/dialog/hdialog.h"
#include "ui/progress/res/progress_resources.h"

#include <cstdint>

class SimpleProgressDialog : public ProgressInfo, public HDialog {
public:
  // resId 0: template 1390; caption null: the template's.
  SimpleProgressDialog(platform::Window *parent, int resId = 0, const char *caption = nullptr);
  ~SimpleProgressDialog() override;

  void Start() override;
  bool Aborted() override;
  void SetRange(int64_t low, int64_t high) override;
  void SetPos(int64_t pos) override;
  void Update(int64_t n) override;
  // What the job's end result means for closing; the base answers its argument.
  virtual int EndCode(int code) { return code; }

  // Whether the last Update processed at least one message.
  bool UpdateProcessedMessages() const { return pumped_; }
  int32_t GetResultCode() const { return resultCode; }
  int GetScale() const { return scale_; }
  platform::ProgressBar *GetBar() const { return bar_; }

  void Destroy(int code = 0) override;

protected:
  void SetupLayout() override;

private:
  platform::ProgressBar *bar_;
  int scale_ = 1;
  bool pumped_ = false;
};

class ProgressDialog : public SimpleProgressDialog {
public:
  // resId 0: template 1392.
  ProgressDialog(platform::Window *parent, int resId = 0, const char *caption = nullptr);

  // One timer tick; 1 when the timer was re-armed, else 0.
  virtual int RunStep();
  // Not running: resume with an immediate step; running: pause at the next tick.
  void ResumeOrPause();
  // Hides "&Beenden" (0), IDOK (1) or IDCANCEL (2).
  void HideButton(int index);
  // 0 not running (before the start, paused, after the end), 1 running, -1 pause requested.
  int GetRunningState() const { return running_; }

  std::optional<platform::LResult> Respond(const platform::Message &m) override;

protected:
  // One step of the job; the base does nothing and goes on.
  virtual int32_t Step() { return 0; }
  // "&Fortsetzen" with "&Beenden" and "&Abbrechen" enabled when paused; "&Pause" with both
  // disabled while running.
  virtual void SetPaused(bool paused);

  void SetupWindow() override;

private:
  void OnFinish();
  void OnCancel();
  void OnPauseButton();
  void OnStart();
  platform::LResult OnTimer(const platform::Message &m);

  int running_ = 0;
};

class ProgressLogDialog : public ProgressDialog {
public:
  // resId 0: template 1393.
  ProgressLogDialog(platform::Window *parent, int resId = 0, const char *caption = nullptr);

  int RunStep() override;
  // Window mode: hands the whole log over (the log becomes empty, log position 0). Other
  // modes: the text of the log box; false when it is empty.
  bool TakeLog(NewStr &out);

  // Appends to the log text.
  void Log(const char *text);
  const char *GetLogText() const { return logText.text ? logText.text : ""; }
  int32_t GetLogPos() const { return logPos; }
  void SetLogPos(int32_t pos) { logPos = pos; }

  // The most characters the log box shows in window mode.
  static constexpr int kWindowChars = 5000;

protected:
  void SetupLayout() override;
  void SetupWindow() override;

  NewStr logText;
  // -1 append, -2 replace, 0 or more window mode (start of the part shown).
  int32_t logPos = -1;

private:
  void MoveLogToBox();
};
