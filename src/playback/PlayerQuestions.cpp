#include "PlayerQuestions.h"

#include "PlayerArguments.h"

namespace orv {

PlayerQuestions::PlayerQuestions(std::string player, std::string folder,
                                 std::function<void(const std::string&)> on_version,
                                 std::chrono::milliseconds limit)
    : player_(std::move(player)),
      folder_(std::move(folder)),
      on_version_(std::move(on_version)),
      limit_(limit) {}

PlayerQuestions::~PlayerQuestions() {
  asker_.request_stop();
  if (asker_.joinable()) asker_.join();
}

void PlayerQuestions::Ask() {
  std::lock_guard lock(mutex_);
  if (asked_) return;
  asked_ = true;
  if (player_.empty()) {
    knows_aop_ = true;
    return;
  }
  asker_ = std::jthread([this](std::stop_token stop) { AskAll(std::move(stop)); });
}

bool PlayerQuestions::KnowsAop(std::stop_token stop) {
  Ask();
  std::unique_lock lock(mutex_);
  answered_.wait(lock, stop, [this] { return knows_aop_.has_value(); });
  return knows_aop_.value_or(true);
}

void PlayerQuestions::AskAll(std::stop_token stop) {
  // The option list first: a start may be waiting for it; the caption can wait.
  const bool knows_aop = PlayerKnowsAop(player_, folder_, {limit_, stop});
  {
    std::lock_guard lock(mutex_);
    knows_aop_ = knows_aop;
  }
  answered_.notify_all();
  const std::string version = ReadPlayerVersionOf(player_, folder_, {limit_, stop});
  if (on_version_ && !stop.stop_requested()) on_version_(version);
}

}  // namespace orv
