// The command window's menus, keys, icon and font, its binding to a window that lends it data
// sets (client request 9), the pipe choice of its dialogs and the start folder it remembers.

#include "app/cmdwin/cmd_frame.h"
#include "app/cmdwin/res/cmd_resources.h"

#include "app/shell/shell_fixture.h"
#include "base/array/dset_views.h"
#include "base/text/new_str.h"
#include "platform/clipboard.h"
#include "platform/keyboard.h"
#include "platform/mdi_frame_menu.h"
#include "platform/menu.h"
#include "platform/mouse.h"
#include "script/script_request.h"
#include "script/session/named_pipes.h"
#include "script/session/script_session.h"
#include "support/test_window.h"
#include "ui/dialog/client_request.h"
#include "ui/dialog/list_sel_dialog.h"
#include "ui/files/recent_lists.h"
#include "ui/shell/shell_ids.h"
#include "ui/support/ui_fixture.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Drives an open command window inside a running shell and checks what its menus, keys, dialogs
// and lending requests leave behind. The fixture starts the shell and keeps the window; input
// arrives as commands, window messages or simulated keys, and results are read back from the text
// control, the session or a captured menu. Modal parts need their answer in place before they
// open, so handlers, prompts and posted messages are prepared ahead of the call that blocks. The
// popup handler and the environment variable are process-wide and are put back before the test
// ends.
std::vector<int> IdsOf(const Menu &menu) {
  std::vector<int> ids;
  for (const auto &item : menu.Items())
    ids.push_back(item.id);
  return ids;
}

class CmdMenusTest : public ShellTest {
protected:
  void Open() {
    Start();
    frame = Client()->OpenCommandWindow(false, nullptr);
    ASSERT_NE(frame, nullptr);
    uitest::Pump();
  }
  std::string Text() { return frame->Edit().Text(); }
  // Focus comes first so that the simulated keys reach the text control. Control goes down before
  // the key and up after it, and the final pump lets the effect show before the caller looks.
  void CtrlKey(int vk) {
    frame->Edit().SetFocus();
    SendKeyInput(VK_CONTROL, true);
    SendKeyInput(vk, true);
    SendKeyInput(vk, false);
    SendKeyInput(VK_CONTROL, false);
    uitest::Pump();
  }
  CmdFrame *frame = nullptr;
};

TEST_F(CmdMenusTest, EditMenuJoinsTheMainMenuAndTheWindowHasItsIcon) {
  Open();
  const MenuDescr *descr = frame->GetMenuDescr();
  ASSERT_NE(descr, nullptr);
  // Only the second of the six counts is 1, so the window lends a single popup, the one fetched at
  // index 0 next.
  EXPECT_EQ(descr->GetCounts(), (MenuDescr::Counts{0, 1, 0, 0, 0, 0}));
  const Menu *edit = descr->GetMenu().GetSubMenu(0);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(IdsOf(*edit),
            (std::vector<int>{24321, 24329, 24322, 24323, 24324, 24325, 24326, 16218, 1140}));
  EXPECT_EQ(edit->Items().back().text, "&Schriftart wählen\t(Strg+ +/-)");
  EXPECT_NE(ApplicationModule().FindIcon(kCmdIconId), nullptr);

  // While the window is active its edit popup stands in the main menu's bar.
  Client()->ActivateChild(frame);
  uitest::Pump();
  bool found = false;
  Menu &bar = Frame()->GetMenu();
  // The popup is recognised by its ids because its place in the bar depends on the other menus; an
  // entry without a popup gives null and is passed over.
  for (int i = 0; i < static_cast<int>(bar.Items().size()); ++i)
    if (const Menu *popup = bar.GetSubMenu(i); popup && IdsOf(*popup) == IdsOf(*edit))
      found = true;
  EXPECT_TRUE(found);
}

TEST_F(CmdMenusTest, ContextMenuOffersTheWindowsCommands) {
  Open();
  std::vector<int> offered;
  bool editItems = false;
  // The handler stands in for the user: it notes the menu and returns the id to run, here the one
  // that clears the output.
  auto previous = SetPopupMenuHandler([&](PopupMenuSession &s) {
    offered = IdsOf(s.GetMenu());
    editItems = s.CanChoose(kCmEditCopy) && s.CanChoose(kCmChooseFont);
    return kCmClearOutput;
  });
  frame->Print("PRINT(1)\r\n1\r\n");
  // By the Windows convention an lParam of -1 means the menu was asked for by keyboard, with no
  // mouse position.
  frame->Edit().SendMessage(WM_CONTEXTMENU, frame->Edit().GetHandle(), -1);
  // The handler holds references to locals of this test, so it must be gone before they are.
  SetPopupMenuHandler(previous);
  EXPECT_EQ(offered, (std::vector<int>{7181, 7182, 0, 7183, 24322, 24323, 24324, 0, 11702, 7266,
                                       7267, 1140}));
  EXPECT_TRUE(editItems);
  EXPECT_EQ(Text(), ">"); // cleared, with a new prompt
}

