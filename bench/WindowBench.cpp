// Whole-window figures, each beside a reference measured in the same run (medians):
//  - Start to the player's exec, without a probe, against fork+exec of /bin/true;
//  - loading and saving a 100,000-row M3U in the shown list, against reading the file;
//  - loading and saving the same rows as ".mpl" (half of them with a subtitle), against the
//    M3U of the same run;
//  - a million lines from the player into the output window, shown and hidden, against the
//    reader alone: the time until all are shown, the longest turn of the event loop, and the
//    resident memory they leave; and a resize of the filled window.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "BigPlaylist.h"
#include "Median.h"
#include "app/MainUnit.h"
#include "playback/ExecUnit.h"
#include "playback/ui/ResultUnit.h"
#include "playlist/PlaylistFiles.h"
#include "util/FileIo.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point since) {
  return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

using orv::bench::Median;

// fork, then exec in the child; the parent learns of the exec when the close-on-exec pipe
// closes.
double ForkExecTrue() {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return 0;
  const auto start = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execl("/bin/true", "true", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  char byte;
  while (::read(pipe_fds[0], &byte, 1) > 0) {
  }
  const double ms = Ms(start);
  ::close(pipe_fds[0]);
  ::waitpid(pid, nullptr, 0);
  return ms;
}

// Resident memory of this process.
double RssMb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024;
  }
  return 0;
}

// The player process with its reader; the lines go where `lines` sends them, on the reader's
// thread, and the end is seen on the window's thread.
class BenchSink : public orv::PlayerOutputSink {
 public:
  explicit BenchSink(std::function<void(std::vector<std::string>)> lines)
      : lines_(std::move(lines)) {}
  void OnPlayerLines(std::vector<std::string> lines) override { lines_(std::move(lines)); }
  void OnPlayerExited(int) override { ended_ = true; }
  bool Ended() const { return ended_; }

 private:
  std::function<void(std::vector<std::string>)> lines_;
  std::atomic<bool> ended_{false};
};

orv::SubprocessSpec MillionLines(const std::string& fake_player) {
  return {fake_player, {"lines:1000000"}, "/"};
}

// The reader alone: a million lines counted as they arrive.
double ReaderAloneMs(const std::string& fake_player) {
  std::atomic<size_t> count{0};
  BenchSink sink([&](std::vector<std::string> lines) { count += lines.size(); });
  const auto start = Clock::now();
  auto started = orv::PlayerProcess::Start(MillionLines(fake_player), sink);
  while (!sink.Ended()) std::this_thread::sleep_for(std::chrono::microseconds(200));
  const double ms = Ms(start);
  started.player.reset();
  if (count != 1000000) std::fprintf(stderr, "lost lines\n");
  return ms;
}

struct OutputFigures {
  double fill_ms = 0;    // from the player's start until every line is shown
  double stall_ms = 0;   // the longest turn of the event loop meanwhile
  double grown_mb = 0;   // resident memory afterwards, above what it was before
  double resize_ms = 0;  // a wider window, laid out and drawn again
};

