// The running player: its process, and the reader thread that turns its output into lines
// and reports its end.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/Subprocess.h"
#include "playback/TerminalLine.h"

namespace orv {

// The player's output as lines: a line feed ends a line, and each line is cleaned as a
// terminal would show it (TerminalLine). Text after the last line feed never becomes a line.
//
// The player's answers to our own questions ("ANS_NAME=value", and "Failed to get value of
// property 'NAME'." before the error answer for a property the medium lacks; each on a line
// of its own or written after the carriage return that ends a status line) are taken apart from the
// lines: they go to `answers`, whole and raw, and leave the line they interrupted as it
// would have been without them. The player ends a status line with a line feed before it
// answers, so a line that ends in a carriage return and a line feed waits for the next text.
class OutputLineSplitter {
 public:
  // An answer longer than this is no answer of ours: it stays in the output.
  static constexpr size_t kMaxAnswer = 512;

  void Feed(std::string_view bytes, std::vector<std::string>& lines,
            std::vector<std::string>& answers);
  // The output has ended: a line still held back comes.
  void Finish(std::vector<std::string>& lines);

 private:
  // Text since the last carriage return or line feed.
  void TakeRun(std::string_view run, std::vector<std::string>& lines);
  // Ends the text since the last carriage return or line feed; true when it was an answer.
  bool EndRun(std::vector<std::string>& lines, std::vector<std::string>& answers);
  // A held line is a line after all.
  void ReleaseHeld(std::vector<std::string>& lines);

  TerminalLine line_;
  std::string run_;            // the start of a run that may still be an answer
  bool run_shown_ = false;     // the run is no answer: its text went to the line
  bool skip_feed_ = false;     // an answer ended with a carriage return; a line feed may follow
  bool after_return_ = false;  // the line's last byte was a carriage return
  // A status line ended by a line feed, held back until the next text shows whether the
  // player ended it only to answer.
  bool held_ = false;
};

// Receives a player's output and its end. Both are called on the reader thread, lines in
// order and the end exactly once, after the last line. The end's code is the player's own,
// kStoppedExitCode after a stop, or a failure code PlayerRunWatch gives.
class PlayerOutputSink {
 public:
  virtual ~PlayerOutputSink() = default;
  virtual void OnPlayerLines(std::vector<std::string> lines) = 0;
  // The player's answers (see OutputLineSplitter), in order with the lines; `awaited` when a
  // paced reader read them at once after Hurry, as the user waits for them.
  virtual void OnPlayerAnswers(std::vector<std::string> /*answers*/, bool /*awaited*/) {}
  // A paced reader's beat (PlayerProcess::Start), right after it handed over what came since
  // the last one; the sink may write to the player here. Never after the end.
  virtual void OnReaderPace() {}
  virtual void OnPlayerExited(int exit_code) = 0;
};

inline constexpr int kStoppedExitCode = 255;
// The code of a run in which the player opened no medium to the point of playing it, though
// it ended with 0 (it does so for a file, stream or disc it could not open).
inline constexpr int kNothingPlayedExitCode = 1;

// What the player's own lines tell about its run. It names each medium it opens ("Playing
// NAME.") and says when playback begins ("Starting playback..."); when it catches a fatal
// signal it reports it ("MPlayer interrupted by signal N in module: NAME"), and may then hang
// in its handler instead of ending.
class PlayerRunWatch {
 public:
  void See(std::string_view line);
  // The signal of the last crash report, if any.
  std::optional<int> ReportedSignal() const { return signal_; }
  // The code the run is reported with when the player ended by itself with `exit_code`: a
  // run that opened a medium and never started playback is a failure even with 0. A player
  // that prints neither line (it was told to be quiet) is taken at its word.
  int ExitCode(int exit_code) const;
  // The code of a run whose player was ended because it hung after its crash report: that of
  // a process killed by the reported signal, 128 + N.
  int CrashExitCode() const;

 private:
  bool opened_ = false;
  bool started_ = false;
  std::optional<int> signal_;
};

class PlayerProcess {
 public:
  struct StartResult {
    std::unique_ptr<PlayerProcess> player;
    int error = 0;  // the system's error code when the player could not be started
    StartStage stage = StartStage::kProcess;  // the step that failed
  };
  // Starts the player and its reader at once. The sink must outlive the player object.
  //
  // A reader without `pace` hands over output as it comes. A paced reader lets it wait in the
  // pipe and takes it all once each `pace`, then beats (OnReaderPace): a player that
  // writes a status line for each frame wakes it five times a second, not twenty-five.
  // It still reads at once after Hurry, in a burst that could fill the pipe, and once the
  // player ends or is stopped.
  static StartResult Start(const SubprocessSpec& command, PlayerOutputSink& sink,
                           std::chrono::milliseconds pace = {});

  // How long a stopped player may take to end before it is killed; also how long a player
  // that reported a crash may stay silent without ending before it is killed.
  static constexpr std::chrono::milliseconds kStopGrace{1500};
  // How long output is still read once the player itself has ended: whatever it started
  // may hold the pipe open for good.
  static constexpr std::chrono::milliseconds kReadAfterEnd{200};

  // Stops a running player, waits for it at most the rest of the stop's grace, then kills
  // whatever is left of its process group and waits for the reader.
  ~PlayerProcess();
  PlayerProcess(const PlayerProcess&) = delete;
  PlayerProcess& operator=(const PlayerProcess&) = delete;

  // Asks the player and what it started to end, and forces them after the grace. Its end is
  // then reported with exit code 255, whatever the player returns.
  void Stop();

  ProcessId id() const { return child_->id(); }

  // How long a paced reader reads at once after Hurry.
  static constexpr std::chrono::milliseconds kHurryFor{500};
  // A paced reader reads output at once for a while: an answer that the user waits for (to a
  // command just written) is handed over as soon as it comes. Any thread may call it.
  void Hurry();

  // Hands bytes to the player's standard input without waiting (Subprocess::Write). Only
  // one thread writes at a time.
  std::optional<size_t> Write(std::string_view bytes) { return child_->Write(bytes); }

 private:
  PlayerProcess(std::unique_ptr<Subprocess> child, PlayerOutputSink& sink,
                std::chrono::milliseconds pace);
  // The reader thread's body.
  void TExecThread();

  std::unique_ptr<Subprocess> child_;
  PlayerOutputSink& sink_;
  const std::chrono::milliseconds pace_;
  std::mutex mutex_;
  std::condition_variable finished_changed_;
  bool stop_requested_ = false;
  bool closing_ = false;  // the owner goes: the reader reports the end without reading on
  std::chrono::steady_clock::time_point kill_at_;  // when a stop turns into a kill
  bool finished_ = false;                          // the reader has reported the end
  std::chrono::steady_clock::time_point hurry_until_;
  std::thread reader_;
};

}  // namespace orv
