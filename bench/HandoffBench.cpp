// The second start that hands one file to a running copy, from exec to exit, beside starting
// /bin/true in the same run; and the time the running window takes to take the file once the
// message is out. Medians of alternating rounds. Usage: handoff_bench ORV [ROUNDS]
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Handoff.h"
#include "HandoffChannel.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double Ms(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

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

// From the command-line message to the window having taken the file: the answer to a query
// sent right behind it comes only once the window has acted on the file.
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

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 2) return 2;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 31;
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
  fs::remove_all(root);
  const auto failed = [](const std::vector<double>& v) {
    return v.empty() || std::any_of(v.begin(), v.end(), [](double x) { return x < 0; });
  };
  if (!ready || failed(handoff) || failed(truth) || failed(take)) {
    std::printf("hand-off failed\n");
    return 1;
  }
  const double h = Median(handoff);
  const double t = Median(truth);
  std::printf(
      "second start handing over one file, exec to exit: orv %.2f ms, /bin/true %.2f ms "
      "(ratio %.1fx; goal: orv at most 15 ms)\n",
      h, t, h / t);
  std::printf("running window takes the file after the message: %.2f ms\n", Median(take));
  return 0;
}
