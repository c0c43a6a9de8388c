/*
 * Defines the shared vocabulary of the window layer: handle and parameter types, helpers that pack
 * two 16-bit values into one parameter, numbered constants and the records that messages point to.
 * A message is a number with two integers, and the number decides whether these hold packed words,
 * a handle or a pointer to one of the records. Many values are reused from group to group, so a
 * constant has meaning only with the message, control or call it belongs to. Some groups are
 * single bits to be joined with |, others are plain numbers to be compared after masking. The
 * names are typed constants, so Windows' own headers, which define many of them as macros, can't
 * be included before this one.
 */
#pragma once
// Messages and the public constant values of the window system that the program's code relies
// on, defined once here. Message and command numbers of the program itself live beside the
// code that owns them.

#include "platform/geometry.h"

#include <cstdint>

namespace platform {

// A window's handle: a stable number that can be stored and passed around; 0 = none.
using Handle = std::uint32_t;
using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;

// Names no receiver; a default-made message is WM_NULL with zero parameters.
struct Message {
  std::uint32_t msg = 0;
  WParam wParam = 0;
  LParam lParam = 0;
};

// The result is unsigned: a packed -1 comes back as 65535, so a signed coordinate has to be cast
// to a 16-bit signed type first.
constexpr std::uint16_t LowWord(std::uintptr_t v) { return static_cast<std::uint16_t>(v & 0xFFFF); }
// Takes bits 16 to 31 only; where the parameter is 64 bits wide, the bits above those are ignored.
constexpr std::uint16_t HighWord(std::uintptr_t v) {
  return static_cast<std::uint16_t>((v >> 16) & 0xFFFF);
}
// Packs two 16-bit values as the window system does for wParam and lParam.
constexpr WParam MakeWParam(unsigned low, unsigned high) {
  // Both halves are masked so that a large low value can't spill into the high one: (0x12345, 2)
  // gives 0x00022345.
  return static_cast<WParam>((low & 0xFFFFu) | ((high & 0xFFFFu) << 16));
}
// The 32-bit value is zero-extended, as the window system does.
constexpr LParam MakeLParam(int low, int high) {
  // Going through an unsigned type first gives negative values a defined pattern: (-1, 2) becomes
  // 0x0002FFFF. With a 64-bit LParam the result isn't negative even when the high half has its top
  // bit set.
  return static_cast<LParam>((static_cast<std::uint32_t>(low) & 0xFFFFu) |
                             ((static_cast<std::uint32_t>(high) & 0xFFFFu) << 16));
}
// WM_COMMAND: (notification << 16) | id.
constexpr WParam CommandWParam(int id, int notification = 0) {
  // Id 100 with EN_CHANGE gives 0x03000064. An id needs to fit in 16 bits, or its upper part is
  // lost.
  return MakeWParam(static_cast<unsigned>(id), static_cast<unsigned>(notification));
}

// Window messages.
inline constexpr std::uint32_t WM_NULL = 0x0000;
// A receiver tells messages apart by number alone, so each message of this group needs a value of
// its own.
inline constexpr std::uint32_t WM_CREATE = 0x0001;
inline constexpr std::uint32_t WM_DESTROY = 0x0002;
inline constexpr std::uint32_t WM_MOVE = 0x0003;
inline constexpr std::uint32_t WM_SIZE = 0x0005;
inline constexpr std::uint32_t WM_ACTIVATE = 0x0006;
inline constexpr std::uint32_t WM_SETFOCUS = 0x0007;
inline constexpr std::uint32_t WM_KILLFOCUS = 0x0008;
inline constexpr std::uint32_t WM_ENABLE = 0x000A;
// The matching length message, WM_GETTEXTLENGTH, is defined further down beside the edit control
// messages.
inline constexpr std::uint32_t WM_SETTEXT = 0x000C;
inline constexpr std::uint32_t WM_GETTEXT = 0x000D;
inline constexpr std::uint32_t WM_PAINT = 0x000F;
inline constexpr std::uint32_t WM_CLOSE = 0x0010;
inline constexpr std::uint32_t WM_QUIT = 0x0012;
inline constexpr std::uint32_t WM_ERASEBKGND = 0x0014;
inline constexpr std::uint32_t WM_SHOWWINDOW = 0x0018;
inline constexpr std::uint32_t WM_ACTIVATEAPP = 0x001C;
inline constexpr std::uint32_t WM_SETCURSOR = 0x0020;
inline constexpr std::uint32_t WM_GETMINMAXINFO = 0x0024;
inline constexpr std::uint32_t WM_DRAWITEM = 0x002B;
inline constexpr std::uint32_t WM_MEASUREITEM = 0x002C;
inline constexpr std::uint32_t WM_SETFONT = 0x0030;
inline constexpr std::uint32_t WM_GETFONT = 0x0031;
inline constexpr std::uint32_t WM_WINDOWPOSCHANGING = 0x0046;
inline constexpr std::uint32_t WM_WINDOWPOSCHANGED = 0x0047;
inline constexpr std::uint32_t WM_NOTIFY = 0x004E;
inline constexpr std::uint32_t WM_HELP = 0x0053;
inline constexpr std::uint32_t WM_CONTEXTMENU = 0x007B;
inline constexpr std::uint32_t WM_SETICON = 0x0080;
inline constexpr std::uint32_t WM_GETDLGCODE = 0x0087;
inline constexpr std::uint32_t WM_NCMOUSEMOVE = 0x00A0;
// The WM_SYS variants lie 4 above the plain ones: WM_KEYUP 0x0101 becomes WM_SYSKEYUP 0x0105.
inline constexpr std::uint32_t WM_KEYDOWN = 0x0100;
inline constexpr std::uint32_t WM_KEYUP = 0x0101;
inline constexpr std::uint32_t WM_CHAR = 0x0102;
inline constexpr std::uint32_t WM_SYSKEYDOWN = 0x0104;
inline constexpr std::uint32_t WM_SYSKEYUP = 0x0105;
inline constexpr std::uint32_t WM_SYSCHAR = 0x0106;
inline constexpr std::uint32_t WM_INITDIALOG = 0x0110;
inline constexpr std::uint32_t WM_COMMAND = 0x0111;
inline constexpr std::uint32_t WM_SYSCOMMAND = 0x0112;
inline constexpr std::uint32_t WM_TIMER = 0x0113;
inline constexpr std::uint32_t WM_HSCROLL = 0x0114;
inline constexpr std::uint32_t WM_VSCROLL = 0x0115;
inline constexpr std::uint32_t WM_INITMENU = 0x0116;
inline constexpr std::uint32_t WM_INITMENUPOPUP = 0x0117;
// When a menu closes the high word is 0xFFFF. Test for that before reading it as MF_ flags, since
// each of them would seem to be set.
inline constexpr std::uint32_t WM_MENUSELECT = 0x011F;
inline constexpr std::uint32_t WM_ENTERIDLE = 0x0121;
// The value 0x0137 isn't defined here, so these five don't form an unbroken run.
inline constexpr std::uint32_t WM_CTLCOLOREDIT = 0x0133;
inline constexpr std::uint32_t WM_CTLCOLORLISTBOX = 0x0134;
inline constexpr std::uint32_t WM_CTLCOLORBTN = 0x0135;
inline constexpr std::uint32_t WM_CTLCOLORDLG = 0x0136;
inline constexpr std::uint32_t WM_CTLCOLORSTATIC = 0x0138;
inline constexpr std::uint32_t WM_MOUSEMOVE = 0x0200;
// Each button has a run of down, up and double click, 3 apart: WM_RBUTTONUP is 0x0201 + 3 + 1 =
// 0x0205.
inline constexpr std::uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr std::uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr std::uint32_t WM_LBUTTONDBLCLK = 0x0203;
inline constexpr std::uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr std::uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr std::uint32_t WM_RBUTTONDBLCLK = 0x0206;
inline constexpr std::uint32_t WM_MBUTTONDOWN = 0x0207;
inline constexpr std::uint32_t WM_MBUTTONUP = 0x0208;
inline constexpr std::uint32_t WM_MBUTTONDBLCLK = 0x0209;
inline constexpr std::uint32_t WM_MOUSEWHEEL = 0x020A;
inline constexpr std::uint32_t WM_MOUSEHWHEEL = 0x020E;
// Lies outside the block from 0x0200, as WM_NCMOUSEMOVE does, so a range test for mouse messages
// has to name both separately.
inline constexpr std::uint32_t WM_MOUSELEAVE = 0x02A3;
inline constexpr std::uint32_t WM_PARENTNOTIFY = 0x0210;
inline constexpr std::uint32_t WM_MDIDESTROY = 0x0221;
inline constexpr std::uint32_t WM_MDIACTIVATE = 0x0222;
inline constexpr std::uint32_t WM_MDIRESTORE = 0x0223;
inline constexpr std::uint32_t WM_DROPFILES = 0x0233;
inline constexpr std::uint32_t WM_PASTE = 0x0302;
// From here up the meaning depends on the receiver: DM_GETDEFID and TBM_GETPOS are both 0x0400.
// Know the kind of window before sending or reading such a message.
inline constexpr std::uint32_t WM_USER = 0x0400;
// The layer's own messages sit near the top of the range that starts here, at 0xBF00, 0xBF01 and
// 0xBF10; new ones must keep clear of those.
inline constexpr std::uint32_t WM_APP = 0x8000;

// Messages of the layer itself, used to ask response tables about commands. They lie in the
// private application range, which the program does not use.
inline constexpr std::uint32_t MSG_COMMAND_ENABLE = 0xBF00; // lParam = CommandEnabler*
// Carries only a number. MSG_COMMAND_ENABLE carries a pointer, so the object behind it must stay
// alive until the message has been handled.
inline constexpr std::uint32_t MSG_COMMAND_PROBE = 0xBF01;  // wParam = command id

// WM_GETDLGCODE answers: the keys a control wants for itself instead of the dialog.
inline constexpr unsigned DLGC_WANTARROWS = 0x0001;
// These are bits, so a control that wants arrows and Tab answers 0x0003.
inline constexpr unsigned DLGC_WANTTAB = 0x0002;
inline constexpr unsigned DLGC_WANTALLKEYS = 0x0004; // also Enter and Escape
inline constexpr unsigned DLGC_HASSETSEL = 0x0008;
inline constexpr unsigned DLGC_WANTCHARS = 0x0080;

// ScrollWindowEx flags.
inline constexpr unsigned SW_SCROLLCHILDREN = 0x0001;
// The SW_ prefix is shared with the show commands below: SW_ERASE and SW_SHOWNOACTIVATE are both
// 4. Only the type differs, unsigned here and int there.
inline constexpr unsigned SW_INVALIDATE = 0x0002;
inline constexpr unsigned SW_ERASE = 0x0004;

// WM_SIZE types.
inline constexpr int SIZE_RESTORED = 0;
// Don't mix these with the show commands: minimized is 1 here, but SW_SHOWMINIMIZED is 2.
inline constexpr int SIZE_MINIMIZED = 1;
inline constexpr int SIZE_MAXIMIZED = 2;

// Show commands.
inline constexpr int SW_HIDE = 0;
// Single numbers, not bits: SW_SHOWMAXIMIZED (3) equals 1 | 2, so compare with ==.
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWMINNOACTIVE = 7;
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_RESTORE = 9;

// SetWindowPos flags and insert-after values.
inline constexpr unsigned SWP_NOSIZE = 0x0001;
// The SWP_NO flags switch something off. With flags 0, place, size and order all change, and since
// HWND_TOP is 0 a zero insertAfter then means the top.
inline constexpr unsigned SWP_NOMOVE = 0x0002;
inline constexpr unsigned SWP_NOZORDER = 0x0004;
inline constexpr unsigned SWP_NOREDRAW = 0x0008;
inline constexpr unsigned SWP_NOACTIVATE = 0x0010;
inline constexpr unsigned SWP_FRAMECHANGED = 0x0020;
inline constexpr unsigned SWP_SHOWWINDOW = 0x0040;
inline constexpr unsigned SWP_HIDEWINDOW = 0x0080;
inline constexpr int HWND_TOP = 0;
inline constexpr int HWND_BOTTOM = 1;
// WM_WINDOWPOSCHANGED: lParam points to a WindowPos; x, y are in the parent's client coordinates
// (screen for a top-level window), cx, cy the outer size. Its default processing sends WM_MOVE
// and WM_SIZE unless SWP_NOMOVE or SWP_NOSIZE is set.
struct WindowPos {
  // A default-made record has no SWP_NO bits, so it claims a new place, size and order. Whoever
  // fills one sets the bits for what stays as it was, and a reader checks flags before using x, y,
  // cx or cy.
  Handle window = 0;
  int insertAfter = HWND_TOP;
  int x = 0;
  int y = 0;
  int cx = 0;
  int cy = 0;
  unsigned flags = 0;
};

// Key state flags of mouse messages.
inline constexpr unsigned MK_LBUTTON = 0x0001;
// The middle button comes after Shift and Control, so the mask for the three buttons is 0x0013,
// not 0x0007.
inline constexpr unsigned MK_RBUTTON = 0x0002;
inline constexpr unsigned MK_SHIFT = 0x0004;
inline constexpr unsigned MK_CONTROL = 0x0008;
inline constexpr unsigned MK_MBUTTON = 0x0010;
// One notch of the wheel. The delta is signed, but HighWord returns it unsigned: -120 arrives as
// 65416 and must be cast to a 16-bit signed type.
inline constexpr int WHEEL_DELTA = 120;

// Virtual-key codes ('0'-'9' and 'A'-'Z' are their characters).
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_CLEAR = 0x0C;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
inline constexpr int VK_MENU = 0x12;
inline constexpr int VK_PAUSE = 0x13;
inline constexpr int VK_CAPITAL = 0x14;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
inline constexpr int VK_PRIOR = 0x21;
inline constexpr int VK_NEXT = 0x22;
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
// Key codes overlap character codes: VK_LEFT is 0x25, which is also '%', and VK_DELETE is 0x2E,
// which is '.'. Don't compare a WM_CHAR value with them.
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_SNAPSHOT = 0x2C;
inline constexpr int VK_INSERT = 0x2D;
inline constexpr int VK_DELETE = 0x2E;
inline constexpr int VK_HELP = 0x2F;
// The digits follow on, so keypad 5 is 0x65. Keypad 9 is 0x69, right before VK_MULTIPLY.
inline constexpr int VK_NUMPAD0 = 0x60;
inline constexpr int VK_MULTIPLY = 0x6A;
inline constexpr int VK_ADD = 0x6B;
inline constexpr int VK_SEPARATOR = 0x6C;
inline constexpr int VK_SUBTRACT = 0x6D;
inline constexpr int VK_DECIMAL = 0x6E;
inline constexpr int VK_DIVIDE = 0x6F;
inline constexpr int VK_F1 = 0x70; // VK_F1 + n - 1 = Fn, up to F24
// Clear of the function keys, which run from 0x70 to 0x87: F12 is 0x70 + 11 = 0x7B.
inline constexpr int VK_NUMLOCK = 0x90;
inline constexpr int VK_SCROLL = 0x91;
// These name keys, not characters. What a key types depends on the keyboard layout, so take text
// from WM_CHAR.
inline constexpr int VK_OEM_1 = 0xBA;
inline constexpr int VK_OEM_PLUS = 0xBB;
inline constexpr int VK_OEM_COMMA = 0xBC;
inline constexpr int VK_OEM_MINUS = 0xBD;
inline constexpr int VK_OEM_PERIOD = 0xBE;
inline constexpr int VK_OEM_2 = 0xBF;

// Message-box types, icons and options.
inline constexpr unsigned MB_OK = 0x0000;
// The type is a number in the low 4 bits: MB_YESNOCANCEL (3) equals MB_OKCANCEL |
// MB_ABORTRETRYIGNORE. Mask with MB_TYPEMASK, then compare.
inline constexpr unsigned MB_OKCANCEL = 0x0001;
inline constexpr unsigned MB_ABORTRETRYIGNORE = 0x0002;
inline constexpr unsigned MB_YESNOCANCEL = 0x0003;
inline constexpr unsigned MB_YESNO = 0x0004;
inline constexpr unsigned MB_RETRYCANCEL = 0x0005;
inline constexpr unsigned MB_TYPEMASK = 0x000F;
inline constexpr unsigned MB_ICONHAND = 0x0010;
// The same value as MB_ICONHAND and MB_ICONSTOP, so a switch can list only one of the three.
inline constexpr unsigned MB_ICONERROR = 0x0010;
inline constexpr unsigned MB_ICONSTOP = 0x0010;
inline constexpr unsigned MB_ICONQUESTION = 0x0020;
// Equals the hand and question values joined (0x10 | 0x20), so testing a single bit would take a
// warning for an error. Mask with MB_ICONMASK first.
inline constexpr unsigned MB_ICONEXCLAMATION = 0x0030;
inline constexpr unsigned MB_ICONWARNING = 0x0030;
inline constexpr unsigned MB_ICONASTERISK = 0x0040;
inline constexpr unsigned MB_ICONINFORMATION = 0x0040;
inline constexpr unsigned MB_ICONMASK = 0x00F0;
inline constexpr unsigned MB_DEFBUTTON1 = 0x0000;
// Counts upwards in bits 8 to 11: (flags & MB_DEFMASK) >> 8 gives the zero-based button. MB_YESNO
// | MB_ICONQUESTION | MB_DEFBUTTON2 is 0x0124, so the index is 1.
inline constexpr unsigned MB_DEFBUTTON2 = 0x0100;
inline constexpr unsigned MB_DEFBUTTON3 = 0x0200;
inline constexpr unsigned MB_DEFMASK = 0x0F00;
inline constexpr unsigned MB_APPLMODAL = 0x0000;
inline constexpr unsigned MB_SYSTEMMODAL = 0x1000;
inline constexpr unsigned MB_TASKMODAL = 0x2000;
inline constexpr unsigned MB_HELP = 0x4000;
// This and MB_TOPMOST lie above bit 15, so the flags don't fit into a 16-bit value.
inline constexpr unsigned MB_SETFOREGROUND = 0x10000;
inline constexpr unsigned MB_TOPMOST = 0x40000;

// Dialog and message-box results (also the control ids of the standard buttons).
inline constexpr int IDOK = 1;
// The results are all nonzero, so testing one for truth accepts Cancel and No as well. Compare
// with the id that is wanted.
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
inline constexpr int IDCLOSE = 8;
inline constexpr int IDHELP = 9;

// Check states of buttons and menu items.
inline constexpr int BST_UNCHECKED = 0;
// RunMenuEnablers ticks a menu item for anything but BST_UNCHECKED, so an indeterminate state
// shows there as a plain check mark.
inline constexpr int BST_CHECKED = 1;
inline constexpr int BST_INDETERMINATE = 2;

// WM_HELP: lParam points to a HelpInfo.
inline constexpr int HELPINFO_WINDOW = 1;
inline constexpr int HELPINFO_MENUITEM = 2;
// contextType decides how to read the rest. It starts as a window, so a sender asking about a menu
// item must change it, or ctrlId is taken for a control.
struct HelpInfo {
  int contextType = HELPINFO_WINDOW;
  int ctrlId = 0;  // control id, or the menu item's id
  Handle item = 0; // the window (or 0 for a menu item)
  std::uintptr_t contextId = 0;
  Point mousePos;
};

// Help commands.
inline constexpr unsigned HELP_CONTEXT = 0x0001;
// Command numbers, not flags: HELP_CONTENTS (3) would look like HELP_CONTEXT | HELP_QUIT in a bit
// test.
inline constexpr unsigned HELP_QUIT = 0x0002;
inline constexpr unsigned HELP_CONTENTS = 0x0003;
inline constexpr unsigned HELP_CONTEXTMENU = 0x000A;
inline constexpr unsigned HELP_FINDER = 0x000B;
inline constexpr unsigned HELP_WM_HELP = 0x000C;
inline constexpr unsigned HELP_KEY = 0x0101;

// Open and save dialog flags.
inline constexpr std::uint32_t OFN_READONLY = 0x00000001;
// One bit each, so wishes are joined: OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST is 0x0802.
inline constexpr std::uint32_t OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr std::uint32_t OFN_HIDEREADONLY = 0x00000004;
inline constexpr std::uint32_t OFN_NOCHANGEDIR = 0x00000008;
inline constexpr std::uint32_t OFN_SHOWHELP = 0x00000010;
inline constexpr std::uint32_t OFN_ENABLEHOOK = 0x00000020;
inline constexpr std::uint32_t OFN_ALLOWMULTISELECT = 0x00000200;
inline constexpr std::uint32_t OFN_PATHMUSTEXIST = 0x00000800;
inline constexpr std::uint32_t OFN_FILEMUSTEXIST = 0x00001000;
inline constexpr std::uint32_t OFN_CREATEPROMPT = 0x00002000;
inline constexpr std::uint32_t OFN_EXPLORER = 0x00080000;
inline constexpr std::uint32_t OFN_LONGNAMES = 0x00200000;

// Colour dialog flags.
inline constexpr std::uint32_t CC_RGBINIT = 0x0001;
inline constexpr std::uint32_t CC_FULLOPEN = 0x0002;
// The help button has a different bit in each dialog: 0x0010 for files, 0x0008 for colours and
// 0x0004 for fonts.
inline constexpr std::uint32_t CC_SHOWHELP = 0x0008;

// Font dialog flags.
inline constexpr std::uint32_t CF_SCREENFONTS = 0x0001;
// The CF_ prefix also names the clipboard formats below, with the same type. CF_SCREENFONTS and
// CF_TEXT are both 1, so the compiler can't catch a mix-up.
inline constexpr std::uint32_t CF_PRINTERFONTS = 0x0002;
inline constexpr std::uint32_t CF_SHOWHELP = 0x0004;
inline constexpr std::uint32_t CF_INITTOLOGFONTSTRUCT = 0x0040;
inline constexpr std::uint32_t CF_EFFECTS = 0x0100;
inline constexpr std::uint32_t CF_APPLY = 0x0200;
inline constexpr std::uint32_t CF_LIMITSIZE = 0x2000;

// Standard clipboard formats; registered formats are numbered from 0xC000.
inline constexpr std::uint32_t CF_TEXT = 1;         // UTF-8 text
inline constexpr std::uint32_t CF_BITMAP = 2;       // PNG bytes
// The format numbers are those of Windows but the bytes are not. Code that expects a bitmap header
// or UTF-16 text has to convert.
inline constexpr std::uint32_t CF_DIB = 8;          // PNG bytes, the same data as CF_BITMAP
inline constexpr std::uint32_t CF_UNICODETEXT = 13; // UTF-8 text, the same data as CF_TEXT
inline constexpr std::uint32_t CF_ENHMETAFILE = 14; // SVG bytes

// ---- Dialogs, controls, menus and accelerators ----

// Window styles.
inline constexpr std::uint32_t WS_OVERLAPPED = 0x00000000;
// Window styles use the upper 16 bits and leave the lower 16 to the kind of window: WS_TABSTOP |
// ES_NUMBER is 0x00012000. WS_OVERLAPPED is 0 and can't be tested with &.
inline constexpr std::uint32_t WS_TABSTOP = 0x00010000;
inline constexpr std::uint32_t WS_GROUP = 0x00020000;
inline constexpr std::uint32_t WS_THICKFRAME = 0x00040000;
inline constexpr std::uint32_t WS_SYSMENU = 0x00080000;
inline constexpr std::uint32_t WS_HSCROLL = 0x00100000;
inline constexpr std::uint32_t WS_VSCROLL = 0x00200000;
inline constexpr std::uint32_t WS_DLGFRAME = 0x00400000;
inline constexpr std::uint32_t WS_BORDER = 0x00800000;
// Equals WS_BORDER | WS_DLGFRAME. A window with only a border also gives a nonzero result for
// style & WS_CAPTION, so compare the masked value with WS_CAPTION itself.
inline constexpr std::uint32_t WS_CAPTION = 0x00C00000;
inline constexpr std::uint32_t WS_DISABLED = 0x08000000;
inline constexpr std::uint32_t WS_VISIBLE = 0x10000000;
inline constexpr std::uint32_t WS_CHILD = 0x40000000;
// Uses bit 31, so a style held in a signed 32-bit integer would turn negative.
inline constexpr std::uint32_t WS_POPUP = 0x80000000;
// Extended styles belong in a word of their own. Joined into the normal style of a list box, this
// bit would read as LBS_WANTKEYBOARDINPUT.
inline constexpr std::uint32_t WS_EX_CONTEXTHELP = 0x00000400;
inline constexpr std::uint32_t WS_EX_LEFTSCROLLBAR = 0x00004000;

// Dialog styles.
inline constexpr std::uint32_t DS_MODALFRAME = 0x0080;
// The low bits are read by the kind of window: 0x0040 on an edit control is ES_AUTOVSCROLL.
inline constexpr std::uint32_t DS_SETFONT = 0x0040;
inline constexpr std::uint32_t DS_CENTER = 0x0800;
inline constexpr std::uint32_t DS_CONTEXTHELP = 0x2000;

// Edit styles.
inline constexpr std::uint32_t ES_LEFT = 0x0000;
// Alignment sits in the low two bits, and left is the absence of both.
inline constexpr std::uint32_t ES_CENTER = 0x0001;
inline constexpr std::uint32_t ES_RIGHT = 0x0002;
inline constexpr std::uint32_t ES_MULTILINE = 0x0004;
inline constexpr std::uint32_t ES_UPPERCASE = 0x0008;
inline constexpr std::uint32_t ES_LOWERCASE = 0x0010;
inline constexpr std::uint32_t ES_PASSWORD = 0x0020;
inline constexpr std::uint32_t ES_AUTOVSCROLL = 0x0040;
inline constexpr std::uint32_t ES_AUTOHSCROLL = 0x0080;
inline constexpr std::uint32_t ES_NOHIDESEL = 0x0100;
inline constexpr std::uint32_t ES_READONLY = 0x0800;
inline constexpr std::uint32_t ES_WANTRETURN = 0x1000;
inline constexpr std::uint32_t ES_NUMBER = 0x2000;

// Button styles.
inline constexpr std::uint32_t BS_PUSHBUTTON = 0x0000;
// The low 4 bits hold one kind, not flags: BS_AUTOCHECKBOX (3) contains the bits of BS_CHECKBOX
// (2). Use (style & BS_TYPEMASK) == BS_CHECKBOX to tell them apart.
inline constexpr std::uint32_t BS_DEFPUSHBUTTON = 0x0001;
inline constexpr std::uint32_t BS_CHECKBOX = 0x0002;
inline constexpr std::uint32_t BS_AUTOCHECKBOX = 0x0003;
inline constexpr std::uint32_t BS_RADIOBUTTON = 0x0004;
inline constexpr std::uint32_t BS_3STATE = 0x0005;
inline constexpr std::uint32_t BS_AUTO3STATE = 0x0006;
inline constexpr std::uint32_t BS_GROUPBOX = 0x0007;
inline constexpr std::uint32_t BS_AUTORADIOBUTTON = 0x0009;
inline constexpr std::uint32_t BS_OWNERDRAW = 0x000B;
inline constexpr std::uint32_t BS_TYPEMASK = 0x000F;
// Lies above BS_TYPEMASK, so it can be joined with a button kind without changing it.
inline constexpr std::uint32_t BS_LEFTTEXT = 0x0020;
inline constexpr std::uint32_t BS_NOTIFY = 0x4000;

// Static styles.
inline constexpr std::uint32_t SS_LEFT = 0x0000;
// Also a kind number, as with buttons, but 5 bits wide.
inline constexpr std::uint32_t SS_CENTER = 0x0001;
inline constexpr std::uint32_t SS_RIGHT = 0x0002;
inline constexpr std::uint32_t SS_ICON = 0x0003;
inline constexpr std::uint32_t SS_BLACKRECT = 0x0004;
inline constexpr std::uint32_t SS_GRAYRECT = 0x0005;
inline constexpr std::uint32_t SS_BLACKFRAME = 0x0007;
inline constexpr std::uint32_t SS_LEFTNOWORDWRAP = 0x000C;
inline constexpr std::uint32_t SS_BITMAP = 0x000E;
inline constexpr std::uint32_t SS_ETCHEDHORZ = 0x0010;
inline constexpr std::uint32_t SS_ETCHEDFRAME = 0x0012;
// The fifth bit matters: cut to 4 bits, SS_ETCHEDFRAME (0x12) would turn into SS_RIGHT (0x02).
inline constexpr std::uint32_t SS_TYPEMASK = 0x001F;
inline constexpr std::uint32_t SS_NOPREFIX = 0x0080;
inline constexpr std::uint32_t SS_NOTIFY = 0x0100;
inline constexpr std::uint32_t SS_CENTERIMAGE = 0x0200;
inline constexpr std::uint32_t SS_SUNKEN = 0x1000;

// List box styles.
inline constexpr std::uint32_t LBS_NOTIFY = 0x0001;
inline constexpr std::uint32_t LBS_SORT = 0x0002;
inline constexpr std::uint32_t LBS_MULTIPLESEL = 0x0008;
// Owner drawing has two separate bits; test for 0x0030 to catch fixed and variable heights alike.
inline constexpr std::uint32_t LBS_OWNERDRAWFIXED = 0x0010;
inline constexpr std::uint32_t LBS_OWNERDRAWVARIABLE = 0x0020;
inline constexpr std::uint32_t LBS_HASSTRINGS = 0x0040;
inline constexpr std::uint32_t LBS_USETABSTOPS = 0x0080;
inline constexpr std::uint32_t LBS_NOINTEGRALHEIGHT = 0x0100;
inline constexpr std::uint32_t LBS_WANTKEYBOARDINPUT = 0x0400;
inline constexpr std::uint32_t LBS_EXTENDEDSEL = 0x0800;
inline constexpr std::uint32_t LBS_NOSEL = 0x4000;
// Equals WS_BORDER | WS_VSCROLL | LBS_SORT | LBS_NOTIFY, so it brings window styles along:
// 0x00800000 + 0x00200000 + 2 + 1.
inline constexpr std::uint32_t LBS_STANDARD = 0x00A00003;

// Combo box styles.
inline constexpr std::uint32_t CBS_SIMPLE = 0x0001;
// A kind number again: CBS_DROPDOWNLIST (3) contains this bit, so mask with CBS_TYPEMASK and
// compare.
inline constexpr std::uint32_t CBS_DROPDOWN = 0x0002;
inline constexpr std::uint32_t CBS_DROPDOWNLIST = 0x0003;
inline constexpr std::uint32_t CBS_TYPEMASK = 0x0003;
inline constexpr std::uint32_t CBS_AUTOHSCROLL = 0x0040;
// Not the bit of LBS_SORT. That one is 0x0002, which on a combo box means CBS_DROPDOWN.
inline constexpr std::uint32_t CBS_SORT = 0x0100;
inline constexpr std::uint32_t CBS_HASSTRINGS = 0x0200;

// Scroll bar, track bar, up-down and progress styles.
inline constexpr std::uint32_t SBS_HORZ = 0x0000;
inline constexpr std::uint32_t SBS_VERT = 0x0001;
inline constexpr std::uint32_t TBS_AUTOTICKS = 0x0001;
// The bit for vertical differs by control: 1 for a scroll bar, 2 here, 4 for a progress bar. Bit 1
// on a track bar is TBS_AUTOTICKS.
inline constexpr std::uint32_t TBS_VERT = 0x0002;
inline constexpr std::uint32_t TBS_HORZ = 0x0000;
inline constexpr std::uint32_t TBS_NOTICKS = 0x0010;
inline constexpr std::uint32_t UDS_WRAP = 0x0001;
inline constexpr std::uint32_t UDS_SETBUDDYINT = 0x0002;
inline constexpr std::uint32_t UDS_ALIGNRIGHT = 0x0004;
inline constexpr std::uint32_t UDS_ALIGNLEFT = 0x0008;
inline constexpr std::uint32_t UDS_AUTOBUDDY = 0x0010;
inline constexpr std::uint32_t UDS_ARROWKEYS = 0x0020;
// The other way round from the controls above: horizontal has the bit, so an up-down without it is
// vertical.
inline constexpr std::uint32_t UDS_HORZ = 0x0040;
inline constexpr std::uint32_t UDS_NOTHOUSANDS = 0x0080;
inline constexpr std::uint32_t PBS_SMOOTH = 0x0001;
inline constexpr std::uint32_t PBS_VERTICAL = 0x0004;

// Messages to dialogs.
inline constexpr std::uint32_t DM_GETDEFID = WM_USER + 0;
inline constexpr std::uint32_t DM_SETDEFID = WM_USER + 1;
// As in Win32, the answer to DM_GETDEFID carries this in its high word and the button's id in the
// low one: 0x534B0001 for IDOK. That keeps a real answer apart from 0.
inline constexpr int DC_HASDEFID = 0x534B;

// Messages to controls: edit.
inline constexpr std::uint32_t EM_GETSEL = 0x00B0;
// These numbers are below WM_USER, so they don't clash with the control messages that are counted
// from it.
inline constexpr std::uint32_t EM_SETSEL = 0x00B1;
inline constexpr std::uint32_t EM_GETRECT = 0x00B2; // lParam: Rect* (the formatting rectangle)
inline constexpr std::uint32_t EM_SETRECT = 0x00B3; // lParam: const Rect* (single-line edits)
inline constexpr std::uint32_t EM_SCROLLCARET = 0x00B7;
inline constexpr std::uint32_t EM_GETMODIFY = 0x00B8;
inline constexpr std::uint32_t EM_SETMODIFY = 0x00B9;
inline constexpr std::uint32_t EM_GETLINECOUNT = 0x00BA;
inline constexpr std::uint32_t EM_LINELENGTH = 0x00C1;
inline constexpr std::uint32_t EM_REPLACESEL = 0x00C2; // lParam: const char* (UTF-8)
// The room must be written into the buffer before sending, so the buffer needs at least two bytes
// even for an empty line.
inline constexpr std::uint32_t EM_GETLINE = 0x00C4;    // lParam: char*, first 16 bits = room
inline constexpr std::uint32_t EM_LIMITTEXT = 0x00C5;
// An alias, so a switch can't list both names.
inline constexpr std::uint32_t EM_SETLIMITTEXT = EM_LIMITTEXT;
inline constexpr std::uint32_t EM_SETREADONLY = 0x00CF;
inline constexpr std::uint32_t EM_GETLIMITTEXT = 0x00D5;
inline constexpr std::uint32_t WM_GETTEXTLENGTH = 0x000E;
// Messages to controls: buttons.
inline constexpr std::uint32_t BM_GETCHECK = 0x00F0;
inline constexpr std::uint32_t BM_SETCHECK = 0x00F1;
inline constexpr std::uint32_t BM_GETSTATE = 0x00F2;
inline constexpr std::uint32_t BM_SETSTATE = 0x00F3;
inline constexpr std::uint32_t BM_SETSTYLE = 0x00F4;
inline constexpr std::uint32_t BM_CLICK = 0x00F5;
// This and BST_FOCUS lie above the check states. A BM_GETSTATE answer of 0x0005 means pushed and
// checked; & 0x0003 leaves the check state.
inline constexpr int BST_PUSHED = 0x0004;
inline constexpr int BST_FOCUS = 0x0008;
// Messages to controls: list box (texts are UTF-8 const char* / char*).
inline constexpr std::uint32_t LB_ADDSTRING = 0x0180;
inline constexpr std::uint32_t LB_INSERTSTRING = 0x0181;
inline constexpr std::uint32_t LB_DELETESTRING = 0x0182;
inline constexpr std::uint32_t LB_SELITEMRANGEEX = 0x0183;
inline constexpr std::uint32_t LB_RESETCONTENT = 0x0184;
inline constexpr std::uint32_t LB_SETSEL = 0x0185;
inline constexpr std::uint32_t LB_SETCURSEL = 0x0186;
inline constexpr std::uint32_t LB_GETSEL = 0x0187;
inline constexpr std::uint32_t LB_GETCURSEL = 0x0188;
// No room is passed, so the caller makes the buffer large enough: the LB_GETTEXTLEN answer plus
// one byte for the closing zero.
inline constexpr std::uint32_t LB_GETTEXT = 0x0189;
inline constexpr std::uint32_t LB_GETTEXTLEN = 0x018A;
inline constexpr std::uint32_t LB_GETCOUNT = 0x018B;
inline constexpr std::uint32_t LB_SELECTSTRING = 0x018C;
inline constexpr std::uint32_t LB_GETTOPINDEX = 0x018E;
inline constexpr std::uint32_t LB_FINDSTRING = 0x018F;
inline constexpr std::uint32_t LB_GETSELCOUNT = 0x0190;
// The room counts ints, not bytes. LB_GETSELCOUNT tells beforehand how many are needed.
inline constexpr std::uint32_t LB_GETSELITEMS = 0x0191; // wParam: room, lParam: int*
inline constexpr std::uint32_t LB_GETHORIZONTALEXTENT = 0x0193;
inline constexpr std::uint32_t LB_SETHORIZONTALEXTENT = 0x0194;
inline constexpr std::uint32_t LB_SETTOPINDEX = 0x0197;
inline constexpr std::uint32_t LB_GETITEMRECT = 0x0198; // lParam: Rect*
inline constexpr std::uint32_t LB_GETITEMDATA = 0x0199;
inline constexpr std::uint32_t LB_SETITEMDATA = 0x019A;
inline constexpr std::uint32_t LB_SELITEMRANGE = 0x019B;
inline constexpr std::uint32_t LB_SETCARETINDEX = 0x019E;
inline constexpr std::uint32_t LB_GETCARETINDEX = 0x019F;
inline constexpr std::uint32_t LB_SETITEMHEIGHT = 0x01A0;
inline constexpr std::uint32_t LB_GETITEMHEIGHT = 0x01A1;
inline constexpr std::uint32_t LB_FINDSTRINGEXACT = 0x01A2;
inline constexpr std::uint32_t LB_ITEMFROMPOINT = 0x01A9;
// Index 0 is a real item, so compare with LB_ERR instead of testing for zero. For LB_GETITEMDATA a
// stored -1 looks the same as an error.
inline constexpr LResult LB_ERR = -1;
// Messages to controls: combo box.
inline constexpr std::uint32_t CB_GETEDITSEL = 0x0140;
inline constexpr std::uint32_t CB_LIMITTEXT = 0x0141;
inline constexpr std::uint32_t CB_SETEDITSEL = 0x0142;
// There is no fixed distance to the list box messages: ADDSTRING lies 0x3D apart and GETCOUNT
// 0x45, so each has to be mapped by name.
inline constexpr std::uint32_t CB_ADDSTRING = 0x0143;
inline constexpr std::uint32_t CB_DELETESTRING = 0x0144;
inline constexpr std::uint32_t CB_GETCOUNT = 0x0146;
inline constexpr std::uint32_t CB_GETCURSEL = 0x0147;
inline constexpr std::uint32_t CB_GETLBTEXT = 0x0148;
inline constexpr std::uint32_t CB_GETLBTEXTLEN = 0x0149;
inline constexpr std::uint32_t CB_INSERTSTRING = 0x014A;
inline constexpr std::uint32_t CB_RESETCONTENT = 0x014B;
inline constexpr std::uint32_t CB_FINDSTRING = 0x014C;
inline constexpr std::uint32_t CB_SELECTSTRING = 0x014D;
inline constexpr std::uint32_t CB_SETCURSEL = 0x014E;
inline constexpr std::uint32_t CB_SHOWDROPDOWN = 0x014F;
inline constexpr std::uint32_t CB_GETITEMDATA = 0x0150;
inline constexpr std::uint32_t CB_SETITEMDATA = 0x0151;
inline constexpr std::uint32_t CB_GETDROPPEDSTATE = 0x0157;
inline constexpr std::uint32_t CB_FINDSTRINGEXACT = 0x0158;
inline constexpr std::uint32_t CB_GETTOPINDEX = 0x015B;
// The same value as LB_ERR, so code that serves both kinds of list can use one test.
inline constexpr LResult CB_ERR = -1;
// Messages to controls: scroll bar, track bar, up-down, progress bar, tab control.
inline constexpr std::uint32_t SBM_SETPOS = 0x00E0;
inline constexpr std::uint32_t SBM_GETPOS = 0x00E1;
inline constexpr std::uint32_t SBM_SETRANGE = 0x00E2;
inline constexpr std::uint32_t SBM_GETRANGE = 0x00E3; // wParam, lParam: int* min, max
inline constexpr std::uint32_t TBM_GETPOS = WM_USER;
// Equals PBM_SETRANGE: sent to a progress bar by mistake, this question would be taken as an order
// to change the range.
inline constexpr std::uint32_t TBM_GETRANGEMIN = WM_USER + 1;
inline constexpr std::uint32_t TBM_GETRANGEMAX = WM_USER + 2;
inline constexpr std::uint32_t TBM_SETPOS = WM_USER + 5;
inline constexpr std::uint32_t TBM_SETRANGE = WM_USER + 6;
inline constexpr std::uint32_t TBM_SETRANGEMIN = WM_USER + 7;
inline constexpr std::uint32_t TBM_SETRANGEMAX = WM_USER + 8;
inline constexpr std::uint32_t TBM_SETTICFREQ = WM_USER + 20;
inline constexpr std::uint32_t TBM_SETPAGESIZE = WM_USER + 21;
inline constexpr std::uint32_t TBM_SETLINESIZE = WM_USER + 23;
// As in Win32, both ends travel as 16-bit halves of one parameter. Limits outside -32768 to 32767
// need UDM_SETRANGE32.
inline constexpr std::uint32_t UDM_SETRANGE = WM_USER + 101;
inline constexpr std::uint32_t UDM_GETRANGE = WM_USER + 102;
inline constexpr std::uint32_t UDM_SETPOS = WM_USER + 103;
inline constexpr std::uint32_t UDM_GETPOS = WM_USER + 104;
inline constexpr std::uint32_t UDM_SETBUDDY = WM_USER + 105; // wParam: buddy handle
inline constexpr std::uint32_t UDM_GETBUDDY = WM_USER + 106;
inline constexpr std::uint32_t UDM_SETRANGE32 = WM_USER + 111;
inline constexpr std::uint32_t UDM_GETRANGE32 = WM_USER + 112; // wParam, lParam: int*
inline constexpr std::uint32_t UDM_SETPOS32 = WM_USER + 113;
inline constexpr std::uint32_t UDM_GETPOS32 = WM_USER + 114;
inline constexpr std::uint32_t PBM_SETRANGE = WM_USER + 1;
inline constexpr std::uint32_t PBM_SETPOS = WM_USER + 2;
inline constexpr std::uint32_t PBM_DELTAPOS = WM_USER + 3;
inline constexpr std::uint32_t PBM_SETSTEP = WM_USER + 4;
inline constexpr std::uint32_t PBM_STEPIT = WM_USER + 5;
// Passes each limit in a parameter of its own, where PBM_SETRANGE packs the two into 16 bits each.
inline constexpr std::uint32_t PBM_SETRANGE32 = WM_USER + 6;
inline constexpr std::uint32_t PBM_GETRANGE = WM_USER + 7; // wParam: TRUE for the low end
inline constexpr std::uint32_t PBM_GETPOS = WM_USER + 8;
// Tab controls count from their own base, well above the WM_USER offsets used here. The offsets
// are decimal: TCM_GETCURSEL is 0x130B.
inline constexpr std::uint32_t TCM_FIRST = 0x1300;
inline constexpr std::uint32_t TCM_GETITEMCOUNT = TCM_FIRST + 4;
inline constexpr std::uint32_t TCM_DELETEITEM = TCM_FIRST + 8;
inline constexpr std::uint32_t TCM_DELETEALLITEMS = TCM_FIRST + 9;
inline constexpr std::uint32_t TCM_GETCURSEL = TCM_FIRST + 11;
inline constexpr std::uint32_t TCM_SETCURSEL = TCM_FIRST + 12;

// Scroll codes of WM_HSCROLL / WM_VSCROLL (track bars use the same numbers as TB_...).
inline constexpr int SB_LINEUP = 0;
// Left shares its number with up, and right with down. Whether WM_HSCROLL or WM_VSCROLL arrived
// tells which is meant.
inline constexpr int SB_LINELEFT = 0;
inline constexpr int SB_LINEDOWN = 1;
inline constexpr int SB_LINERIGHT = 1;
inline constexpr int SB_PAGEUP = 2;
inline constexpr int SB_PAGEDOWN = 3;
// As in Win32, tracking reports each move while the thumb is held, and this code reports where it
// was let go.
inline constexpr int SB_THUMBPOSITION = 4;
inline constexpr int SB_THUMBTRACK = 5;
inline constexpr int SB_TOP = 6;
inline constexpr int SB_BOTTOM = 7;
inline constexpr int SB_ENDSCROLL = 8;
inline constexpr int TB_ENDTRACK = 8;

// Notification codes of WM_COMMAND.
inline constexpr int BN_CLICKED = 0;
// BN_CLICKED is 0, the notification a chosen menu item has too, so wParam alone can't tell a
// button click from a menu command with the same id.
inline constexpr int BN_DOUBLECLICKED = 5;
inline constexpr int BN_SETFOCUS = 6;
inline constexpr int BN_KILLFOCUS = 7;
inline constexpr int EN_SETFOCUS = 0x0100;
inline constexpr int EN_KILLFOCUS = 0x0200;
inline constexpr int EN_CHANGE = 0x0300;
inline constexpr int EN_UPDATE = 0x0400;
inline constexpr int EN_MAXTEXT = 0x0501;
// The small codes depend on the sender: 4 is LBN_SETFOCUS from a list box but CBN_KILLFOCUS from a
// combo box. Look at the control before the code.
inline constexpr int LBN_SELCHANGE = 1;
inline constexpr int LBN_DBLCLK = 2;
inline constexpr int LBN_SELCANCEL = 3;
inline constexpr int LBN_SETFOCUS = 4;
inline constexpr int LBN_KILLFOCUS = 5;
inline constexpr int CBN_SELCHANGE = 1;
inline constexpr int CBN_DBLCLK = 2;
inline constexpr int CBN_SETFOCUS = 3;
inline constexpr int CBN_KILLFOCUS = 4;
inline constexpr int CBN_EDITCHANGE = 5;
inline constexpr int CBN_EDITUPDATE = 6;
inline constexpr int CBN_DROPDOWN = 7;
inline constexpr int CBN_CLOSEUP = 8;
inline constexpr int CBN_SELENDOK = 9;
inline constexpr int CBN_SELENDCANCEL = 10;
inline constexpr int STN_CLICKED = 0;
inline constexpr int STN_DBLCLK = 1;

// WM_NOTIFY: lParam points to a NotifyHeader (or a record that begins with one).
struct NotifyHeader {
  Handle hwndFrom = 0;
  std::uintptr_t idFrom = 0;
  // Signed because the notification codes below are negative.
  int code = 0;
};
inline constexpr int TCN_SELCHANGE = -551;
inline constexpr int TCN_SELCHANGING = -552; // answer nonzero to refuse the change
inline constexpr int UDN_DELTAPOS = -722;    // answer nonzero to refuse the step
// hdr has to stay the first member: receivers look at lParam as a NotifyHeader and go on to the
// full record only after checking code.
struct UpDownNotify {
  NotifyHeader hdr;
  // As in Win32, pos is the value before the step and delta the change asked for: 5 and -1 lead to
  // 4.
  int pos = 0;
  int delta = 0;
};
inline constexpr int TTN_GETDISPINFO = -530;

// Owner-drawn controls: WM_MEASUREITEM and WM_DRAWITEM (wParam = control id).
inline constexpr int ODT_MENU = 1;
inline constexpr int ODT_LISTBOX = 2;
inline constexpr int ODT_COMBOBOX = 3;
inline constexpr int ODT_BUTTON = 4;
inline constexpr unsigned ODA_DRAWENTIRE = 0x0001;
// Actions are bits and may arrive together, so test each with & instead of comparing.
inline constexpr unsigned ODA_SELECT = 0x0002;
inline constexpr unsigned ODA_FOCUS = 0x0004;
inline constexpr unsigned ODS_SELECTED = 0x0001;
// Not the menu flags: greyed is 2 here but MF_GRAYED is 1, and 1 here means selected. Item flags
// must be translated before they go into itemState.
inline constexpr unsigned ODS_GRAYED = 0x0002;
inline constexpr unsigned ODS_DISABLED = 0x0004;
inline constexpr unsigned ODS_CHECKED = 0x0008;
inline constexpr unsigned ODS_FOCUS = 0x0010;
// Works in both directions: the sender names the item, the receiver writes itemWidth and
// itemHeight back. They start at 0, so an unanswered request leaves an item without size.
struct MeasureItemInfo {
  int ctlType = 0;
  int ctlId = 0;
  int itemId = 0;
  int itemWidth = 0;
  int itemHeight = 0;
  std::uintptr_t itemData = 0;
};
// Only a pointer to it is needed below, so this header doesn't have to include the drawing code.
class DeviceContext;
struct DrawItemInfo {
  int ctlType = 0;
  int ctlId = 0;
  // Starts at -1 because 0 is the first item.
  int itemId = -1;
  unsigned itemAction = ODA_DRAWENTIRE;
  unsigned itemState = 0;
  Handle hwndItem = 0;
  // A plain pointer that the record doesn't free; it is null until the sender sets it.
  DeviceContext *dc = nullptr;
  Rect rcItem;
  std::uintptr_t itemData = 0;
};

// WM_GETMINMAXINFO: lParam points to a MinMaxInfo (outer sizes in pixels).
struct MinMaxInfo {
  // The receiver changes the record in place, so fields it leaves alone keep what the sender put
  // there.
  Point reserved;
  Point maxSize;
  Point maxPosition;
  Point minTrackSize;
  Point maxTrackSize;
};

// Drag lists: the parent of a list box made a drag list receives DL_MESSAGE with lParam
// pointing to a DragListInfo. DL_BEGINDRAG answers nonzero to start the drag; DL_DRAGGING
// answers the cursor (DL_STOPCURSOR, DL_COPYCURSOR, DL_MOVECURSOR, or any other value to keep
// the cursor the program set).
inline constexpr std::uint32_t DL_MESSAGE = 0xBF10;
// These are values of DragListInfo::notification, not messages of their own; DL_MESSAGE is what
// arrives.
inline constexpr int DL_BEGINDRAG = WM_USER + 133;
inline constexpr int DL_DRAGGING = WM_USER + 134;
inline constexpr int DL_DROPPED = WM_USER + 135;
inline constexpr int DL_CANCELDRAG = WM_USER + 136;
inline constexpr int DL_STOPCURSOR = 1;
inline constexpr int DL_COPYCURSOR = 2;
inline constexpr int DL_MOVECURSOR = 3;
struct DragListInfo {
  // Tells which of the DL_ steps this is, and with it whether the receiver's answer is read as yes
  // or no or as a cursor.
  int notification = 0;
  Handle list = 0;
  // Has to be converted to the list's own coordinates before it can be matched with an item.
  Point cursor; // screen coordinates
};

// Menu item flags (as in the menu resources and the menu operations).
inline constexpr unsigned MF_BYCOMMAND = 0x0000;
// The four zero values only say that a bit is missing. Test the opposite bit, for instance !(flags
// & MF_CHECKED) for unchecked.
inline constexpr unsigned MF_STRING = 0x0000;
inline constexpr unsigned MF_ENABLED = 0x0000;
inline constexpr unsigned MF_UNCHECKED = 0x0000;
inline constexpr unsigned MF_GRAYED = 0x0001;
// Menu code here treats this like MF_GRAYED: either bit disables the Qt item and makes
// PopupMenuSession::CanChoose refuse it.
inline constexpr unsigned MF_DISABLED = 0x0002;
inline constexpr unsigned MF_CHECKED = 0x0008;
inline constexpr unsigned MF_POPUP = 0x0010;
// Menu::InsertItem drops this, the other break bit, MF_HILITE and MF_OWNERDRAW; items built by
// Menu::FromSpec keep them.
inline constexpr unsigned MF_MENUBARBREAK = 0x0020;
inline constexpr unsigned MF_MENUBREAK = 0x0040;
inline constexpr unsigned MF_HILITE = 0x0080;
inline constexpr unsigned MF_OWNERDRAW = 0x0100;
// Travels in the same word as the new state: greying the third item is EnableItem(2, 0x0401).
inline constexpr unsigned MF_BYPOSITION = 0x0400;
inline constexpr unsigned MF_SEPARATOR = 0x0800;
inline constexpr unsigned MF_DEFAULT = 0x1000;
// The highest bit that fits into the high word of WM_MENUSELECT: a checked item 100 under the
// mouse gives 0x80080064.
inline constexpr unsigned MF_MOUSESELECT = 0x8000;
inline constexpr unsigned MF_RIGHTJUSTIFY = 0x4000;
// TrackPopupMenu flags.
inline constexpr unsigned TPM_LEFTALIGN = 0x0000;
// Left and top are 0. One horizontal and one vertical flag can be joined: 0x0028 puts the menu's
// lower right corner at the point.
inline constexpr unsigned TPM_CENTERALIGN = 0x0004;
inline constexpr unsigned TPM_RIGHTALIGN = 0x0008;
inline constexpr unsigned TPM_TOPALIGN = 0x0000;
inline constexpr unsigned TPM_VCENTERALIGN = 0x0010;
inline constexpr unsigned TPM_BOTTOMALIGN = 0x0020;
inline constexpr unsigned TPM_LEFTBUTTON = 0x0000;
inline constexpr unsigned TPM_RIGHTBUTTON = 0x0002;
// Holds back WM_INITMENUPOPUP and the closing WM_MENUSELECT. Whether WM_COMMAND is posted depends
// on TPM_RETURNCMD alone.
inline constexpr unsigned TPM_NONOTIFY = 0x0080;
inline constexpr unsigned TPM_RETURNCMD = 0x0100;

// Accelerator flags.
inline constexpr unsigned FVIRTKEY = 0x01;
// These bits are joined: Ctrl+Shift with a virtual key is 0x01 | 0x04 | 0x08 = 0x0D. Without
// FVIRTKEY the key is a character code.
inline constexpr unsigned FNOINVERT = 0x02;
inline constexpr unsigned FSHIFT = 0x04;
inline constexpr unsigned FCONTROL = 0x08;
inline constexpr unsigned FALT = 0x10;

// Stock fonts (GetStockFont).
inline constexpr int ANSI_VAR_FONT = 12;
inline constexpr int DEFAULT_GUI_FONT = 17;

// WM_SETICON types.
inline constexpr int ICON_SMALL = 0;
// The matching sizes are SM_CXICON by SM_CYICON; the small icon has SM_CXSMICON by SM_CYSMICON.
inline constexpr int ICON_BIG = 1;

// System colours.
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWFRAME = 6;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_HIGHLIGHTTEXT = 14;
inline constexpr int COLOR_BTNFACE = 15;
// The 3D names repeat the button ones, so a table or switch over these indexes can take only one
// of each pair.
inline constexpr int COLOR_3DFACE = 15;
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_3DSHADOW = 16;
inline constexpr int COLOR_GRAYTEXT = 17;
inline constexpr int COLOR_BTNTEXT = 18;
inline constexpr int COLOR_BTNHIGHLIGHT = 20;
inline constexpr int COLOR_3DHIGHLIGHT = 20;

// System metrics.
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXVSCROLL = 2; // width of a vertical scroll bar
inline constexpr int SM_CYHSCROLL = 3; // height of a horizontal scroll bar
inline constexpr int SM_CXBORDER = 5;
inline constexpr int SM_CYBORDER = 6;
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
inline constexpr int SM_CXSMICON = 49;
inline constexpr int SM_CYSMICON = 50;

// Frame, MDI, mouse, capture, cursors and dropped files.
inline constexpr std::uint32_t WM_NCPAINT = 0x0085;
inline constexpr std::uint32_t WM_CAPTURECHANGED = 0x0215; // lParam: the window gaining it
// The rest of the MDI messages; WM_MDIDESTROY, WM_MDIACTIVATE and WM_MDIRESTORE stand further up
// with the window messages.
inline constexpr std::uint32_t WM_MDICREATE = 0x0220;
inline constexpr std::uint32_t WM_MDINEXT = 0x0224;
inline constexpr std::uint32_t WM_MDIMAXIMIZE = 0x0225;
inline constexpr std::uint32_t WM_MDITILE = 0x0226;        // wParam: MDITILE_...
inline constexpr std::uint32_t WM_MDICASCADE = 0x0227;
inline constexpr std::uint32_t WM_MDIICONARRANGE = 0x0228;
inline constexpr std::uint32_t WM_MDIGETACTIVE = 0x0229;   // answers the active child's handle
inline constexpr std::uint32_t WM_MDIREFRESHMENU = 0x0234;
inline constexpr unsigned MDITILE_VERTICAL = 0x0000;
// Vertical is the absence of this bit. MDITILE_SKIPDISABLED can be added to either direction.
inline constexpr unsigned MDITILE_HORIZONTAL = 0x0001;
inline constexpr unsigned MDITILE_SKIPDISABLED = 0x0002;
// WM_ACTIVATE states (low word of wParam).
inline constexpr int WA_INACTIVE = 0;
// Take LowWord before comparing. As in Win32 the high word tells whether the window is minimized,
// so an inactive minimized window has a nonzero wParam.
inline constexpr int WA_ACTIVE = 1;
inline constexpr int WA_CLICKACTIVE = 2;
// WM_ENTERIDLE sources.
inline constexpr int MSGF_DIALOGBOX = 0;
inline constexpr int MSGF_MENU = 2;
// WM_SETCURSOR hit-test code of the client area (low word of lParam).
inline constexpr int HTCLIENT = 1;
// Mouse buttons as virtual keys (for GetKeyState).
inline constexpr int VK_LBUTTON = 0x01;
inline constexpr int VK_RBUTTON = 0x02;
// Differs from MK_MBUTTON (0x10), while left and right have equal numbers in both sets, so a
// mix-up shows only with the middle button.
inline constexpr int VK_MBUTTON = 0x04;
// Standard cursors.
inline constexpr int IDC_ARROW = 32512;
// The numbers have gaps, after 32516 and after 32646, so a loop over the range would meet ids
// without a cursor.
inline constexpr int IDC_IBEAM = 32513;
inline constexpr int IDC_WAIT = 32514;
inline constexpr int IDC_CROSS = 32515;
inline constexpr int IDC_UPARROW = 32516;
inline constexpr int IDC_SIZENWSE = 32642;
inline constexpr int IDC_SIZENESW = 32643;
inline constexpr int IDC_SIZEWE = 32644;
inline constexpr int IDC_SIZENS = 32645;
inline constexpr int IDC_SIZEALL = 32646;
inline constexpr int IDC_NO = 32648;
inline constexpr int IDC_HAND = 32649;
inline constexpr int IDC_APPSTARTING = 32650;
inline constexpr int IDC_HELP = 32651;

// ---- Drawing: device contexts, painting, printing, metafiles ----

// Pen styles.
inline constexpr int PS_SOLID = 0;
// One style at a time: PS_DASHDOT (3) is a number of its own, not PS_DASH | PS_DOT.
inline constexpr int PS_DASH = 1;
inline constexpr int PS_DOT = 2;
inline constexpr int PS_DASHDOT = 3;
inline constexpr int PS_DASHDOTDOT = 4;
inline constexpr int PS_NULL = 5;
inline constexpr int PS_INSIDEFRAME = 6;
// Brush styles and hatches.
inline constexpr int BS_SOLID = 0;
// The BS_ prefix also names button styles. BS_HATCHED here and BS_CHECKBOX there are both 2, but
// these are int and those std::uint32_t.
inline constexpr int BS_NULL = 1;
inline constexpr int BS_HOLLOW = 1;
inline constexpr int BS_HATCHED = 2;
inline constexpr int BS_PATTERN = 3;
inline constexpr int HS_HORIZONTAL = 0;
// The HS_ numbers choose the lines of a BS_HATCHED brush; 0 is a real pattern, not the lack of
// one.
inline constexpr int HS_VERTICAL = 1;
inline constexpr int HS_FDIAGONAL = 2;
inline constexpr int HS_BDIAGONAL = 3;
inline constexpr int HS_CROSS = 4;
inline constexpr int HS_DIAGCROSS = 5;
// Background modes.
inline constexpr int TRANSPARENT = 1;
// Counting starts at 1, so a zeroed mode is neither transparent nor opaque.
inline constexpr int OPAQUE = 2;
// Mix modes of pens and brushes (SetROP2).
inline constexpr int R2_BLACK = 1;
// Each code is 1 plus a four-bit table of results, from pen and screen both 1 down to both 0.
// R2_COPYPEN is 1 + 1100 binary = 13, R2_XORPEN 1 + 0110 = 7. Drawing twice with the latter
// restores the picture.
inline constexpr int R2_NOT = 6;
inline constexpr int R2_XORPEN = 7;
inline constexpr int R2_NOTXORPEN = 10;
inline constexpr int R2_COPYPEN = 13;
inline constexpr int R2_WHITE = 16;
// Polygon fill modes.
inline constexpr int ALTERNATE = 1;
// The two differ where outlines overlap: two nested squares drawn in the same direction leave a
// hole with ALTERNATE and are filled throughout with WINDING.
inline constexpr int WINDING = 2;
// Mapping modes.
inline constexpr int MM_TEXT = 1;
// One inch is 254 units here, then 2540, 100, 1000 and 1440 in the modes that follow. In these
// five y grows upwards, against MM_TEXT, so heights change sign.
inline constexpr int MM_LOMETRIC = 2;
inline constexpr int MM_HIMETRIC = 3;
inline constexpr int MM_LOENGLISH = 4;
inline constexpr int MM_HIENGLISH = 5;
inline constexpr int MM_TWIPS = 6;
inline constexpr int MM_ISOTROPIC = 7;
inline constexpr int MM_ANISOTROPIC = 8;
// Text alignment.
inline constexpr unsigned TA_NOUPDATECP = 0;
inline constexpr unsigned TA_UPDATECP = 1;
inline constexpr unsigned TA_LEFT = 0;
inline constexpr unsigned TA_RIGHT = 2;
// Contains the bit of TA_RIGHT, as TA_BASELINE contains that of TA_BOTTOM. Mask with 6 or 24 and
// compare, or centred text is taken for right-aligned.
inline constexpr unsigned TA_CENTER = 6;
inline constexpr unsigned TA_TOP = 0;
inline constexpr unsigned TA_BOTTOM = 8;
inline constexpr unsigned TA_BASELINE = 24;
// Character sets of fonts.
inline constexpr int ANSI_CHARSET = 0;
// The default is 1, not 0, so a zeroed font description asks for ANSI_CHARSET.
inline constexpr int DEFAULT_CHARSET = 1;
inline constexpr int SYMBOL_CHARSET = 2;
inline constexpr int GREEK_CHARSET = 161;
// DrawText formats.
inline constexpr unsigned DT_LEFT = 0x0000;
inline constexpr unsigned DT_TOP = 0x0000;
inline constexpr unsigned DT_CENTER = 0x0001;
inline constexpr unsigned DT_RIGHT = 0x0002;
// As in Win32, vertical centring and DT_BOTTOM take effect for single lines, so join them with
// DT_SINGLELINE.
inline constexpr unsigned DT_VCENTER = 0x0004;
inline constexpr unsigned DT_BOTTOM = 0x0008;
inline constexpr unsigned DT_WORDBREAK = 0x0010;
inline constexpr unsigned DT_SINGLELINE = 0x0020;
inline constexpr unsigned DT_EXPANDTABS = 0x0040;
inline constexpr unsigned DT_NOCLIP = 0x0100;
// Measures instead of drawing: the rectangle is changed to fit the text and nothing appears.
inline constexpr unsigned DT_CALCRECT = 0x0400;
inline constexpr unsigned DT_NOPREFIX = 0x0800;
inline constexpr unsigned DT_END_ELLIPSIS = 0x8000;
// DrawEdge edges and borders.
inline constexpr unsigned BDR_RAISEDOUTER = 0x0001;
inline constexpr unsigned BDR_SUNKENOUTER = 0x0002;
inline constexpr unsigned BDR_RAISEDINNER = 0x0004;
inline constexpr unsigned BDR_SUNKENINNER = 0x0008;
// Each edge joins one outer line (bits 0 and 1) with one inner line (bits 2 and 3): raised is 1 |
// 4 = 5, etched is 2 | 4 = 6.
inline constexpr unsigned EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
inline constexpr unsigned EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
inline constexpr unsigned EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
inline constexpr unsigned EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;
inline constexpr unsigned BF_LEFT = 0x0001;
inline constexpr unsigned BF_TOP = 0x0002;
inline constexpr unsigned BF_RIGHT = 0x0004;
inline constexpr unsigned BF_BOTTOM = 0x0008;
// The four sides together: 1 | 2 | 4 | 8.
inline constexpr unsigned BF_RECT = 0x000F;
inline constexpr unsigned BF_MIDDLE = 0x0800;
inline constexpr unsigned BF_SOFT = 0x1000;
inline constexpr unsigned BF_ADJUST = 0x2000;
inline constexpr unsigned BF_FLAT = 0x4000;
inline constexpr unsigned BF_MONO = 0x8000;
// Raster operations of bitmaps and PatBlt.
inline constexpr std::uint32_t SRCCOPY = 0x00CC0020;
// Stretch modes of bitmap transfers: HALFTONE averages when a bitmap is drawn smaller.
inline constexpr int COLORONCOLOR = 3;
inline constexpr int HALFTONE = 4;
// The third byte is a table of results, with source 0xCC and destination 0xAA: 0xCC | 0xAA = 0xEE
// here, 0xCC & 0xAA = 0x88 for SRCAND, 0xCC ^ 0xAA = 0x66 for SRCINVERT.
inline constexpr std::uint32_t SRCPAINT = 0x00EE0086;
inline constexpr std::uint32_t SRCAND = 0x008800C6;
inline constexpr std::uint32_t SRCINVERT = 0x00660046;
// In the same tables the brush is 0xF0, so PATINVERT is 0xF0 ^ 0xAA = 0x5A.
inline constexpr std::uint32_t PATCOPY = 0x00F00021;
inline constexpr std::uint32_t PATINVERT = 0x005A0049;
inline constexpr std::uint32_t DSTINVERT = 0x00550009;
inline constexpr std::uint32_t BLACKNESS = 0x00000042;
inline constexpr std::uint32_t WHITENESS = 0x00FF0062;
// Device capabilities (GetDeviceCaps).
inline constexpr int TECHNOLOGY = 2;
// As in Win32 the sizes are millimetres and HORZRES and VERTRES are pixels: 2480 pixels over 210
// mm come to about 300 per inch.
inline constexpr int HORZSIZE = 4;
inline constexpr int VERTSIZE = 6;
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int BITSPIXEL = 12;
inline constexpr int PLANES = 14;
inline constexpr int NUMCOLORS = 24;
inline constexpr int RASTERCAPS = 38;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
// The whole sheet, while HORZRES covers the printable part. With an offset of 100, a margin of 600
// from the paper's edge is drawn at x = 500.
inline constexpr int PHYSICALWIDTH = 110;
inline constexpr int PHYSICALHEIGHT = 111;
inline constexpr int PHYSICALOFFSETX = 112;
inline constexpr int PHYSICALOFFSETY = 113;
// Device technologies.
inline constexpr int DT_PLOTTER = 0;
// DT_ also begins the DrawText formats: DT_RASPRINTER and DT_RIGHT are both 2, told apart only by
// int and unsigned.
inline constexpr int DT_RASDISPLAY = 1;
inline constexpr int DT_RASPRINTER = 2;
inline constexpr int DT_METAFILE = 5;
// More system colours.
inline constexpr int COLOR_SCROLLBAR = 0;
// These fill gaps in the list of system colours further up. COLOR_SCROLLBAR is 0, so 0 can't stand
// for no colour.
inline constexpr int COLOR_BACKGROUND = 1;
inline constexpr int COLOR_ACTIVECAPTION = 2;
inline constexpr int COLOR_INACTIVECAPTION = 3;
inline constexpr int COLOR_MENU = 4;
inline constexpr int COLOR_MENUTEXT = 7;
inline constexpr int COLOR_CAPTIONTEXT = 9;
inline constexpr int COLOR_APPWORKSPACE = 12;
inline constexpr int COLOR_3DDKSHADOW = 21;
inline constexpr int COLOR_3DLIGHT = 22;
inline constexpr int COLOR_INFOTEXT = 23;
inline constexpr int COLOR_INFOBK = 24;
// Printing: print dialog and page set-up flags, orientations, margin units.
inline constexpr std::uint32_t PD_ALLPAGES = 0x0000;
// PD_ALLPAGES is 0: a job covers the whole document when neither this bit nor PD_PAGENUMS is set.
inline constexpr std::uint32_t PD_SELECTION = 0x0001;
inline constexpr std::uint32_t PD_PAGENUMS = 0x0002;
inline constexpr std::uint32_t PD_PRINTSETUP = 0x0040;
inline constexpr std::uint32_t PD_RETURNDC = 0x0100;
inline constexpr std::uint32_t PD_RETURNDEFAULT = 0x0400;
inline constexpr std::uint32_t PSD_MARGINS = 0x0002;
// The unit bits decide how margins are read: 25 mm is about 984 with this one and 2500 in
// hundredths of a millimetre.
inline constexpr std::uint32_t PSD_INTHOUSANDTHSOFINCHES = 0x0004;
inline constexpr std::uint32_t PSD_INHUNDREDTHSOFMILLIMETERS = 0x0008;
inline constexpr int DMORIENT_PORTRAIT = 1;
inline constexpr int DMORIENT_LANDSCAPE = 2;

// Rich-edit control: messages, stream formats, character and paragraph formats, search flags.
inline constexpr std::uint32_t EM_CANUNDO = 0x00C6;
// Undo has numbers in the edit range, while EM_REDO and EM_CANREDO are up among the rich-edit
// messages.
inline constexpr std::uint32_t EM_UNDO = 0x00C7;
inline constexpr std::uint32_t EM_EMPTYUNDOBUFFER = 0x00CD;
inline constexpr std::uint32_t EM_EXLIMITTEXT = 0x0435;
inline constexpr std::uint32_t EM_FORMATRANGE = 0x0439; // lParam: FormatRange* (null: done)
inline constexpr std::uint32_t EM_GETCHARFORMAT = 0x043A; // wParam SCF_, lParam: CharFormat*
inline constexpr std::uint32_t EM_GETPARAFORMAT = 0x043D; // lParam: ParaFormat*
inline constexpr std::uint32_t EM_SETCHARFORMAT = 0x0444; // wParam SCF_, lParam: CharFormat*
inline constexpr std::uint32_t EM_SETPARAFORMAT = 0x0447; // lParam: ParaFormat*
// The text goes through a std::string in one piece, not through a callback as in Win32. The string
// must live until the call returns.
inline constexpr std::uint32_t EM_STREAMIN = 0x0449;  // wParam SF_, lParam: std::string*
inline constexpr std::uint32_t EM_STREAMOUT = 0x044A; // wParam SF_, lParam: std::string*
inline constexpr std::uint32_t EM_REDO = 0x0454;
inline constexpr std::uint32_t EM_CANREDO = 0x0455;
inline constexpr std::uint32_t EM_SETTEXTMODE = 0x0459;
inline constexpr std::uint32_t EM_GETTEXTMODE = 0x045A;
inline constexpr unsigned SF_TEXT = 0x0001;
inline constexpr unsigned SF_RTF = 0x0002;
// Joined with a format to limit the transfer to the selection: RTF of the selection is 0x8002.
inline constexpr unsigned SFF_SELECTION = 0x8000;
inline constexpr unsigned TM_PLAINTEXT = 1;
inline constexpr unsigned TM_RICHTEXT = 2;
inline constexpr unsigned SCF_DEFAULT = 0x0000;
// SCF_DEFAULT is 0, so it is what a call means when neither this bit nor SCF_ALL is given.
inline constexpr unsigned SCF_SELECTION = 0x0001;
inline constexpr unsigned SCF_ALL = 0x0004;
inline constexpr std::uint32_t CFM_BOLD = 0x00000001;
// The mask says which properties count and the CFE_ bits say how they are set: a mask of bold and
// italic with only CFE_BOLD turns bold on and italic off, leaving underline alone.
inline constexpr std::uint32_t CFM_ITALIC = 0x00000002;
inline constexpr std::uint32_t CFM_UNDERLINE = 0x00000004;
inline constexpr std::uint32_t CFM_STRIKEOUT = 0x00000008;
inline constexpr std::uint32_t CFM_BACKCOLOR = 0x04000000;
inline constexpr std::uint32_t CFM_FACE = 0x20000000;
inline constexpr std::uint32_t CFM_COLOR = 0x40000000;
inline constexpr std::uint32_t CFM_SIZE = 0x80000000;
inline constexpr std::uint32_t CFE_BOLD = 0x0001;
inline constexpr std::uint32_t CFE_ITALIC = 0x0002;
inline constexpr std::uint32_t CFE_UNDERLINE = 0x0004;
inline constexpr std::uint32_t CFE_STRIKEOUT = 0x0008;
// The automatic colours reuse the mask bits. With CFM_COLOR in the mask, CFE_AUTOCOLOR among the
// effects asks for the system's colour in place of a given one.
inline constexpr std::uint32_t CFE_AUTOBACKCOLOR = CFM_BACKCOLOR;
inline constexpr std::uint32_t CFE_AUTOCOLOR = CFM_COLOR;
inline constexpr std::uint32_t PFM_ALIGNMENT = 0x00000008;
inline constexpr std::uint32_t PFM_NUMBERING = 0x00000020;
inline constexpr std::uint32_t PFM_NUMBERINGTAB = 0x00008000;
// Starts at 1 and in an order of its own: centre is 3 here, 1 for DT_CENTER and 6 for TA_CENTER,
// so alignments need translating.
inline constexpr int PFA_LEFT = 1;
inline constexpr int PFA_RIGHT = 2;
inline constexpr int PFA_CENTER = 3;
inline constexpr int PFN_BULLET = 1;
// Without this bit a search runs upwards, so flags of 0 look backwards from the start position.
inline constexpr unsigned FR_DOWN = 0x0001;
inline constexpr unsigned FR_WHOLEWORD = 0x0002;
inline constexpr unsigned FR_MATCHCASE = 0x0004;

// MDI client scroll bars: which bar of a window's own scroll bars.
inline constexpr int SB_HORZ = 0;
// The values equal SB_LINEUP and SB_LINEDOWN and the type is the same, so a bar and a scroll code
// given in the wrong order compile without complaint.
inline constexpr int SB_VERT = 1;

} // namespace platform
