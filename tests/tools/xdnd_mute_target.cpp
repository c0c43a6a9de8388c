// A drop target for the check of xdnd_drop: a window that takes part in the drag-and-drop
// protocol of X and accepts files offered to it, but never tells that it finished a drop, as a
// program that hangs in its drop handler would. With "refuse" it refuses the files instead.
//
// Usage: xdnd_mute_target [refuse]   Prints its window id and a line break once it is mapped,
// then serves for at most 60 s or until it is killed. Exits 2 without a display.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <sys/select.h>

#include <chrono>
#include <cstdio>
#include <cstring>

int main(int argc, char **argv) {
  const bool refuse = argc > 1 && std::strcmp(argv[1], "refuse") == 0;
  Display *dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::fprintf(stderr, "xdnd_mute_target: no display\n");
    return 2;
  }
  const Atom aware = XInternAtom(dpy, "XdndAware", False);
  const Atom position = XInternAtom(dpy, "XdndPosition", False);
  const Atom status = XInternAtom(dpy, "XdndStatus", False);
  const Atom copy = XInternAtom(dpy, "XdndActionCopy", False);
  const ::Window w =
      XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 200, 200, 0, 0, 0xFFFFFF);
  const long version = 5;
  XChangeProperty(dpy, w, aware, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char *>(&version), 1);
  XSelectInput(dpy, w, StructureNotifyMask);
  XMapWindow(dpy, w);
  XEvent e;
  do
    XNextEvent(dpy, &e);
  while (e.type != MapNotify);
  std::printf("%lu\n", static_cast<unsigned long>(w));
  std::fflush(stdout);

  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < end) {
    if (!XPending(dpy)) {
      timeval tv{0, 100000};
      fd_set fds;
      FD_ZERO(&fds);
      FD_SET(ConnectionNumber(dpy), &fds);
      select(ConnectionNumber(dpy) + 1, &fds, nullptr, nullptr, &tv);
      continue;
    }
    XNextEvent(dpy, &e);
    if (e.type != ClientMessage || e.xclient.message_type != position)
      continue;
    // Every position is answered; the drop that follows is not.
    XEvent answer{};
    answer.xclient.type = ClientMessage;
    answer.xclient.display = dpy;
    answer.xclient.window = static_cast<::Window>(e.xclient.data.l[0]);
    answer.xclient.message_type = status;
    answer.xclient.format = 32;
    answer.xclient.data.l[0] = static_cast<long>(w);
    answer.xclient.data.l[1] = refuse ? 0 : 1;
    answer.xclient.data.l[4] = refuse ? None : static_cast<long>(copy);
    XSendEvent(dpy, answer.xclient.window, False, NoEventMask, &answer);
    XFlush(dpy);
  }
  XCloseDisplay(dpy);
  return 0;
}
