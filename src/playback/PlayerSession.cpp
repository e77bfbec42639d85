#include "playback/PlayerSession.h"

#include <cerrno>

#include "localization/Langunit.h"
#include "platform/Files.h"
#include "playback/MediaProbe.h"
#include "playback/PlayerArguments.h"
#include "util/Utils.h"

namespace orv {

PlayerSession::PlayerSession(PlayerSessionSetup setup, PlayerSessionSink& sink)
    : setup_(std::move(setup)),
      sink_(sink),
      alive_(std::make_shared<PlayerSession*>(this)),
      questions_(setup_.player, setup_.program_folder, setup_.answers_store, setup_.on_version,
                 setup_.question_time) {}

PlayerSession::~PlayerSession() {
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
    prepared.built = BuildCommandLine(media, second, settings.options, settings.context, services);
    if (prepared.built.error.empty()) {
      // Also a start that needs no answer waits for the questions: they never run beside
      // the playing player. Without an answer the command line the player understands is
      // not known, and the start fails rather than guess.
      const std::optional<bool> knows_aop = questions_.KnowsAop(stop);
      prepared.player_answered = knows_aop.has_value();
      prepared.arguments = ArgumentsForPlayer(prepared.built.text, knows_aop.value_or(false));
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
  if (!player.empty()) {
    started = PlayerProcess::Start({player, prepared.arguments.arguments, setup_.program_folder,
                                    PriorityAt(prepared.priority)},
                                   *this);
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
  sink_.OnPlayerStarted(prepared.arguments.text);
}

void PlayerSession::Stop() {
  if (player_) player_->Stop();
  if (preparing_.joinable()) preparing_.request_stop();
}

void PlayerSession::OnPlayerLines(std::vector<std::string> lines) {
  sink_.OnPlayerLines(std::move(lines));
}

void PlayerSession::OnPlayerExited(int exit_code) {
  setup_.post([alive = std::weak_ptr<PlayerSession*>(alive_), exit_code] {
    if (const std::shared_ptr<PlayerSession*> session = alive.lock()) {
      (*session)->player_.reset();
      (*session)->sink_.OnPlayerExited(exit_code);
    }
  });
}

}  // namespace orv
