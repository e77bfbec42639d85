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
    done_ = true;
    return;
  }
  asker_ = std::jthread([this](std::stop_token stop) { AskAll(std::move(stop)); });
}

bool PlayerQuestions::KnowsAop(std::stop_token stop) {
  Ask();
  std::unique_lock lock(mutex_);
  answered_.wait(lock, stop, [this] { return done_; });
  return knows_aop_.value_or(true);
}

void PlayerQuestions::AskAll(std::stop_token stop) {
  // Both at once, since a start waits for them.
  std::string version;
  std::thread version_reader([&] {
    version = ReadPlayerVersionOf(player_, folder_, {limit_, stop});
  });
  const bool knows_aop = PlayerKnowsAop(player_, folder_, {limit_, stop});
  version_reader.join();
  {
    std::lock_guard lock(mutex_);
    knows_aop_ = knows_aop;
    done_ = true;
  }
  answered_.notify_all();
  if (on_version_ && !stop.stop_requested()) on_version_(version);
}

}  // namespace orv
