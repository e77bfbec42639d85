#include "playback/ExecUnit.h"

#include <algorithm>
#include <chrono>
#include <optional>

namespace orv {
namespace {
// An answer, and the complaint that stands before the error answer to a property the
// medium lacks (a clip without sound has no volume).
constexpr std::string_view kAnswerStarts[] = {"ANS_", "Failed to get value of property "};

bool IsAnswer(std::string_view run) {
  for (const std::string_view start : kAnswerStarts) {
    if (run.starts_with(start)) return true;
  }
  return false;
}

bool MayBecomeAnswer(std::string_view run) {
  for (const std::string_view start : kAnswerStarts) {
    if (run.starts_with(start) || start.starts_with(run)) return true;
  }
  return false;
}
}  // namespace

void OutputLineSplitter::TakeRun(std::string_view run, std::vector<std::string>& lines) {
  if (run.empty()) return;
  skip_feed_ = false;
  after_return_ = false;
  if (run_shown_) {
    line_.Append(run);
    return;
  }
  run_.append(run);
  if (!MayBecomeAnswer(run_) || run_.size() > kMaxAnswer) {
    ReleaseHeld(lines);
    line_.Append(run_);
    run_.clear();
    run_shown_ = true;
  }
}

bool OutputLineSplitter::EndRun(std::vector<std::string>& lines,
                                std::vector<std::string>& answers) {
  const bool answer = !run_shown_ && IsAnswer(run_);
  if (answer) {
    answers.push_back(std::move(run_));
    // The status line the player broke for its answer goes on.
    held_ = false;
  } else {
    ReleaseHeld(lines);
    line_.Append(run_);
  }
  run_.clear();
  run_shown_ = false;
  return answer;
}

void OutputLineSplitter::ReleaseHeld(std::vector<std::string>& lines) {
  if (!held_) return;
  held_ = false;
  lines.push_back(line_.Take());
}

void OutputLineSplitter::Feed(std::string_view bytes, std::vector<std::string>& lines,
                              std::vector<std::string>& answers) {
  while (!bytes.empty()) {
    // A plain scan: find_first_of looks each byte up in its set with a call of its own.
    const size_t end = static_cast<size_t>(
        std::find_if(bytes.begin(), bytes.end(), [](char c) { return c == '\r' || c == '\n'; }) -
        bytes.begin());
    TakeRun(bytes.substr(0, end), lines);
    if (end == bytes.size()) return;
    const char delimiter = bytes[end];
    bytes.remove_prefix(end + 1);
    if (delimiter == '\n') {
      if (skip_feed_) {
        skip_feed_ = false;
        continue;
      }
      const bool status_ended = after_return_ && run_.empty();
      // An answer on a line of its own leaves no line behind.
      if (EndRun(lines, answers)) continue;
      after_return_ = false;
      if (status_ended) {
        // The player ends its status line so before it answers; whether it did so for an
        // answer shows with the next text.
        held_ = true;
      } else {
        lines.push_back(line_.Take());
      }
    } else if (EndRun(lines, answers)) {
      skip_feed_ = true;  // a text-mode output ends its lines with CR LF
    } else {
      line_.Append("\r");
      skip_feed_ = false;
      after_return_ = true;
    }
  }
}

void OutputLineSplitter::Finish(std::vector<std::string>& lines) { ReleaseHeld(lines); }

void PlayerRunWatch::See(std::string_view line) {
  constexpr std::string_view kCrash = "MPlayer interrupted by signal ";
  if (line.starts_with("Playing ") && line.ends_with('.')) {
    opened_ = true;
  } else if (line.starts_with("Starting playback...")) {
    started_ = true;
  } else if (line.starts_with(kCrash)) {
    line.remove_prefix(kCrash.size());
    int signal = 0;
    size_t digits = 0;
    for (; digits < line.size() && digits < 3 && line[digits] >= '0' && line[digits] <= '9';
         ++digits) {
      signal = signal * 10 + (line[digits] - '0');
    }
    if (digits > 0 && signal >= 1 && signal <= 64 &&
        line.substr(digits).starts_with(" in module:")) {
      signal_ = signal;
    }
  }
}

int PlayerRunWatch::ExitCode(int exit_code) const {
  return exit_code == 0 && opened_ && !started_ ? kNothingPlayedExitCode : exit_code;
}

int PlayerRunWatch::CrashExitCode() const { return 128 + signal_.value_or(0); }

PlayerProcess::StartResult PlayerProcess::Start(const SubprocessSpec& command,
                                                PlayerOutputSink& sink,
                                                std::chrono::milliseconds pace) {
  StartResult result;
  std::unique_ptr<Subprocess> child = Subprocess::Start(command, &result.error, &result.stage);
  if (child) result.player.reset(new PlayerProcess(std::move(child), sink, pace));
  return result;
}

PlayerProcess::PlayerProcess(std::unique_ptr<Subprocess> child, PlayerOutputSink& sink,
                             std::chrono::milliseconds pace)
    : child_(std::move(child)), sink_(sink), pace_(pace), reader_([this] { TExecThread(); }) {}

PlayerProcess::~PlayerProcess() {
  Stop();
  {
    std::unique_lock lock(mutex_);
    finished_changed_.wait_until(lock, kill_at_, [this] { return finished_; });
    closing_ = true;
  }
  // The player has had its grace; nothing it started may outlive it.
  child_->Kill();
  child_->Wake();
  // A sink may drop the player from inside its own end notification.
  if (reader_.get_id() == std::this_thread::get_id()) {
    reader_.detach();
  } else if (reader_.joinable()) {
    reader_.join();
  }
}

void PlayerProcess::Stop() {
  {
    std::lock_guard lock(mutex_);
    if (finished_ || stop_requested_) return;
    stop_requested_ = true;
    kill_at_ = std::chrono::steady_clock::now() + kStopGrace;
  }
  child_->Terminate();
  child_->Wake();
}

void PlayerProcess::Hurry() {
  if (pace_.count() == 0) return;
  {
    std::lock_guard lock(mutex_);
    hurry_until_ = std::chrono::steady_clock::now() + kHurryFor;
  }
  child_->Wake();
}

void PlayerProcess::TExecThread() {
  using Clock = std::chrono::steady_clock;
  OutputLineSplitter splitter;
  PlayerRunWatch watch;
  std::vector<std::string> lines;
  std::vector<std::string> answers;
  std::string output;
  bool output_open = true;
  std::optional<int> code;
  Clock::time_point stop_reading_at;
  // Once the player has reported a crash: when it is killed unless it ends or prints first.
  std::optional<Clock::time_point> crash_kill_at;
  bool killed = false;
  bool crash_killed = false;
  // A read that brings this much may have found the pipe full: the next one is not put off.
  constexpr size_t kBurst = 16 * 1024;
  bool burst = false;
  Clock::time_point next_beat = Clock::now() + pace_;
  for (;;) {
    if (!code) {
      code = child_->Ended();
      if (code) stop_reading_at = Clock::now() + kReadAfterEnd;
    }
    if (code && !output_open) break;
    // The wait ends at the next moment something is due: the end of reading after the
    // player's end, or the kill after a stop's grace or after a crash report and silence.
    const Clock::time_point now = Clock::now();
    std::optional<Clock::time_point> due;
    bool stopping = false;
    bool hurrying = false;
    {
      std::lock_guard lock(mutex_);
      if (closing_) break;
      stopping = stop_requested_;
      hurrying = now < hurry_until_;
      if (!code && stop_requested_ && !killed) due = kill_at_;
    }
    if (!code && !killed && !stopping && crash_kill_at) due = crash_kill_at;
    if (code) due = stop_reading_at;
    if (due && *due <= now) {
      if (code) break;
      crash_killed = !stopping;
      child_->Kill();
      killed = true;
      continue;
    }
    // A paced reader leaves the output in the pipe until its next beat.
    const bool beating = pace_.count() > 0 && !code && !stopping;
    const bool beat_due = beating && now >= next_beat;
    const bool read = !beating || beat_due || burst || hurrying;
    if (beating && !beat_due && (!due || next_beat < *due)) due = next_beat;
    int timeout_ms = -1;
    if (beat_due) {
      timeout_ms = 0;
    } else if (due) {
      timeout_ms =
          static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(*due - now).count());
    }
    output_open = child_->Await(timeout_ms, !code, output, read);
    burst = output.size() >= kBurst;
    if (!output.empty()) {
      splitter.Feed(output, lines, answers);
      output.clear();
      if (!answers.empty()) {
        sink_.OnPlayerAnswers(std::move(answers), hurrying);
        answers.clear();
      }
      for (const std::string& line : lines) watch.See(line);
      // A player that still prints after its crash report is not hanging (yet).
      if (watch.ReportedSignal()) crash_kill_at = Clock::now() + kStopGrace;
      if (!lines.empty()) {
        sink_.OnPlayerLines(std::move(lines));
        lines.clear();
      }
    }
    if (beat_due) {
      sink_.OnReaderPace();
      next_beat += pace_;
      if (next_beat <= now) next_beat = now + pace_;
    }
  }
  // A status line held back for an answer that never came is the last line.
  splitter.Finish(lines);
  for (const std::string& line : lines) watch.See(line);
  if (!lines.empty()) sink_.OnPlayerLines(std::move(lines));
  bool stopped = false;
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
    stopped = stop_requested_;
  }
  finished_changed_.notify_all();
  int reported = kStoppedExitCode;
  if (stopped) {
    // A stop ends the run as the user asked, whatever the player said before.
  } else if (crash_killed) {
    reported = watch.CrashExitCode();
  } else if (code) {
    reported = watch.ExitCode(*code);
  }
  sink_.OnPlayerExited(reported);
}

}  // namespace orv
