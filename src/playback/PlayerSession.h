// One window's player: the questions to the installed player, the start of a playback (the
// command line made off the window's thread, then the player started), the running player,
// the commands to it and its state, and the subtitles unpacked for it. Whatever the window
// shows comes through the sink; the window's thread is reached through the poster it gives.
//
// While a player runs the session asks it for its state a few times a second, on its
// standard input, and reports what it answers. Commands and questions are written without
// ever waiting for the player (PlayerInput).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "playback/CommandLine.h"
#include "playback/ExecUnit.h"
#include "playback/PlayerAnswers.h"
#include "playback/PlayerArguments.h"
#include "playback/PlayerControl.h"
#include "playback/PlayerInput.h"
#include "playback/PlayerQuestions.h"
#include "playback/PlayerSessionSink.h"
#include "playback/PlayerStart.h"
#include "playback/PlayerStatus.h"
#include "playback/Unzipfile.h"
#include "util/FileIo.h"

namespace orv {

struct PlayerSessionSetup {
  std::string player;          // empty: no player was found
  std::string program_folder;  // where the player runs
  std::optional<DataFolders> answers_store;
  std::chrono::milliseconds question_time = kPlayerQuestionTime;
  // Receives the player's version when it is first known, on any thread.
  std::function<void(const std::string& version)> on_version;
  // Runs a piece of work on the window's thread, later.
  std::function<void(std::function<void()>)> post;
  // The same for a report that may wait for the window's own beat rather than wake it, in
  // order with what `post` runs; none: `post`.
  std::function<void(std::function<void()>)> post_at_beat;
};

class PlayerSession : public PlayerDriver, public PlayerCommands, private PlayerOutputSink {
 public:
  // How often the running player is asked for its state.
  static constexpr std::chrono::milliseconds kStateInterval{200};

  PlayerSession(PlayerSessionSetup setup, PlayerSessionSink& sink);
  // Calls off a start and the questions under way and stops the player; nothing is
  // reported afterwards.
  ~PlayerSession() override;
  PlayerSession(const PlayerSession&) = delete;
  PlayerSession& operator=(const PlayerSession&) = delete;

  // The answers kept for the player file as it is now; asks nothing.
  std::optional<PlayerAnswers> RecallAnswers() { return questions_.Recall(); }
  // Asks the player in the background unless its answers are known.
  void AskPlayer() { questions_.Ask(); }

  // A local file that is not there is refused at once.
  std::string Start(const std::string& media, const std::string& second,
                    PlayerStartSettings settings) override;
  void Stop() override;

  // The commands, on the window's thread. They go nowhere while no player runs.
  void SetPaused(bool paused) override;
  void TogglePause() override;
  void SeekBy(double seconds) override;
  void SeekTo(double seconds) override;
  void SetVolume(int percent) override;
  void SetMuted(bool muted) override;

 private:
  struct PreparedStart {
    CommandLineResult built;
    PlayerArgumentList arguments;
    bool player_answered = true;  // false: the player's option list did not come in time
    int priority = 0;
    std::string media;
  };
  // Starts the player of a prepared start, on the window's thread.
  void FinishStart(PreparedStart prepared);
  void OnPlayerLines(std::vector<std::string> lines) override;
  void OnPlayerAnswers(std::vector<std::string> answers, bool awaited) override;
  void OnPlayerExited(int exit_code) override;
  void OnReaderPace() override;
  // Sends a command to the running player; false when it was dropped.
  bool Send(std::string_view command);
  // The same, under input_mutex_.
  bool SendLocked(std::string_view command);
  // Writes what waits and asks the next round of questions, unless the last still waits;
  // on the reader thread, at its pace.
  void AskState();
  // Seeks by the arguments of the player's seek command.
  void Seek(const std::string& how);
  void StopAsking();

  const PlayerSessionSetup setup_;
  PlayerSessionSink& sink_;
  // Shared with the posted pieces of work, which do nothing once the session is gone.
  std::shared_ptr<PlayerSession*> alive_;
  PlayerQuestions questions_;
  SubtitleUnpacker unpacker_;  // the subtitles unpacked in this run go with the session
  std::unique_ptr<PlayerProcess> player_;
  // To player_: the window's thread writes commands, the reader thread questions.
  std::mutex input_mutex_;
  PlayerInput input_;
  // Under input_mutex_: the player is asked its state at the reader's pace while it runs.
  bool asking_ = false;
  // What the player reported, from its reader thread, and the pause commands sent.
  std::mutex state_mutex_;
  PlaybackStateTracker state_;
  // What the player's lines told: questions wait until playback has begun (it has then said
  // whether the medium has sound), and a medium without sound is not asked for its volume,
  // which the player would answer with an error message in the output.
  std::atomic<bool> playback_begun_ = false;
  std::atomic<bool> has_sound_ = true;
  // Under input_mutex_.
  std::chrono::steady_clock::time_point started_at_;
  int asked_rounds_ = 0;
  // Makes the command line of a start, with the questions it needs the player to answer, so
  // that the window goes on meanwhile. A stop calls it off.
  std::jthread preparing_;
};

}  // namespace orv
