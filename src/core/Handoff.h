// The hand-off between a second start of the program and the copy that already runs: the
// command line's text, its splitting, the two messages and the running copy's reactions.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/StartArguments.h"
#include "util/PathRules.h"

namespace orv {

inline constexpr uint32_t kWmApp = 0x8000;
// Is a hand-off taken? Answer 1 or 0.
inline constexpr uint32_t WM_INSTANCE_QUERY = kWmApp + 200;
// The command line waits in the block; answer 1 when it could be read, else 0.
inline constexpr uint32_t WM_INSTANCE_COMMANDLINE = kWmApp + 201;

// Splits the handed-over text: blanks separate, a token that begins with a double quote runs
// to the next double quote (or the end), and a quote inside a token is an ordinary
// character. Blanks and control characters around tokens are dropped; bytes from 0x80 up are
// characters, whatever their encoding.
std::vector<std::string> SplitCommandLine(std::string_view text);

// Removes the program path (the first entry) and the switches (IsSwitch).
std::vector<std::string> DropSwitches(std::vector<std::string> list,
                                      PathStyle style = kNativePathStyle);

// The one text that SplitCommandLine turns back into exactly `arguments` (program path
// first): an entry is wrapped in double quotes when it holds a blank or a tab or begins or
// ends with a blank or control character. nullopt when some entry cannot survive the trip (empty,
// or a double quote together with a character that needs quoting, or a leading double quote); such
// a command line is not handed over.
std::optional<std::string> JoinCommandLine(const std::vector<std::string>& arguments);

// The arguments with every file name made absolute against `folder`, the sender's working
// folder, which the running copy does not share (AnchorArgument). The program path, first,
// stays as it is.
std::vector<std::string> AnchorRelativePaths(std::vector<std::string> arguments,
                                             std::string_view folder,
                                             PathStyle style = kNativePathStyle,
                                             DriveFolderLookup drive_folder = nullptr);

// What the running copy's window does for the hand-off.
class HandoffView {
 public:
  virtual ~HandoffView() = default;
  // `[Main] OneInstanceOnly`; nullopt while it cannot be read.
  virtual std::optional<bool> OneInstanceOnly() const = 0;
  virtual bool AutoStartCmdLine() const = 0;
  // Restores the window when minimised and brings it to the front.
  virtual void BringToFront() = 0;
  virtual bool Playing() const = 0;
  virtual void Stop() = 0;
  virtual bool IsPlaylistFile(const std::string& path) const = 0;
  virtual void LoadPlaylist(const std::string& path) = 0;
  virtual bool PlaylistVisible() const = 0;
  virtual void TogglePlaylistPanel() = 0;
  virtual void SetMediaFile(const std::string& path) = 0;
  // The rows of several names: the playlist is cleared, the names come in order, a few at
  // a time, each one a row with no subtitle unless no playlist file could hold it, and at
  // the end the names that were refused are reported together.
  virtual void ClearPlaylist() = 0;
  virtual void AddPlaylistFiles(std::span<const std::string> files) = 0;
  virtual void ReportRefusedFiles() = 0;
  virtual void SetStartPending() = 0;
  virtual void Start() = 0;
  virtual void ShowErrorBox(const std::string& text) = 0;
};

// The block as the running copy found it: its text up to the first zero byte, or the
// system's error number when it could not be read.
struct HandoffBlock {
  std::optional<std::string> text;
  int error = 0;
};

// The running copy's side. The answer goes back before the window acts on it, so that no
// dialog the window opens holds the sender.
class HandoffReceiver {
 public:
  explicit HandoffReceiver(HandoffView& view) : view_(view) {}

  // The answer to WM_INSTANCE_QUERY.
  int AnswerQuery() const;

  struct Request {
    int answer = 0;
    // The names read from the command line (ReadStartArguments). The sender made them
    // absolute; one that arrives relative stays so.
    std::vector<std::string> files;
    std::string error_text;  // shown when the block could not be read
    // How far the window has got with it: whether it began, and the names added as rows.
    bool begun = false;
    size_t rows_added = 0;
  };
  // The answer to WM_INSTANCE_COMMANDLINE and what follows it, from the block. It reads
  // nothing but its arguments, so it may run on any thread.
  static Request ReadRequest(const HandoffBlock& block, PathStyle style = kNativePathStyle);

  // The most names one part of a request adds as rows.
  static constexpr size_t kRowsPerPart = 2000;
  // Does the next part of what the window does once the answer is out, and says whether the
  // request is done. The first part brings the window to the front, stops the player, loads
  // the playlist file or sets the media file and, for several names, clears the playlist and
  // adds the first rows, shows the playlist and makes the start pending; each further part
  // adds the next kRowsPerPart rows; the last one reports the refused names and starts.
  // Between parts the window's event loop may run, so a long list never holds it long.
  bool CarryPart(Request& request);
  // All parts at once.
  void Carry(Request request);

 private:
  HandoffView& view_;
};

}  // namespace orv
