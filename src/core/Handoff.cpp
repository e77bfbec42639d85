#include "core/Handoff.h"

#include <algorithm>

#include "util/Utils.h"

namespace orv {
namespace {

bool IsBlankOrControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte <= 0x20 || byte == 0x7F;
}

void Trim(std::string_view& text) {
  while (!text.empty() && IsBlankOrControl(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlankOrControl(text.back())) text.remove_suffix(1);
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view text) {
  std::vector<std::string> list;
  Trim(text);
  // Each step only moves the view's start forward, so a long text is read once.
  while (!text.empty()) {
    const bool quoted = text.front() == '"';
    if (quoted) text.remove_prefix(1);
    const size_t end = text.find(quoted ? '"' : ' ');
    const std::string_view token = text.substr(0, end);
    if (!token.empty()) list.emplace_back(token);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    Trim(text);
  }
  return list;
}

std::vector<std::string> DropSwitches(std::vector<std::string> list, PathStyle style) {
  if (!list.empty()) list.erase(list.begin());
  std::erase_if(list, [style](const std::string& entry) { return IsSwitch(entry, style); });
  return list;
}

std::optional<std::string> JoinCommandLine(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& argument : arguments) {
    if (argument.empty()) return std::nullopt;
    const bool wrap = argument.find_first_of(" \t") != std::string::npos ||
                      IsBlankOrControl(argument.front()) || IsBlankOrControl(argument.back());
    const bool has_quote = argument.find('"') != std::string::npos;
    // A quoted stretch ends at the next quote, and a leading quote opens one.
    if (has_quote && (wrap || argument.front() == '"')) return std::nullopt;
    if (!text.empty()) text += ' ';
    // The splitter knows no escapes, so the Windows rules' backslashes would stay in names.
    text += wrap ? '"' + argument + '"' : argument;
  }
  // Whatever the rules above missed is caught here rather than handed over altered.
  if (SplitCommandLine(text) != arguments) return std::nullopt;
  return text;
}

std::vector<std::string> AnchorRelativePaths(std::vector<std::string> arguments,
                                             std::string_view folder, PathStyle style,
                                             DriveFolderLookup drive_folder) {
  for (size_t i = 1; i < arguments.size(); ++i) {
    arguments[i] = AnchorArgument(arguments[i], folder, style, drive_folder);
  }
  return arguments;
}

int HandoffReceiver::AnswerQuery() const { return view_.OneInstanceOnly().value_or(false) ? 1 : 0; }

HandoffReceiver::Request HandoffReceiver::ReadRequest(const HandoffBlock& block, PathStyle style) {
  Request request;
  if (!block.text) {
    request.error_text = SystemErrorText(block.error);
    return request;
  }
  request.answer = 1;
  std::vector<std::string> arguments = SplitCommandLine(*block.text);
  if (!arguments.empty()) arguments.erase(arguments.begin());  // the program path
  request.files = ReadStartArguments(arguments, {}, style).names;
  return request;
}

bool HandoffReceiver::CarryPart(Request& request) {
  const std::vector<std::string>& files = request.files;
  const bool first_part = !request.begun;
  request.begun = true;
  if (request.answer == 0) {
    view_.ShowErrorBox(request.error_text);
    return true;
  }
  if (files.empty()) return true;
  const bool playlist_file = view_.IsPlaylistFile(files.front());
  const bool rows = files.size() > 1 && !playlist_file;
  if (first_part) {
    view_.BringToFront();
    if (view_.Playing()) view_.Stop();
    if (playlist_file) {
      view_.LoadPlaylist(files.front());
    } else {
      view_.SetMediaFile(files.front());
      if (rows) view_.ClearPlaylist();
    }
  }
  if (rows) {
    const size_t count = std::min(kRowsPerPart, files.size() - request.rows_added);
    view_.AddPlaylistFiles(std::span(files).subspan(request.rows_added, count));
    request.rows_added += count;
  }
  const bool last_part = !rows || request.rows_added == files.size();
  if (rows && last_part) view_.ReportRefusedFiles();
  if (first_part) {
    if ((playlist_file || rows) && !view_.PlaylistVisible()) view_.TogglePlaylistPanel();
    // Pending from the first part on: a stopped player that ends while the rows go in
    // starts them rather than end the run.
    view_.SetStartPending();
  }
  if (!last_part) return false;
  if (view_.AutoStartCmdLine()) view_.Start();
  return true;
}

void HandoffReceiver::Carry(Request request) {
  while (!CarryPart(request)) {
  }
}

}  // namespace orv