// A right click on the text and the menu key, as the toolkit delivers them, show the window's
// menu, never the toolkit's own edit menu.
TEST_F(CmdMenusTest, RightClickAndMenuKeyOnTheTextShowTheWindowsMenu) {
  Open();
  std::vector<std::vector<int>> shown;
  auto previous = SetPopupMenuHandler([&](PopupMenuSession &s) {
    shown.push_back(IdsOf(s.GetMenu()));
    // Zero chooses nothing, so the first menu runs no command that could disturb the second.
    return 0;
  });
  Frame()->Show(SW_SHOW); // the click lands on what is shown there: the text's viewport
  uitest::Pump();
  CmdEdit &edit = frame->Edit();
  ASSERT_TRUE(edit.IsVisible());
  edit.SetFocus();
  const Rect r = edit.GetClientRect();
  EXPECT_TRUE(SendContextMenuInput(edit, {r.right / 2, r.bottom / 2}));
  EXPECT_TRUE(SendContextMenuInput(edit, {0, 0}, true));
  SetPopupMenuHandler(previous);
  const std::vector<int> menu{7181, 7182, 0, 7183, 24322, 24323, 24324, 0, 11702, 7266, 7267, 1140};
  // Comparing the whole list also proves that each of the two inputs opened exactly one menu.
  EXPECT_EQ(shown, (std::vector<std::vector<int>>{menu, menu}));
}

TEST_F(CmdMenusTest, EditCommandsActOnTheControl) {
  Open();
  CmdEdit &edit = frame->Edit();
  frame->Print("abc def");
  edit.Flush();
  // The text is ">abc def": position 0 is the prompt and the end is exclusive, so 1 to 5 covers
  // four characters.
  edit.SetSelection(1, 5); // "abc "
  frame->RunCommand(kCmEditDelete);
  EXPECT_EQ(Text(), ">def");
  frame->RunCommand(kCmEditUndo);
  EXPECT_EQ(Text(), ">abc def");
  frame->RunCommand(kCmSelectAll);
  EXPECT_EQ(edit.GetSelection(), (std::pair<int, int>{0, 8}));
  frame->RunCommand(kCmEditClear);
  // This command removes the prompt as well, unlike kCmClearOutput, which leaves a new one.
  EXPECT_EQ(Text(), "");
  EXPECT_EQ(edit.Room(), CmdEdit::kInitialRoom);
}

TEST_F(CmdMenusTest, OutputAfterAHugePasteStillShows) {
  Open();
  CmdEdit &edit = frame->Edit();
  // The length has to exceed the room up to kLimit, or the paste would end early and the equality
  // below would not hold.
  std::string big(60000, 'p');
  Clipboard &clip = Clipboard::Get();
  ASSERT_TRUE(clip.Open());
  clip.Empty();
  clip.SetText(big);
  clip.Close();
  frame->RunCommand(kCmEditPaste);
  EXPECT_EQ(edit.Length(), CmdEdit::kLimit); // the paste stops at the limit
  frame->Print("\r\nEnde");
  const std::string text = Text();
  EXPECT_LE(edit.Length(), CmdEdit::kLimit);
  // The control was already full, so older text has to give way: the new output must stand at the
  // end while the length stays within the limit.
  EXPECT_EQ(text.substr(text.size() - 4), "Ende");
}

TEST_F(CmdMenusTest, CtrlPlusAndMinusScaleTheFontAndTheDialogChoosesOne) {
  Open();
  CmdEdit &edit = frame->Edit();
  const int start = std::abs(edit.CurrentFont().height);
  ASSERT_GT(start, 0);
  CtrlKey(VK_ADD);
  const int larger = std::abs(edit.CurrentFont().height);
  // A step is a tenth of the height in whole numbers, but at least 1: 25 grows by 2 to 27. The way
  // back is measured from the larger size, so 19 goes to 20 and then to 18, not to 19.
  EXPECT_EQ(larger, start + std::max(1, start / 10));
  CtrlKey(VK_OEM_MINUS);
  EXPECT_EQ(std::abs(edit.CurrentFont().height), larger - std::max(1, larger / 10));
  EXPECT_EQ(std::abs(edit.GetShownFont().height), std::abs(edit.CurrentFont().height));
  EXPECT_EQ(Text().find('+'), std::string::npos); // the key typed nothing

  uitest::Prompts prompts;
  FontDialogResult chosen;
  chosen.font.face = "Liberation Mono";
  chosen.font.height = -20;
  prompts.AnswerFont(chosen);
  frame->RunCommand(kCmChooseFont);
  EXPECT_EQ(edit.CurrentFont().face, "Liberation Mono");
  EXPECT_EQ(edit.GetShownFont().face, "Liberation Mono");
}