// A million lines from the player through its reader into the output window, handed over as
// the main window hands them: in batches, queued to the window's thread.
OutputFigures FillOutputWindow(const std::string& fake_player, bool shown) {
  orv::TResultForm form;
  if (shown) form.show();
  QApplication::processEvents();
  OutputFigures figures;
  const double before = RssMb();
  BenchSink sink([&form](std::vector<std::string> lines) {
    QMetaObject::invokeMethod(
        &form, [&form, batch = std::move(lines)]() mutable { form.AddLines(std::move(batch)); },
        Qt::QueuedConnection);
  });
  QElapsedTimer clock;
  qint64 last_tick = 0;
  QTimer ticks;
  QObject::connect(&ticks, &QTimer::timeout, [&] {
    figures.stall_ms = std::max(figures.stall_ms, static_cast<double>(clock.elapsed() - last_tick));
    last_tick = clock.elapsed();
  });
  const auto start = Clock::now();
  clock.start();
  ticks.start(1);
  form.AddLine(QStringLiteral("commandline: \"a.avi\""));
  auto started = orv::PlayerProcess::Start(MillionLines(fake_player), sink);
  while (!sink.Ended() || form.HasPendingLines()) {
    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  figures.fill_ms = Ms(start);
  ticks.stop();
  started.player.reset();
  form.AddLine(QStringLiteral("...exited, code: 0"));
  QApplication::processEvents();
  figures.grown_mb = RssMb() - before;
  const auto resize = Clock::now();
  form.resize(form.width() + 200, form.height());
  QApplication::processEvents();
  form.repaint();
  figures.resize_ms = Ms(resize);
  return figures;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: window_bench FAKE_PLAYER\n");
    return 2;
  }
  const std::string fake_player = argv[1];
  // Further arguments choose parts: start, playlist, output (all when none is named).
  const auto wanted = [&](const char* part) {
    if (argc < 3) return true;
    for (int i = 2; i < argc; ++i) {
      if (std::strcmp(argv[i], part) == 0) return true;
    }
    return false;
  };
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir folder;
  const std::string root = folder.path().toStdString() + "/";
  ::mkdir((root + "program").c_str(), 0700);
  std::ofstream(root + "movie.avi") << "x";

  orv::MainWindowEnvironment environment{
      {root + "program/", root + "profile/"}, false, nullptr, "/bin/true", {}};
  orv::TORVMainForm window(environment);
  window.show_message = [](const QString&, const QString& text) {
    std::fprintf(stderr, "message: %s\n", text.toStdString().c_str());
  };
  window.FormCreate();
  window.show();
  window.SetMediaFile(QString::fromStdString(root + "movie.avi"));
  if (window.PlaylistVisible()) window.TogglePlaylistPanel();

  if (wanted("start")) {
    // (a) Start to exec: the command line is made beside the window, then posix_spawn returns
    // once the player has been exec'd and the window shows the command line.
    std::vector<double> starts, references;
    QPlainTextEdit* output = window.ResultForm()->Memo();
    for (int round = 0; round < 41; ++round) {
      window.ResultForm()->ClearOutput();
      const auto start = Clock::now();
      window.ActionStart->trigger();
      while (output->document()->isEmpty()) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
      }
      const double ms = Ms(start);
      while (window.Playing()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
      if (round > 0) starts.push_back(ms);  // the first start also asks the player its options
      references.push_back(ForkExecTrue());
    }
    const double start_ms = Median(starts), fork_ms = Median(references);
    std::printf("Start to exec: %.2f ms; fork+exec of /bin/true: %.2f ms; %.2f ms over it\n",
                start_ms, fork_ms, start_ms - fork_ms);
  }

  if (wanted("playlist")) {
    // (b) A 100,000-row M3U, and (c) the same rows as ".mpl", half of them with a subtitle.
    const std::string list = root + "big.m3u";
    const std::string mpl = root + "big.mpl";
    WriteBigPlaylists(list, mpl);
    window.TogglePlaylistPanel();
    struct Figures {
      std::vector<double> loads, saves;
    };
    const auto measure = [&](const std::string& file, const std::string& saved, Figures& figures) {
      window.ActionPlClear->trigger();
      QApplication::processEvents();
      auto start = Clock::now();
      orv::LoadPlaylist(window.playlist(), file);
      QApplication::processEvents();  // the view lays out the new rows
      figures.loads.push_back(Ms(start));
      start = Clock::now();
      orv::SavePlaylist(window.playlist(), saved, false);
      figures.saves.push_back(Ms(start));
    };
    Figures m3u_figures, mpl_figures;
    std::vector<double> reads;
    for (int round = 0; round < 7; ++round) {
      measure(list, root + "saved.m3u", m3u_figures);
      measure(mpl, root + "saved.mpl", mpl_figures);
      const auto start = Clock::now();
      const auto bytes = orv::ReadWholeFile(list);
      reads.push_back(Ms(start));
    }
    const double m3u_load = Median(m3u_figures.loads), m3u_save = Median(m3u_figures.saves);
    const double mpl_load = Median(mpl_figures.loads), mpl_save = Median(mpl_figures.saves);
    std::printf(
        "100,000-row M3U: load into the shown list %.1f ms, save %.1f ms; "
        "reading the file into memory %.1f ms (load %.1fx, save %.1fx)\n",
        m3u_load, m3u_save, Median(reads), m3u_load / Median(reads), m3u_save / Median(reads));
    std::printf(
        "100,000-row .mpl, half with subtitles: load into the shown list %.1f ms, save %.1f ms; "
        "against the M3U: load %.2fx, save %.2fx\n",
        mpl_load, mpl_save, mpl_load / m3u_load, mpl_save / m3u_save);
  }

  if (wanted("output")) {
    // (d) A million lines from the player into the output window, shown and hidden, against
    // the reader alone.
    std::vector<double> fills, stalls, grown, resizes, hidden_fills, hidden_grown, alone;
    const double rss_before = RssMb();
    for (int round = 0; round < 5; ++round) {
      const OutputFigures on_screen = FillOutputWindow(fake_player, true);
      const OutputFigures hidden = FillOutputWindow(fake_player, false);
      alone.push_back(ReaderAloneMs(fake_player));
      fills.push_back(on_screen.fill_ms);
      stalls.push_back(on_screen.stall_ms);
      grown.push_back(on_screen.grown_mb);
      resizes.push_back(on_screen.resize_ms);
      hidden_fills.push_back(hidden.fill_ms);
      hidden_grown.push_back(hidden.grown_mb);
    }
    const double alone_ms = Median(alone);
    std::printf(
        "A million lines into the shown output window: %.0f ms (%.2fx the reader alone, %.0f ms), "
        "longest turn %.0f ms, resident memory %+.1f MB, resize %.1f ms; hidden: %.0f ms "
        "(%.2fx), %+.1f MB; after every round %+.1f MB over the program before them\n",
        Median(fills), Median(fills) / alone_ms, alone_ms, Median(stalls), Median(grown),
        Median(resizes), Median(hidden_fills), Median(hidden_fills) / alone_ms,
        Median(hidden_grown), RssMb() - rss_before);
  }

  // The exit saves the default playlist; this one need not be kept.
  window.ActionPlClear->trigger();
  window.FormDestroy();
  return 0;
}
