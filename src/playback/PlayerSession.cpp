#include "playback/PlayerSession.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <iterator>

#include "localization/Langunit.h"
#include "platform/Files.h"
#include "playback/MediaProbe.h"
#include "playback/PlayerArguments.h"
#include "util/Text.h"
#include "util/Utils.h"

namespace orv {
namespace {

// How long questions wait for the player to say that playback began.
constexpr std::chrono::seconds kQuietPlayerWait{2};

bool IsSoundQuestion(std::string_view question) {
  return question.ends_with(" volume") || question.ends_with(" mute");
}

bool IsOccasionalQuestion(std::string_view question) {
  return IsSoundQuestion(question) || question.ends_with(" get_time_length");
}

// Every so many rounds ask all questions: once a second.
constexpr int kFullRoundEvery = 5;

}  // namespace

PlayerSession::PlayerSession(PlayerSessionSetup setup, PlayerSessionSink& sink)
    : setup_(std::move(setup)),
      sink_(sink),
      alive_(std::make_shared<PlayerSession*>(this)),
      questions_(setup_.player, setup_.program_folder, setup_.answers_store, setup_.on_version,
                 setup_.question_time) {}

PlayerSession::~PlayerSession() {
  StopAsking();
  // The start goes first: it may be waiting for the questions.
  preparing_ = {};
  player_.reset();
}

std::string PlayerSession::Start(const std::string& media, const std::string& second,
                                 PlayerStartSettings settings) {
  if (!IsUrl(media) && !IsDvdMedia(media) && !FileExists(media)) {
    return LangText("Errors", "101", "A média fájl nem található!");
  }
  const std::weak_ptr<PlayerSession*> alive = alive_;
  // The probe, and the player's option list when the player is new, may take long to answer
  // on a busy machine (or never answer), so the command line is made off the window's
  // thread; a stop calls the start off.
  preparing_ = std::jthread([this, alive, media, second,
                             settings = std::move(settings)](std::stop_token stop) {
    const std::string& player = setup_.player;
    const CommandLineServices services{
        [](const std::string& path) { return IsLocalDisk(path); },
        [&](const std::string& probed) {
          return ProbeMedia(player, probed, setup_.program_folder, {setup_.question_time, stop});
        },
        [this](const std::string& archive) {
          const std::optional<std::string> temp = PrivateTempFolder();
          if (!temp) return ZipSubtitleResult{{}, "No private temporary folder can be made."};
          return unpacker_.Extract(archive, *temp);
        }};
    PreparedStart prepared;
    prepared.priority = settings.options.mplayer_priority;
    prepared.media = media;
    prepared.built = BuildCommandLine(media, second, settings.options, settings.context, services);
    if (prepared.built.error.empty()) {
      // Also a start that needs no answer waits for the questions: they never run beside
      // the playing player. Without an answer the command line the player understands is
      // not known, and the start fails rather than guess.
      const std::optional<bool> knows_aop = questions_.KnowsAop(stop);
      prepared.player_answered = knows_aop.has_value();
      prepared.arguments = ArgumentsForPlayer(prepared.built.text, knows_aop.value_or(false),
                                              {true, settings.start_at});
    }
    setup_.post([alive, prepared = std::move(prepared)]() mutable {
      if (const std::shared_ptr<PlayerSession*> session = alive.lock()) {
        (*session)->FinishStart(std::move(prepared));
      }
    });
  });
  return {};
}

void PlayerSession::FinishStart(PreparedStart prepared) {
  const bool called_off = preparing_.get_stop_token().stop_requested();
  preparing_.join();
  if (called_off) {
    sink_.OnStartCalledOff();
    return;
  }
  if (!prepared.built.error.empty()) {
    sink_.OnStartFailed(prepared.built.error);
    return;
  }
  if (!prepared.player_answered) {
    sink_.OnStartFailed(
        LangText("Errors", "106",
                 "Az MPlayer nem válaszolt időben, így nem tudni, milyen parancssort ért. "
                 "Próbáld újra!"));
    return;
  }

  sink_.OnPlayerStarting();
  const std::string& player = setup_.player;
  int error = ENOENT;
  PlayerProcess::StartResult started;
  // Set before the reader runs, which reads them; a player this one replaces asks no more.
  playback_begun_ = false;
  has_sound_ = true;
  {
    std::lock_guard lock(input_mutex_);
    asking_ = false;
    asked_rounds_ = 0;
    started_at_ = std::chrono::steady_clock::now();
  }
  if (!player.empty()) {
    started = PlayerProcess::Start({player, prepared.arguments.arguments, setup_.program_folder,
                                    PriorityAt(prepared.priority)},
                                   *this, kStateInterval);
    error = started.error;
  }
  if (!started.player) {
    // One key, three wordings: the two pipes name themselves, a failed start gives the
    // system's reason.
    std::string text;
    if (started.stage == StartStage::kProcess || player.empty()) {
      text = LangText("Errors", "100", "Nem tudom elindítani az MPlayert!\n\n%e");
      ReplaceAll(text, "%e", SystemErrorText(error));
    } else {
      text = LangText("Errors", "100", "Nem tudom elindítani az MPlayert! (%e)");
      ReplaceAll(text, "%e",
                 started.stage == StartStage::kOutputPipe ? "CreatePipe" : "CreatePipe 2");
    }
    sink_.OnStartFailed(text);
    return;
  }
  player_ = std::move(started.player);
  {
    std::lock_guard lock(input_mutex_);
    input_ = PlayerInput(
        [player = player_.get()](std::string_view bytes) { return player->Write(bytes); });
    // The questions are written by the reader at its pace, right after it took the answers
    // to the last round: no thread wakes for the asking alone, and a trip through the
    // window's thread for each round would cost more than the asking itself.
    asking_ = true;
  }
  {
    std::lock_guard lock(state_mutex_);
    state_.Begin(prepared.media);
  }
  sink_.OnPlayerStarted(prepared.arguments.text);
}

void PlayerSession::StopAsking() {
  std::lock_guard lock(input_mutex_);
  asking_ = false;
}

void PlayerSession::OnReaderPace() { AskState(); }

bool PlayerSession::Send(std::string_view command) {
  std::lock_guard lock(input_mutex_);
  return SendLocked(command);
}

bool PlayerSession::SendLocked(std::string_view command) {
  if (!input_.Send(command)) return false;
  // The user waits for what the command changes.
  if (player_) player_->Hurry();
  return true;
}

void PlayerSession::AskState() {
  // The pause question is counted and written under one lock, as a pause toggle is: the
  // player must get them in the order they were counted in.
  std::lock_guard lock(input_mutex_);
  if (!asking_) return;
  input_.Flush();
  // A player that has not read the last round yet is not asked again: its input would fill
  // with questions.
  if (!input_.Idle()) return;
  // A player told to be quiet never says that playback began.
  if (!playback_begun_ && std::chrono::steady_clock::now() - started_at_ < kQuietPlayerWait) {
    return;
  }
  // The position and the pause each round; what changes only now and then (the player's own
  // keys change the volume too) once a second, and in the first round.
  const bool full = asked_rounds_++ % kFullRoundEvery == 0;
  std::string round;
  for (const std::string_view question : kPlayerStateQuestions) {
    if (!full && IsOccasionalQuestion(question)) continue;
    if (!has_sound_ && IsSoundQuestion(question)) continue;
    if (!round.empty()) round += '\n';
    round += question;
  }
  {
    std::lock_guard state_lock(state_mutex_);
    state_.PauseAsked();
  }
  if (!input_.Send(round)) {
    std::lock_guard state_lock(state_mutex_);
    state_.PauseQuestionDropped();
  }
}

void PlayerSession::SetPaused(bool paused) {
  bool now = false;
  {
    std::lock_guard lock(state_mutex_);
    now = state_.Paused();
  }
  if (now != paused) TogglePause();
}

void PlayerSession::TogglePause() {
  // Only a plain command pauses or goes on; any plain command would also end a pause.
  std::lock_guard lock(input_mutex_);
  if (!SendLocked("pause")) return;
  std::lock_guard state_lock(state_mutex_);
  state_.PauseSent();
}

void PlayerSession::SeekBy(double seconds) {
  if (!std::isfinite(seconds)) return;
  Seek(FormatFloat(seconds) + " 0");
}

void PlayerSession::SeekTo(double seconds) {
  if (!std::isfinite(seconds)) return;
  Seek(FormatFloat(std::max(seconds, 0.0)) + " 2");
}

void PlayerSession::Seek(const std::string& how) {
  // A pause stays a pause, showing the frame sought; the new position is asked at once.
  Send("pausing_keep seek " + how + "\n" +
       std::string(kPlayerStateQuestions[std::size(kPlayerStateQuestions) - 1]));
}

void PlayerSession::SetVolume(int percent) {
  Send("pausing_keep_force volume " + std::to_string(std::clamp(percent, 0, 100)) + " 1");
}

void PlayerSession::SetMuted(bool muted) {
  Send(muted ? "pausing_keep_force mute 1" : "pausing_keep_force mute 0");
}

void PlayerSession::Stop() {
  if (player_) player_->Stop();
  if (preparing_.joinable()) preparing_.request_stop();
}

void PlayerSession::OnPlayerLines(std::vector<std::string> lines) {
  for (const std::string& line : lines) {
    if (line.starts_with("Starting playback...")) playback_begun_ = true;
    if (line == "Audio: no sound") has_sound_ = false;
  }
  sink_.OnPlayerLines(std::move(lines));
}

void PlayerSession::OnPlayerAnswers(std::vector<std::string> answers, bool awaited) {
  bool round_ended = false;
  PlaybackState state;
  {
    std::lock_guard lock(state_mutex_);
    for (const std::string& line : answers) {
      if (const std::optional<PlayerAnswer> answer = ParsePlayerAnswer(line)) {
        round_ended = state_.See(*answer) || round_ended;
      }
    }
    state = state_.State();
  }
  if (!round_ended) return;
  auto report = [alive = std::weak_ptr<PlayerSession*>(alive_), state = std::move(state)] {
    const std::shared_ptr<PlayerSession*> session = alive.lock();
    // A report that comes after the player's end is not the state any more.
    if (session && (*session)->player_) (*session)->sink_.OnPlaybackState(state);
  };
  // The rounds' reports wait for the window's beat; what a command changed shows at once.
  if (awaited || !setup_.post_at_beat) {
    setup_.post(std::move(report));
  } else {
    setup_.post_at_beat(std::move(report));
  }
}

void PlayerSession::OnPlayerExited(int exit_code) {
  setup_.post([alive = std::weak_ptr<PlayerSession*>(alive_), exit_code] {
    if (const std::shared_ptr<PlayerSession*> session = alive.lock()) {
      PlayerSession& self = **session;
      self.StopAsking();
      self.player_.reset();
      {
        std::lock_guard lock(self.input_mutex_);
        self.input_ = PlayerInput();
      }
      PlaybackState state;
      {
        std::lock_guard lock(self.state_mutex_);
        self.state_.End();
        state = self.state_.State();
      }
      self.sink_.OnPlaybackState(state);
      self.sink_.OnPlayerExited(exit_code);
    }
  });
}

}  // namespace orv