TEST_F(CmdMenusTest, ALendingWindowBindsItsSetsAndTakesThemBack) {
  Open();
  test::TestWindow owner, stranger;
  ASSERT_TRUE(owner.Create());
  d2DSet sets[2];
  const char *names[] = {"U", "I"};
  CmdBindingRecord record;
  record.owner = &owner;
  record.sets = sets;
  record.setCount = 2;
  record.names = names;
  record.title = "Kennlinie 3";
  record.toolbarSelector = 100;
  ASSERT_EQ(Client()->SendMessage(WM_CLIENT_REQUEST, kRequestBindCommandWindow,
                                  reinterpret_cast<LParam>(&record)),
            kRequestHandled);
  EXPECT_EQ(frame->GetCaption(), "Kennlinie 3");
  EXPECT_EQ(frame->Env().BoundCount(), 2);
  // The address is compared, not the content: the session works on the lender's own sets, so they
  // have to stay alive while they are bound.
  EXPECT_EQ(frame->Env().BoundSet(1), &sets[1]);
  EXPECT_EQ(frame->Owner(), &owner);
  EXPECT_EQ(frame->ToolbarSelector(), 100);

  // Only the lender takes them back.
  CmdBindingRecord other{&stranger};
  Client()->SendMessage(WM_CLIENT_REQUEST, kRequestBindCommandWindow,
                        reinterpret_cast<LParam>(&other));
  EXPECT_EQ(frame->Env().BoundCount(), 2);
  // A record with an owner and no sets ends the binding; the same form from the stranger above
  // changed nothing, because the owner did not match.
  CmdBindingRecord back{&owner};
  Client()->SendMessage(WM_CLIENT_REQUEST, kRequestBindCommandWindow,
                        reinterpret_cast<LParam>(&back));
  EXPECT_EQ(frame->GetCaption(), "Befehlszeile");
  EXPECT_EQ(frame->Env().BoundCount(), 0);
  EXPECT_EQ(frame->Owner(), nullptr);
}

TEST_F(CmdMenusTest, ABindingWithACommandFileRunsItWithTheSetsBound) {
  Open();
  const auto file = dir_ / "gebunden.qcm";
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before the command window reads it.
  std::ofstream(file) << "PRINT(6*7)\n";
  test::TestWindow owner;
  ASSERT_TRUE(owner.Create());
  CmdBindingRecord record;
  record.owner = &owner;
  record.title = "Befehle";
  // The record holds a bare pointer to the characters, so this string must live until the request
  // has returned.
  const std::string name = file.string();
  record.commandFile = name.c_str();
  Client()->SendMessage(WM_CLIENT_REQUEST, kRequestBindCommandWindow,
                        reinterpret_cast<LParam>(&record));
  // The command file contains only 6*7, so a 42 in the text can come only from running it.
  EXPECT_NE(Text().find("42"), std::string::npos) << Text();
}

