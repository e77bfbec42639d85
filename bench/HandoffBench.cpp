// The second start that hands one file to a running copy, from exec to exit, beside starting
// /bin/true in the same run; and how long the message holds the running window (the time
// to its answer to a query sent right behind). Medians of alternating rounds. Then under pressure:
// one start handing over 50,000 names (beside /bin/true with the same names), and 200 starts at
// once against a copy showing a 20,000-row playlist with auto-start on; for both, the running
// copy's longest event-loop turn meanwhile, seen as the slowest answer to a query asked over and
// over. Usage: handoff_bench ORV [ROUNDS [PART]], PART one of one, many, crowd (default: all three)
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Median.h"
#include "core/Handoff.h"
#include "platform/HandoffChannel.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double Ms(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

using orv::bench::Median;

pid_t Spawn(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

// From exec to exit; negative when the program failed.
double TimeRun(const std::vector<std::string>& arguments) {
  const auto start = Clock::now();
  const pid_t pid = Spawn(arguments);
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  const double ms = Ms(Clock::now() - start);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

int Connect(const std::string& socket_path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  socket_path.copy(address.sun_path, socket_path.size());
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int Ask(int fd, uint32_t code) {
  unsigned char bytes[4];
  orv::EncodeHandoffMessage(code, bytes);
  if (::send(fd, bytes, 4, MSG_NOSIGNAL) != 4) return -1;
  pollfd wait{fd, POLLIN, 0};
  unsigned char answer = 0;
  if (::poll(&wait, 1, 5000) != 1 || ::recv(fd, &answer, 1, 0) != 1) return -1;
  return answer;
}

// From the command-line message to the window answering a query sent right behind it: the
// time the window is held by the message (it acts on the file in later turns).
double TimeTake(const std::string& folder, const std::string& file) {
  const int sender = Connect(folder + orv::kHandoffSocketName);
  const int behind = Connect(folder + orv::kHandoffSocketName);
  double ms = -1;
  if (sender >= 0 && behind >= 0 && Ask(sender, orv::WM_INSTANCE_QUERY) == 1) {
    std::ofstream(folder + orv::HandoffBlockName(::getpid()), std::ios::binary)
        << "orv " << file << '\0';
    const auto start = Clock::now();
    if (Ask(sender, orv::WM_INSTANCE_COMMANDLINE) == 1 &&
        Ask(behind, orv::WM_INSTANCE_QUERY) == 1) {
      ms = Ms(Clock::now() - start);
    }
    fs::remove(folder + orv::HandoffBlockName(::getpid()));
  }
  ::close(sender);
  ::close(behind);
  return ms;
}

// Asks `socket_path` the query over and over until `stop`; the slowest answer, in ms. Each
// answer waits for the turn of the event loop under way, so the slowest is the longest turn.
class TurnProbe {
 public:
  explicit TurnProbe(std::string socket_path)
      : thread_([this, path = std::move(socket_path)] {
          while (!stop_) {
            const auto start = Clock::now();
            const int fd = Connect(path);
            if (fd >= 0 && Ask(fd, orv::WM_INSTANCE_QUERY) >= 0) {
              longest_ = std::max(longest_.load(), Ms(Clock::now() - start));
            }
            if (fd >= 0) ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
          }
        }) {}
  double Stop() {
    stop_ = true;
    thread_.join();
    return longest_;
  }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<double> longest_{0};
  std::thread thread_;
};

bool WaitForAnswer(const std::string& socket_path) {
  for (int i = 0; i < 3000; ++i) {
    const int fd = Connect(socket_path);
    const bool ready = fd >= 0 && Ask(fd, orv::WM_INSTANCE_QUERY) == 1;
    if (fd >= 0) ::close(fd);
    if (ready) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The processor time `pid` has used so far, in ticks.
long long CpuTicks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  if (text.empty()) return -1;
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  long long sum = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i >= 14) sum += std::stoll(field);
  }
  return sum;
}

// The ticks `pid` uses in a second.
long long TicksInASecond(pid_t pid) {
  const long long before = CpuTicks(pid);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  return CpuTicks(pid) - before;
}

// `pid` uses hardly more of the processor in a second than `baseline` (what answering a
// turn probe costs it when it has nothing else to do): it is done.
void WaitUntilIdle(pid_t pid, long long baseline = 0) {
  for (int i = 0; i < 120 && TicksInASecond(pid) > baseline * 3 / 2 + 2; ++i) {
  }
}

// A second of turn probes against `pid` while it has nothing else to do: what answering them
// costs it (ticks), and its longest turn meanwhile, the reference for the turns under load.
struct Idle {
  long long ticks = 0;
  double longest_turn = 0;
};
Idle MeasureIdle(pid_t pid, const std::string& socket_path) {
  TurnProbe probe(socket_path);
  const long long ticks = TicksInASecond(pid);
  return {ticks, probe.Stop()};
}

// A program folder of its own for a running copy, with a player that only waits.
std::string ProgramFolderIn(const std::string& root, const std::string& orv) {
  const std::string folder = root + "/";
  fs::create_directories(folder);
  fs::copy_file(orv, folder + "orv");
  fs::create_symlink(fs::absolute(orv).parent_path() / "liborvane.so", folder + "liborvane.so");
  std::ofstream(folder + "mplayer") << "#!/bin/sh\nexec sleep 30\n";
  fs::permissions(folder + "mplayer", fs::perms::owner_all);
  return folder;
}

// One start handing over 50,000 relative names from a deep folder, exec to exit, beside
// /bin/true with the same names; and the running copy's longest turn while it takes them.
void FiftyThousandNames(const std::string& root, const std::string& orv, int rounds) {
  const std::string program = ProgramFolderIn(root + "/many", orv);
  std::string folder = root + "/many/names";
  for (int i = 0; i < 4; ++i) folder += "/a folder with a long name " + std::to_string(i);
  fs::create_directories(folder);
  std::vector<std::string> arguments{program + "orv"};
  for (int i = 0; i < 50000; ++i) arguments.push_back("film " + std::to_string(i) + ".avi");
  std::vector<std::string> truth = arguments;
  truth.front() = "/bin/true";
  const std::string socket_path = root + "/run/orvane/" + orv::kHandoffSocketName;
  const pid_t running = Spawn({program + "orv"});
  const bool ready = WaitForAnswer(socket_path);
  std::vector<double> handoff, reference, turn;
  const fs::path here = fs::current_path();
  fs::current_path(folder);
  std::vector<double> idle_turn;
  long long baseline = 0;
  for (int i = 0; ready && i < rounds; ++i) {
    const Idle idle = MeasureIdle(running, socket_path);
    baseline = std::max(baseline, idle.ticks);
    idle_turn.push_back(idle.longest_turn);
    TurnProbe probe(socket_path);
    handoff.push_back(TimeRun(arguments));
    WaitUntilIdle(running, baseline);
    turn.push_back(probe.Stop());
    reference.push_back(TimeRun(truth));
  }
  fs::current_path(here);
  ::kill(running, SIGTERM);
  ::waitpid(running, nullptr, 0);
  if (handoff.empty() || *std::min_element(handoff.begin(), handoff.end()) < 0) {
    std::printf("50,000 names: hand-off failed\n");
    return;
  }
  std::printf(
      "50,000 names handed over, exec to exit: orv %.1f ms, /bin/true with the same names "
      "%.1f ms (ratio %.1fx; goal: under 1000 ms)\n",
      Median(handoff), Median(reference), Median(handoff) / Median(reference));
  std::printf(
      "running copy's longest event-loop turn while it takes them: median %.1f ms, worst %.1f "
      "ms of %zu rounds (goal: under 100 ms); in a second with nothing to take %.1f ms "
      "(ratio %.1fx)\n",
      Median(turn), *std::max_element(turn.begin(), turn.end()), turn.size(), Median(idle_turn),
      Median(turn) / Median(idle_turn));
}

// 200 starts at once, each with one file, against a copy that shows a 20,000-row playlist
// and starts playing after each hand-off.
void TwoHundredAtOnce(const std::string& root, const std::string& orv, int rounds) {
  const std::string program = ProgramFolderIn(root + "/crowd", orv);
  {
    std::ofstream list(program + "playlist.mpl", std::ios::binary);
    list << "[Media files]\r\n";
    for (int i = 0; i < 20000; ++i) list << i << "=/m/row " << i << ".avi\r\n";
  }
  std::ofstream(program + "orv.ini", std::ios::binary)
      << "[Main]\r\nAutoStartCmdLine=1\r\nPlaylist=1\r\n";
  const std::string socket_path = root + "/run/orvane/" + orv::kHandoffSocketName;
  const pid_t running = Spawn({program + "orv"});
  const bool ready = WaitForAnswer(socket_path);
  std::vector<double> wall, turn;
  std::vector<int> handed;
  std::vector<double> idle_turn;
  long long baseline = 0;
  for (int round = 0; ready && round < rounds; ++round) {
    const Idle idle = MeasureIdle(running, socket_path);
    baseline = std::max(baseline, idle.ticks);
    idle_turn.push_back(idle.longest_turn);
    TurnProbe probe(socket_path);
    const auto start = Clock::now();
    std::vector<pid_t> starts;
    for (int i = 0; i < 200; ++i) {
      starts.push_back(Spawn({program + "orv", "/m/handed " + std::to_string(i) + ".avi"}));
    }
    int ok = 0;
    for (const pid_t pid : starts) {
      int status = 0;
      // A start that opened a window of its own would not end: it is ended after a while.
      for (int waited = 0; waited < 200 && ::waitpid(pid, &status, WNOHANG) == 0; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      if (::waitpid(pid, &status, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
      }
      ok += WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 1 : 0;
    }
    wall.push_back(Ms(Clock::now() - start));
    handed.push_back(ok);
    WaitUntilIdle(running, baseline);
    turn.push_back(probe.Stop());
  }
  ::kill(running, SIGTERM);
  ::waitpid(running, nullptr, 0);
  if (handed.empty()) {
    std::printf("200 at once: the running copy never answered\n");
    return;
  }
  std::printf(
      "200 starts at once against a 20,000-row playlist with auto-start: handed over %d, %d, "
      "... of 200 (fewest %d; goal: 200), all ended after %.0f ms (median)\n",
      handed[0], handed.size() > 1 ? handed[1] : handed[0],
      *std::min_element(handed.begin(), handed.end()), Median(wall));
  std::printf(
      "running copy's longest event-loop turn meanwhile: median %.1f ms, worst %.1f ms; in a "
      "second with nothing to take %.1f ms (ratio %.1fx)\n",
      Median(turn), *std::max_element(turn.begin(), turn.end()), Median(idle_turn),
      Median(turn) / Median(idle_turn));
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 2) return 2;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 31;
  const std::string part = argc > 3 ? argv[3] : "";
  const auto runs = [&part](const char* name) { return part.empty() || part == name; };
  const std::string root =
      fs::temp_directory_path() / ("orv-handoff-bench-" + std::to_string(::getpid()));
  fs::create_directories(root + "/program");
  fs::create_directories(root + "/run");
  fs::permissions(root + "/run", fs::perms::owner_all);
  fs::copy_file(argv[1], root + "/program/orv");
  fs::create_symlink(fs::absolute(argv[1]).parent_path() / "liborvane.so",
                     root + "/program/liborvane.so");
  const std::string program = root + "/program/orv";
  ::setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
  ::setenv("USERPROFILE", (root + "/profile").c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const std::string folder = root + "/run/orvane/";

  if (!runs("one")) {
    if (runs("many")) FiftyThousandNames(root, argv[1], rounds);
    if (runs("crowd")) TwoHundredAtOnce(root, argv[1], rounds);
    fs::remove_all(root);
    return 0;
  }
  const pid_t running = Spawn({program});
  bool ready = false;
  for (int i = 0; i < 1000 && !ready; ++i) {
    const int fd = Connect(folder + orv::kHandoffSocketName);
    ready = fd >= 0 && Ask(fd, orv::WM_INSTANCE_QUERY) == 1;
    if (fd >= 0) ::close(fd);
    if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::vector<double> handoff, truth, take;
  for (int i = 0; ready && i < rounds; ++i) {
    const std::string file = "/m/film " + std::to_string(i) + ".avi";
    handoff.push_back(TimeRun({program, file}));
    truth.push_back(TimeRun({"/bin/true", file}));
    take.push_back(TimeTake(folder, file));
  }
  ::kill(running, SIGTERM);
  ::waitpid(running, nullptr, 0);
  const auto failed = [](const std::vector<double>& v) {
    return v.empty() || std::any_of(v.begin(), v.end(), [](double x) { return x < 0; });
  };
  if (!ready || failed(handoff) || failed(truth) || failed(take)) {
    fs::remove_all(root);
    std::printf("hand-off failed\n");
    return 1;
  }
  const double h = Median(handoff);
  const double t = Median(truth);
  std::printf(
      "second start handing over one file, exec to exit: orv %.2f ms, /bin/true %.2f ms "
      "(ratio %.1fx; goal: orv at most 15 ms)\n",
      h, t, h / t);
  std::printf("running window answers a query right behind the message: %.2f ms\n", Median(take));
  if (part.empty()) {
    FiftyThousandNames(root, argv[1], std::max(1, rounds / 6));
    TwoHundredAtOnce(root, argv[1], std::max(1, rounds / 10));
  }
  fs::remove_all(root);
  return 0;
}
