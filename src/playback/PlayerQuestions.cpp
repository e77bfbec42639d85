#include "playback/PlayerQuestions.h"

#include "playback/PlayerArguments.h"

namespace orv {

PlayerQuestions::PlayerQuestions(std::string player, std::string folder,
                                 std::optional<DataFolders> store,
                                 std::function<void(const std::string&)> on_version,
                                 std::chrono::milliseconds limit)
    : player_(std::move(player)),
      folder_(std::move(folder)),
      store_(std::move(store)),
      on_version_(std::move(on_version)),
      limit_(limit) {}

PlayerQuestions::~PlayerQuestions() {
  asker_.request_stop();
  if (asker_.joinable()) asker_.join();
}

bool PlayerQuestions::KnownLocked(const std::optional<FileStamp>& stamp) {
  if (answers_ && stamp_ == stamp) return true;
  if (!store_ || !stamp) return false;
  std::optional<PlayerAnswers> kept = RecallPlayerAnswers(*store_, player_, *stamp);
  if (!kept) return false;
  answers_ = std::move(kept);
  stamp_ = stamp;
  return true;
}

std::optional<PlayerAnswers> PlayerQuestions::Recall() {
  if (player_.empty()) return std::nullopt;
  const std::optional<FileStamp> stamp = StampOf(player_);
  std::lock_guard lock(mutex_);
  if (asking_ || !KnownLocked(stamp)) return std::nullopt;
  return answers_;
}

void PlayerQuestions::Ask() {
  if (player_.empty()) return;
  const std::optional<FileStamp> stamp = StampOf(player_);
  std::string recalled_version;
  {
    std::lock_guard lock(mutex_);
    if (asking_) return;
    const bool had_answers = answers_ && stamp_ == stamp;
    if (!KnownLocked(stamp)) {
      answers_.reset();
      stamp_ = stamp;
      asking_ = true;
      // A thread that asked before has cleared `asking_`; what it still does (telling the
      // waiters and the version) takes no lock, so it is waited for here.
      if (asker_.joinable()) asker_.join();
      asker_ =
          std::jthread([this, stamp](std::stop_token stop) { AskAll(std::move(stop), stamp); });
      return;
    }
    if (had_answers) return;
    recalled_version = answers_->version;  // a changed file whose answers were kept
  }
  if (on_version_) on_version_(recalled_version);
}

std::optional<bool> PlayerQuestions::KnowsAop(std::stop_token stop) {
  if (player_.empty()) return true;  // the start fails for want of a player anyway
  Ask();
  std::unique_lock lock(mutex_);
  answered_.wait(lock, stop, [this] { return !asking_; });
  if (asking_ || !answers_) return std::nullopt;
  return answers_->knows_aop;
}

void PlayerQuestions::AskAll(std::stop_token stop, std::optional<FileStamp> stamp) {
  std::optional<PlayerAnswers> answers = AskPlayer(player_, folder_, {limit_, stop});
  // Kept only for the file they came from: one replaced meanwhile is asked again.
  if (answers && store_ && stamp && !stop.stop_requested()) {
    KeepPlayerAnswers(*store_, player_, *stamp, *answers);
  }
  const std::optional<std::string> version =
      answers ? std::optional(answers->version) : std::nullopt;
  {
    std::lock_guard lock(mutex_);
    answers_ = std::move(answers);
    asking_ = false;
  }
  answered_.notify_all();
  if (version && on_version_ && !stop.stop_requested()) on_version_(*version);
}

}  // namespace orv
