// Starts a program on the current X display and reports, as "map_ms rss_kb cpu_s", the time
// from the start to the mapping of its first window, its resident memory 3 s after the start,
// and the processor time (user and system) it used from the start until it ended, its
// waited-for children included. The program is ended with SIGTERM 3 s after the start, or
// with --kill with SIGKILL: the processor time is then that of the first 3 s alone, without
// what an orderly end costs.
// Usage: map_timer [--kill] PROGRAM [ARGS...]
#include <X11/Xlib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

extern char** environ;

int main(int argc, char* argv[]) {
  const bool kill_at_end = argc > 1 && std::string(argv[1]) == "--kill";
  if (kill_at_end) {
    --argc;
    ++argv;
  }
  if (argc < 2) return 2;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "no X display\n");
    return 2;
  }
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);

  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[1], nullptr, nullptr, argv + 1, environ) != 0) return 2;
  double map_ms = -1;
  while (map_ms < 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapNotify && !event.xmap.override_redirect) {
      map_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                   .count();
    }
  }
  std::this_thread::sleep_until(start + std::chrono::seconds(3));
  long rss_kb = -1;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) rss_kb = std::stol(line.substr(6));
  }
  kill(pid, kill_at_end ? SIGKILL : SIGTERM);
  int wait_status = 0;
  struct rusage usage {};
  wait4(pid, &wait_status, 0, &usage);
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  std::printf("%.1f %ld %.4f\n", map_ms, rss_kb, seconds(usage.ru_utime) + seconds(usage.ru_stime));
  XCloseDisplay(display);
  return 0;
}
