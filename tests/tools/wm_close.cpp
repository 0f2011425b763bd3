// veldrune_wm_close WINDOW
// Asks a top-level X window to close, as a window manager does when the close button of
// its title bar is pressed: a WM_DELETE_WINDOW message, sent only when the window lists
// that protocol in WM_PROTOCOLS (a window manager sends nothing else to a window that
// does not). WINDOW is the id xdotool prints, in decimal or 0x hex.
// Exit status: 0 sent; 1 the window does not take part in the protocol; 2 bad use or no
// display.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: veldrune_wm_close WINDOW\n");
    return 2;
  }
  char* end = nullptr;
  const unsigned long window = std::strtoul(argv[1], &end, 0);
  if (!end || *end != '\0' || window == 0) {
    std::fprintf(stderr, "veldrune_wm_close: '%s' is not a window id\n", argv[1]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "veldrune_wm_close: no X display\n");
    return 2;
  }
  const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  Atom* listed = nullptr;
  int count = 0;
  bool takesPart = false;
  if (XGetWMProtocols(display, window, &listed, &count)) {
    for (int i = 0; i < count; ++i) takesPart = takesPart || listed[i] == deleteWindow;
    XFree(listed);
  }
  if (!takesPart) {
    std::fprintf(stderr, "veldrune_wm_close: window 0x%lx does not list WM_DELETE_WINDOW\n", window);
    XCloseDisplay(display);
    return 1;
  }
  XEvent message{};
  message.xclient.type = ClientMessage;
  message.xclient.window = window;
  message.xclient.message_type = protocols;
  message.xclient.format = 32;
  message.xclient.data.l[0] = long(deleteWindow);
  message.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &message);
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}
