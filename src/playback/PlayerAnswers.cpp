/*
 * Keeps each player's answers as one section of an INI file, found again by path and file stamp.
 * Both entry points read the whole store into a list, in which damaged sections are left out.
 * Recalling searches that list; keeping rebuilds it without the stale entries, adds the new one
 * and writes the file anew.
 */
#include "playback/PlayerAnswers.h"

#include <charconv>
#include <vector>

#include "core/IniFile.h"

namespace orv {
namespace {

struct KeptPlayer {
  std::string path;
  FileStamp stamp;
  PlayerAnswers answers;
};

template <typename Number>
std::optional<Number> ParseNumber(const std::optional<std::string>& text) {
  Number value{};
  if (!text || text->empty()) return std::nullopt;
  const char* end = text->data() + text->size();
  const auto [stop, error] = std::from_chars(text->data(), end, value);
  // The whole text must be the number: "12x" stops early and is refused, as is a value too large
  // for the type.
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// The section's player, or nullopt when a part of it is missing or damaged.
std::optional<KeptPlayer> ReadKeptPlayer(const IniFile& file, const std::string& section) {
  const std::optional<std::string> path = file.Value(section, "Path");
  const auto size = ParseNumber<uint64_t>(file.Value(section, "Size"));
  const auto modified = ParseNumber<int64_t>(file.Value(section, "Modified"));
  const std::optional<std::string> version = file.Value(section, "Version");
  const std::optional<std::string> aop = file.Value(section, "Aop");
  // A missing Aop equals neither "0" nor "1", so this test refuses it too.
  if (!path || path->empty() || !size || !modified || !version || (aop != "0" && aop != "1")) {
    return std::nullopt;
  }
  return KeptPlayer{*path, {*size, *modified}, {*version, aop == "1"}};
}

std::vector<KeptPlayer> ReadKeptPlayers(const IniFile& file) {
  std::vector<KeptPlayer> players;
  for (const std::string& section : file.ReadSections()) {
    if (std::optional<KeptPlayer> player = ReadKeptPlayer(file, section)) {
      players.push_back(std::move(*player));
    }
  }
  return players;
}

bool WriteKeptPlayers(const std::vector<KeptPlayer>& players, IniFile& file) {
  // The sections are numbered afresh from 1, so the old text goes first; otherwise a shorter list
  // would leave sections of dropped players behind.
  file.SetText("");
  bool written = true;
  for (size_t i = 0; i < players.size(); ++i) {
    const KeptPlayer& player = players[i];
    const std::string section = "Player" + std::to_string(i + 1);
    // The earlier result stands last in the chain, so a failed section does not keep the following
    // ones from being written, yet still makes the whole result false.
    written = file.WriteString(section, "Path", player.path) &&
              file.WriteString(section, "Size", std::to_string(player.stamp.size)) &&
              file.WriteString(section, "Modified", std::to_string(player.stamp.modified)) &&
              file.WriteString(section, "Version", player.answers.version) &&
              file.WriteString(section, "Aop", player.answers.knows_aop ? "1" : "0") && written;
  }
  return written;
}

}  // namespace

std::optional<PlayerAnswers> RecallPlayerAnswers(const DataFolders& folders,
                                                 const std::string& player,
                                                 const FileStamp& stamp) {
  std::string unreadable;  // an unreadable store is as good as none: the player is asked
  const IniFile file = OpenDataFile(folders, kPlayerAnswersFileName, &unreadable);
  for (const KeptPlayer& kept : ReadKeptPlayers(file)) {
    // The path alone is not enough: a player updated in place has the same path but another stamp,
    // and must be asked again.
    if (kept.path == player && kept.stamp == stamp) return kept.answers;
  }
  return std::nullopt;
}

bool KeepPlayerAnswers(const DataFolders& folders, const std::string& player,
                       const FileStamp& stamp, const PlayerAnswers& answers) {
  // A line break would split the value over two lines of the file. Refusing before the store is
  // opened leaves the other players' entries as they are.
  if (HasLineBreak(player) || HasLineBreak(answers.version)) return false;
  std::string unreadable;
  IniFile file = OpenDataFile(folders, kPlayerAnswersFileName, &unreadable);
  std::vector<KeptPlayer> players;
  for (KeptPlayer& kept : ReadKeptPlayers(file)) {
    // Another player only has to exist here. If its file has changed, its entry stays but no
    // longer matches when recalled.
    if (kept.path != player && StampOf(kept.path)) players.push_back(std::move(kept));
  }
  players.push_back({player, stamp, answers});
  if (!WriteKeptPlayers(players, file)) return false;
  return SaveDataFile(file, folders, kPlayerAnswersFileName);
}

}  // namespace orv
