// One window's player: the questions to the installed player, the start of a playback (the
// command line made off the window's thread, then the player started), the running player
// and the subtitles unpacked for it. Whatever the window shows comes through the sink; the
// window's thread is reached through the poster it gives.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "playback/CommandLine.h"
#include "playback/ExecUnit.h"
#include "playback/PlayerAnswers.h"
#include "playback/PlayerArguments.h"
#include "playback/PlayerQuestions.h"
#include "playback/PlayerSessionSink.h"
#include "playback/PlayerStart.h"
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
};

class PlayerSession : public PlayerDriver, private PlayerOutputSink {
 public:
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

 private:
  struct PreparedStart {
    CommandLineResult built;
    PlayerArgumentList arguments;
    bool player_answered = true;  // false: the player's option list did not come in time
    int priority = 0;
  };
  // Starts the player of a prepared start, on the window's thread.
  void FinishStart(PreparedStart prepared);
  void OnPlayerLines(std::vector<std::string> lines) override;
  void OnPlayerExited(int exit_code) override;

  const PlayerSessionSetup setup_;
  PlayerSessionSink& sink_;
  // Shared with the posted pieces of work, which do nothing once the session is gone.
  std::shared_ptr<PlayerSession*> alive_;
  PlayerQuestions questions_;
  SubtitleUnpacker unpacker_;  // the subtitles unpacked in this run go with the session
  std::unique_ptr<PlayerProcess> player_;
  // Makes the command line of a start, with the questions it needs the player to answer, so
  // that the window goes on meanwhile. A stop calls it off.
  std::jthread preparing_;
};

}  // namespace orv
