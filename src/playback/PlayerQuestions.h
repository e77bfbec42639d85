// What the program needs to know of the installed player outside playback: its version (for
// the caption) and whether it still knows "-aop" (for every start). The answers are kept per
// player file across runs (PlayerAnswers.h), so the player is asked only when its file is new
// or changed: then one background thread asks both questions, each within its time limit,
// and keeps the answers. They are shared by whoever needs them, on any thread.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "playback/MediaProbe.h"
#include "playback/PlayerAnswers.h"

namespace orv {

class PlayerQuestions {
 public:
  // `store`: where the answers are kept across runs; without one the player is asked once
  // per run. `on_version` receives the version of each new set of answers ("" when the
  // player printed none) on the thread that found them. An empty `player` is never asked.
  PlayerQuestions(std::string player, std::string folder, std::optional<DataFolders> store,
                  std::function<void(const std::string& version)> on_version = {},
                  std::chrono::milliseconds limit = kPlayerQuestionTime);
  // Calls off a question under way (its player is killed) and waits for the thread.
  ~PlayerQuestions();
  PlayerQuestions(const PlayerQuestions&) = delete;
  PlayerQuestions& operator=(const PlayerQuestions&) = delete;

  // The answers for the player file as it is now when they are known or kept from an
  // earlier run; nullopt when the player has to be asked. Asks nothing: a look at the file
  // and at the store.
  std::optional<PlayerAnswers> Recall();

  // Starts asking unless the answers for the player file as it is now are known, kept, or
  // being asked for.
  void Ask();

  // Whether the player knows "-aop". Asks when the answer is not known for the player file
  // as it is now, and waits until the questions under way have had their answer or their
  // time, at most until `stop` is requested, so that no question runs beside the playing
  // player. nullopt when there is no answer: the player did not give it within the limit, or
  // the wait was called off. A question that ran out of time is asked again the next time.
  std::optional<bool> KnowsAop(std::stop_token stop = {});

 private:
  // The answers known for `stamp`, from memory or the store; call with the lock held.
  bool KnownLocked(const std::optional<FileStamp>& stamp);
  void AskAll(std::stop_token stop, std::optional<FileStamp> stamp);

  const std::string player_;
  const std::string folder_;
  const std::optional<DataFolders> store_;
  const std::function<void(const std::string&)> on_version_;
  const std::chrono::milliseconds limit_;
  std::mutex mutex_;
  std::condition_variable_any answered_;
  std::optional<PlayerAnswers> answers_;  // for the file as it was at stamp_
  std::optional<FileStamp> stamp_;
  bool asking_ = false;
  std::jthread asker_;  // last: it goes first, while everything it uses is still there
};

}  // namespace orv
