// Drops files on an X window as a file manager does, through the drag-and-drop protocol of X
// (XdndEnter, XdndPosition, XdndDrop, the data as "text/uri-list" from the XdndSelection), so
// that the receiving toolkit takes its own road from the protocol to the program's drop handler.
// For the X checks, which have no file manager to drag from.
//
// Usage: xdnd_drop [--finish-wait SECONDS] WINDOW ROOT_X ROOT_Y FILE...
//        (WINDOW as xdotool prints it; the target has SECONDS, 120 unless given, to finish)
// Exits 0 once the drop was accepted and the target said it finished it with success, 1 when
// the target refused the files, did not answer, failed the drop or never said it finished, 2 on
// wrong use or without a display.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <sys/select.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

Display *dpy = nullptr;
::Window source = 0, target = 0;
Atom aEnter, aPosition, aStatus, aDrop, aFinished, aLeave, aSelection, aCopy, aUriList, aTargets;
std::string uris;

void Send(Atom type, long l1, long l2, long l3, long l4) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.display = dpy;
  e.xclient.window = target;
  e.xclient.message_type = type;
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(source);
  e.xclient.data.l[1] = l1;
  e.xclient.data.l[2] = l2;
  e.xclient.data.l[3] = l3;
  e.xclient.data.l[4] = l4;
  XSendEvent(dpy, target, False, NoEventMask, &e);
  XFlush(dpy);
}

// The data of the selection for whoever asks: the list of URIs, or which targets there are.
void Answer(const XSelectionRequestEvent &r) {
  XEvent n{};
  n.xselection.type = SelectionNotify;
  n.xselection.display = r.display;
  n.xselection.requestor = r.requestor;
  n.xselection.selection = r.selection;
  n.xselection.target = r.target;
  n.xselection.time = r.time;
  n.xselection.property = None;
  const Atom property = r.property != None ? r.property : r.target;
  if (r.target == aUriList) {
    XChangeProperty(dpy, r.requestor, property, aUriList, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(uris.data()),
                    static_cast<int>(uris.size()));
    n.xselection.property = property;
  } else if (r.target == aTargets) {
    const Atom list[2] = {aTargets, aUriList};
    XChangeProperty(dpy, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(list), 2);
    n.xselection.property = property;
  }
  XSendEvent(dpy, r.requestor, False, NoEventMask, &n);
  XFlush(dpy);
}

// The next event, or false when none came within the seconds.
bool NextEvent(XEvent &e, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!XPending(dpy)) {
    const auto left = end - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero())
      return false;
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(left).count();
    timeval tv{static_cast<time_t>(us / 1000000), static_cast<suseconds_t>(us % 1000000)};
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(ConnectionNumber(dpy), &fds);
    select(ConnectionNumber(dpy) + 1, &fds, nullptr, nullptr, &tv);
  }
  XNextEvent(dpy, &e);
  return true;
}

std::string FileUri(const char *path) {
  static const char hex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (const unsigned char c : std::string(path)) {
    if (std::isalnum(c) || std::strchr("/-._~", c)) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    }
  }
  return uri;
}

} // namespace

int main(int argc, char **argv) {
  double finishWait = 120.0;
  if (argc > 2 && std::strcmp(argv[1], "--finish-wait") == 0) {
    finishWait = std::strtod(argv[2], nullptr);
    argc -= 2;
    argv += 2;
  }
  if (argc < 5 || !(finishWait > 0)) {
    std::fprintf(stderr, "usage: xdnd_drop [--finish-wait SECONDS] WINDOW ROOT_X ROOT_Y FILE...\n");
    return 2;
  }
  dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::fprintf(stderr, "xdnd_drop: no display\n");
    return 2;
  }
  target = static_cast<::Window>(std::strtoul(argv[1], nullptr, 0));
  const long x = std::strtol(argv[2], nullptr, 10), y = std::strtol(argv[3], nullptr, 10);
  for (int i = 4; i < argc; ++i)
    uris += FileUri(argv[i]) + "\r\n";

  aEnter = XInternAtom(dpy, "XdndEnter", False);
  aPosition = XInternAtom(dpy, "XdndPosition", False);
  aStatus = XInternAtom(dpy, "XdndStatus", False);
  aDrop = XInternAtom(dpy, "XdndDrop", False);
  aFinished = XInternAtom(dpy, "XdndFinished", False);
  aLeave = XInternAtom(dpy, "XdndLeave", False);
  aSelection = XInternAtom(dpy, "XdndSelection", False);
  aCopy = XInternAtom(dpy, "XdndActionCopy", False);
  aUriList = XInternAtom(dpy, "text/uri-list", False);
  aTargets = XInternAtom(dpy, "TARGETS", False);

  source = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(dpy, aSelection, source, CurrentTime);
  const long version = 5;
  Send(aEnter, version << 24, static_cast<long>(aUriList), None, None);
  Send(aPosition, 0, (x << 16) | (y & 0xFFFF), CurrentTime, static_cast<long>(aCopy));

  bool dropped = false;
  XEvent e;
  // A target takes a moment to ask for the data and answer; a modal loop that the drop starts
  // (a dialog asking what to do with the files) holds back its finish until it ends.
  while (NextEvent(e, dropped ? finishWait : 30.0)) {
    if (e.type == SelectionRequest) {
      Answer(e.xselectionrequest);
    } else if (e.type == ClientMessage && e.xclient.message_type == aStatus && !dropped) {
      if (!(e.xclient.data.l[1] & 1)) {
        Send(aLeave, 0, 0, 0, 0);
        std::fprintf(stderr, "xdnd_drop: the window refused the files\n");
        return 1;
      }
      Send(aDrop, 0, CurrentTime, 0, 0);
      dropped = true;
    } else if (e.type == ClientMessage && e.xclient.message_type == aFinished && dropped) {
      // Bit 0 of the second field: the target took the data.
      if (e.xclient.data.l[1] & 1)
        return 0;
      std::fprintf(stderr, "xdnd_drop: the window finished the drop without taking the files\n");
      return 1;
    }
  }
  if (!dropped)
    std::fprintf(stderr, "xdnd_drop: no answer from the window\n");
  else
    std::fprintf(stderr, "xdnd_drop: the window did not finish the drop within %g s\n", finishWait);
  return 1;
}
