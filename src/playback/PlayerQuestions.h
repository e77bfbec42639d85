// What the program asks the installed player once per run, outside playback: its version
// (for the caption) and whether it still knows "-aop" (for every start). One background
// thread asks, each question within its time limit; the answers are shared by whoever needs
// them, on any thread.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "MediaProbe.h"

namespace orv {

class PlayerQuestions {
 public:
  // `on_version` receives the version ("" when the player gave none) on the asking thread.
  // An empty `player` is never asked.
  PlayerQuestions(std::string player, std::string folder,
                  std::function<void(const std::string& version)> on_version = {},
                  std::chrono::milliseconds limit = kPlayerQuestionTime);
  // Calls off a question under way (its player is killed) and waits for the thread.
  ~PlayerQuestions();
  PlayerQuestions(const PlayerQuestions&) = delete;
  PlayerQuestions& operator=(const PlayerQuestions&) = delete;

  // Starts asking; only the first call does anything.
  void Ask();

  // Whether the player knows "-aop". Starts asking when nobody has yet, and waits until
  // every question has had its answer or its time, at most until `stop` is requested, so
  // that no question runs beside the playing player. Without an answer the text stays as
  // designed.
  bool KnowsAop(std::stop_token stop = {});

 private:
  void AskAll(std::stop_token stop);

  const std::string player_;
  const std::string folder_;
  const std::function<void(const std::string&)> on_version_;
  const std::chrono::milliseconds limit_;
  std::mutex mutex_;
  std::condition_variable_any answered_;
  std::optional<bool> knows_aop_;
  bool asked_ = false;
  bool done_ = false;   // every question has had its answer or its time
  std::jthread asker_;  // last: it goes first, while everything it uses is still there
};

}  // namespace orv
