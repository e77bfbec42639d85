// Whole-window figures, each beside a reference measured in the same run (medians):
//  - Start to the player's exec, without a probe, against fork+exec of /bin/true;
//  - loading and saving a 100,000-row M3U in the shown list, against reading the file;
//  - loading and saving the same rows as ".mpl" (half of them with a subtitle), against the
//    M3U of the same run;
//  - a million lines into the shown output window, and a resize of it, with long lines
//    wrapped against the same window without wrapping.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextDocument>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <vector>

#include "FileIo.h"
#include "MainUnit.h"
#include "PlaylistFiles.h"
#include "ResultUnit.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point since) {
  return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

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

struct OutputFigures {
  double fill_ms = 0;    // a million lines, from the first batch until all are shown
  double stall_ms = 0;   // the longest turn of the event loop meanwhile
  double resize_ms = 0;  // a wider window, laid out and drawn again
};

// Lines arrive in batches as the reader hands them over, every few lines one wider than the
// window.
OutputFigures FillOutputWindow(bool wrap) {
  orv::TResultForm form;
  if (!wrap) form.Memo()->setLineWrapMode(QPlainTextEdit::NoWrap);
  form.show();
  QApplication::processEvents();
  OutputFigures figures;
  const auto start = Clock::now();
  for (int batch = 0; batch < 500; ++batch) {
    std::vector<std::string> lines;
    for (int i = 0; i < 2000; ++i) {
      lines.push_back(i % 50 == 0 ? "A:  12.3 V:  12.3 " + std::string(200, 'x')
                                  : "line " + std::to_string(batch * 2000 + i));
    }
    form.AddLines(std::move(lines));
    const auto turn = Clock::now();
    QApplication::processEvents();
    figures.stall_ms = std::max(figures.stall_ms, Ms(turn));
  }
  while (form.HasPendingLines()) {
    const auto turn = Clock::now();
    QApplication::processEvents();
    figures.stall_ms = std::max(figures.stall_ms, Ms(turn));
  }
  figures.fill_ms = Ms(start);
  const auto resize = Clock::now();
  form.resize(form.width() + 200, form.height());
  QApplication::processEvents();
  form.repaint();
  figures.resize_ms = Ms(resize);
  return figures;
}

}  // namespace

int main(int argc, char* argv[]) {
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

  // (b) A 100,000-row M3U, and (c) the same rows as ".mpl", half of them with a subtitle.
  const std::string list = root + "big.m3u";
  const std::string mpl = root + "big.mpl";
  {
    std::ofstream out(list, std::ios::binary);
    std::ofstream ini(mpl, std::ios::binary);
    ini << "[Settings]\r\nVersion=ORV 0.1\r\n\r\n[Media files]\r\n";
    for (int i = 0; i < 100000; ++i) {
      out << "/home/anna/Filmek/Sorozat " << i << "/resz.avi\r\n";
      ini << i << "=/home/anna/Filmek/Sorozat " << i << "/resz.avi\r\n";
    }
    ini << "\r\n[Subtitles]\r\n";
    for (int i = 0; i < 100000; i += 2) {
      ini << i << "=/home/anna/Filmek/Sorozat " << i << "/resz.srt\r\n";
    }
    ini << "\r\n";
  }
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

  // (d) A million lines into the shown output window.
  std::vector<double> fills, stalls, resizes, plain_fills, plain_stalls, plain_resizes;
  for (int round = 0; round < 3; ++round) {
    const OutputFigures wrapped = FillOutputWindow(true);
    const OutputFigures plain = FillOutputWindow(false);
    fills.push_back(wrapped.fill_ms);
    stalls.push_back(wrapped.stall_ms);
    resizes.push_back(wrapped.resize_ms);
    plain_fills.push_back(plain.fill_ms);
    plain_stalls.push_back(plain.stall_ms);
    plain_resizes.push_back(plain.resize_ms);
  }
  std::printf(
      "A million lines into the shown output window, wrapped: %.0f ms, longest turn %.0f ms, "
      "resize %.1f ms; not wrapped: %.0f ms, longest turn %.0f ms, resize %.1f ms\n",
      Median(fills), Median(stalls), Median(resizes), Median(plain_fills), Median(plain_stalls),
      Median(plain_resizes));
  // The exit saves the default playlist; this one need not be kept.
  window.ActionPlClear->trigger();
  window.FormDestroy();
  return 0;
}