TEST_F(CmdMenusTest, PipeChoiceOffersThePipesInTheSelectionDialog) {
  const auto runtime = dir_ / "runtime";
  std::filesystem::create_directories(runtime);
  const char *saved = std::getenv("XDG_RUNTIME_DIR");
  // The value is copied because setenv may invalidate the pointer; the pointer itself serves later
  // only to tell an unset variable from an empty one.
  const std::string before = saved ? saved : "";
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  // This comes after the variable is set, since the pipe folder depends on it, and before the
  // binds, which need the folder to exist.
  ASSERT_EQ(CheckPipeFolder(PipeFolder()), nullptr);
  int sockets[2];
  const char *names[2] = {"messung", "kamera"};
  for (int i = 0; i < 2; ++i) {
    sockets[i] = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = PipeFolder() + "/" + names[i];
    // The address starts zeroed and the last byte is never written, so the path stays terminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(sockets[i], reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
  }
  Open();

  // Chooses with step inside the dialog's modal loop; answers the request's result.
  std::vector<std::string> items;
  std::string caption, prompt;
  auto choose = [&](NewStr &name, int32_t code, const std::function<void(ListSelDialog &)> &step) {
    test::TestWindow helper;
    EXPECT_TRUE(helper.Create());
    helper.onMessage = [&](test::TestWindow &, const Message &m) -> std::optional<LResult> {
      if (m.msg != WM_USER + 1)
        return std::nullopt;
      for (Window *w : frame->GetChildren())
        if (auto *d = dynamic_cast<ListSelDialog *>(w); d && d->Exists()) {
          caption = d->GetCaption();
          prompt = GetDlgItemText(*d, kListSelPromptId);
          items.clear();
          for (int i = 0; i < d->GetList()->GetCount(); ++i)
            items.push_back(d->GetList()->GetString(i));
          step(*d);
          return 0;
        }
      ADD_FAILURE() << "no selection dialog open";
      return 0;
    };
    // Posted, not sent: the message waits in the queue until the dialog's modal loop inside
    // HandleRequest delivers it, and only then is there a dialog to find.
    helper.PostMessage(WM_USER + 1);
    ScriptRequest r;
    r.kind = 32;
    r.first = reinterpret_cast<int64_t>(&name);
    r.second = reinterpret_cast<int64_t>("Named Pipe auswählen");
    r.code = code;
    return frame->HandleRequest(r);
  };
  NewStr name;
  name.Assign("\\\\.\\pipe\\x");
  EXPECT_EQ(choose(name, 1,
                   [](ListSelDialog &d) {
                     // Index 1 is "messung" because the list is sorted, although that pipe was
                     // created first.
                     d.GetList()->SetSelIndex(1);
                     d.GetControlAs<Button>(IDOK)->Click();
                   }),
            1);
  EXPECT_EQ(caption, "Named Pipe auswählen");
  EXPECT_EQ(prompt, "Pipe auswählen:");
  EXPECT_EQ(items, (std::vector<std::string>{"kamera", "messung"}));
  EXPECT_STREQ(name.text, "messung");

  // Cancelled: an empty name; with code 0 the run stops.
  EXPECT_EQ(choose(name, 0, [](ListSelDialog &d) { d.GetControlAs<Button>(IDCANCEL)->Click(); }),
            0);
  EXPECT_STREQ(name.text, "");
  EXPECT_TRUE(frame->Session().Blocks().Top().flags & BlockStop);

  ::close(sockets[0]);
  ::close(sockets[1]);
  if (saved)
    ::setenv("XDG_RUNTIME_DIR", before.c_str(), 1);
  else
    ::unsetenv("XDG_RUNTIME_DIR");
}

// The command-file dialog starts in the folder remembered at the last close, unless a command
// file has run since (in any window): then in that file's folder.
TEST_F(CmdMenusTest, TheCommandFileDialogStartsInTheRememberedFolder) {
  const auto folder = dir_ / "befehle", recent = dir_ / "neu";
  std::filesystem::create_directories(folder);
  std::filesystem::create_directories(recent);
  Start();
  // List 1 must be empty of earlier files, since the folder of a file run before would win over
  // the remembered one.
  RecentLists::Instance().Detach(1);
  {
    // The inner block ends the store's life before the window is opened and looks for the
    // remembered folder.
    SettingsStore store;
    ASSERT_TRUE(store.CreateKey(Key("Cmd")));
    ASSERT_TRUE(store.WriteString(Key("Cmd"), "RcntDir", folder.string()));
  }
  frame = Client()->OpenCommandWindow(false, nullptr);
  ASSERT_NE(frame, nullptr);
  uitest::Prompts prompts;
  // The first pass expects the stored folder. The second adds a file to list 1 and expects that
  // file's folder; the file itself is never created, only its path counts.
  for (const auto &expected : {folder, recent}) {
    if (expected == recent) {
      ScriptSession::AttachRecentLists();
      RecentLists::Instance().Add(1, (recent / "nacht.qcm").string().c_str());
    }
    // Without a file the dialog counts as cancelled, so nothing runs and only the start folder is
    // examined.
    prompts.AnswerOpenFile(std::nullopt);
    frame->SendMessage(WM_COMMAND, kCmRunFile, 0);
    ASSERT_FALSE(prompts.Records().empty());
    EXPECT_EQ(FileDialogStartFolder(prompts.Records().back().file), expected.string());
  }
  RecentLists::Instance().Detach(1);
}

} // namespace
