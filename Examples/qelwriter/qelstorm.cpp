// qelstorm: a seeded storm of X input through XTest, for the demo's
// robustness check.
//
//   qelstorm SEED COUNT LAYOUT
//
// Sends COUNT events on $DISPLAY: pointer moves, left clicks, drags, wheel
// turns and keys (arrows, Home, End, Return, BackSpace, Delete, Escape,
// space, a few letters and digits, Shift+Right, Ctrl+B), in the rows below
// the ribbon's tab strip, with now and then a click on tab 0 (the
// application menu). LAYOUT is the file qelwriter --layout wrote: the tab
// strip's bottom and the application menu's "Exit" row come from it (the
// storm never clicks Exit). The same SEED gives the same events.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <chrono>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

struct StormRect {
  int Left = 0, Top = 0, Right = -1, Bottom = -1;
  bool Holds(int X, int Y) const { return X >= Left && X <= Right && Y >= Top && Y <= Bottom; }
};

bool ReadRect(const std::string& APath, const std::string& AName, StormRect& ARect)
{
  std::ifstream in(APath);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string name;
    StormRect r;
    if (s >> name >> r.Left >> r.Top >> r.Right >> r.Bottom && name == AName) {
      ARect = r;
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc != 4) {
    std::fprintf(stderr, "usage: qelstorm SEED COUNT LAYOUT\n");
    return 2;
  }
  const unsigned long seed = std::strtoul(argv[1], nullptr, 10);
  const long count = std::strtol(argv[2], nullptr, 10);
  if (count < 0 || count > 1000000) return 2;
  StormRect tab0, exitRow;
  if (!ReadRect(argv[3], "tab:File", tab0)) {
    std::fprintf(stderr, "qelstorm: no tab:File in %s\n", argv[3]);
    return 2;
  }
  ReadRect(argv[3], "appmenu:Exit", exitRow);
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "qelstorm: no display\n");
    return 1;
  }
  int ev = 0, er = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(d, &ev, &er, &major, &minor)) {
    std::fprintf(stderr, "qelstorm: no XTest\n");
    return 1;
  }
  const KeySym keys[] = {XK_Left,   XK_Right,  XK_Up,    XK_Down, XK_Home, XK_End, XK_Return,
                         XK_BackSpace, XK_Delete, XK_Escape, XK_space, XK_a,  XK_b,  XK_c,
                         XK_x,      XK_y,      XK_z,     XK_1,    XK_4};
  const KeyCode shift = XKeysymToKeycode(d, XK_Shift_L), ctrl = XKeysymToKeycode(d, XK_Control_L);
  std::mt19937 rng{static_cast<uint32_t>(seed)};
  std::uniform_real_distribution<double> u(0, 1);
  const int top = tab0.Bottom + 2;
  auto px = [&] { return int(u(rng) * 1000); };
  auto py = [&] { return top + int(u(rng) * (700 - top)); };
  auto move = [&](int X, int Y) {
    // The storm leaves the Exit row alone.
    if (exitRow.Holds(X, Y)) X = exitRow.Right + 20;
    XTestFakeMotionEvent(d, -1, X, Y, CurrentTime);
  };
  auto key = [&](KeyCode K, KeyCode AMod) {
    if (!K) return;
    if (AMod) XTestFakeKeyEvent(d, AMod, True, CurrentTime);
    XTestFakeKeyEvent(d, K, True, CurrentTime);
    XTestFakeKeyEvent(d, K, False, CurrentTime);
    if (AMod) XTestFakeKeyEvent(d, AMod, False, CurrentTime);
  };
  for (long n = 0; n < count; ++n) {
    const double r = u(rng);
    if (r < 0.35) {
      move(px(), py());
    } else if (r < 0.60) {
      move(px(), py());
      XTestFakeButtonEvent(d, 1, True, CurrentTime);
      XTestFakeButtonEvent(d, 1, False, CurrentTime);
    } else if (r < 0.65) {
      move((tab0.Left + tab0.Right) / 2, (tab0.Top + tab0.Bottom) / 2);
      XTestFakeButtonEvent(d, 1, True, CurrentTime);
      XTestFakeButtonEvent(d, 1, False, CurrentTime);
    } else if (r < 0.72) {
      move(px(), py());
      XTestFakeButtonEvent(d, 1, True, CurrentTime);
      move(px(), py());
      XTestFakeButtonEvent(d, 1, False, CurrentTime);
    } else if (r < 0.75) {
      const unsigned button = u(rng) < 0.5 ? 4 : 5;
      XTestFakeButtonEvent(d, button, True, CurrentTime);
      XTestFakeButtonEvent(d, button, False, CurrentTime);
    } else if (r < 0.78) {
      key(XKeysymToKeycode(d, XK_Right), shift);
    } else if (r < 0.80) {
      key(XKeysymToKeycode(d, XK_b), ctrl);
    } else {
      key(XKeysymToKeycode(d, keys[size_t(u(rng) * (sizeof(keys) / sizeof(keys[0])))]), 0);
    }
    XSync(d, False);
    // A short breath now and then, so that the program reads input while
    // the storm goes on rather than all of it at the end.
    if (n % 20 == 19) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  XSync(d, False);
  XCloseDisplay(d);
  std::printf("qelstorm: %ld events, seed %lu\n", count, seed);
  return 0;
}
