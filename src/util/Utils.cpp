/*
 * Cuts, replaces, searches and quotes text, recognises media addresses, and words a file's
 * version, keeping no state between calls. IsInList builds on ReplaceAll and on the line splitting
 * of Text.h, and QuotePath only decides whether QuoteArgument wraps. The version functions turn a
 * missing result from VersionResource.h into an empty text.
 */
#include "util/Utils.h"

#include "util/Text.h"
#include "util/VersionResource.h"

namespace orv {

std::string CutToken(std::string& text, char separator) {
  const size_t at = text.find(separator);
  if (at == std::string::npos) {
    std::string token;
    // The swap leaves `text` empty. "a" and "a;" both leave nothing behind, so a loop that runs
    // until `text` is empty sees no empty last token.
    token.swap(text);
    return token;
  }
  std::string token = text.substr(0, at);
  text.erase(0, at + 1);
  return token;
}

void ReplaceAll(std::string& text, std::string_view find, std::string_view replacement) {
  // An empty `find` would match at every position without moving forward.
  if (find.empty()) return;
  std::string result;
  size_t from = 0;
  // The search resumes behind each match in the untouched source: "aaa" with "aa" replaced by "b"
  // gives "ba".
  for (size_t at = text.find(find); at != std::string::npos; at = text.find(find, from)) {
    result.append(text, from, at - from);
    result += replacement;
    from = at + find.size();
  }
  // `find` is not empty, so 0 here means that nothing matched and `text` can stay as it is.
  if (from == 0) return;
  result.append(text, from, std::string::npos);
  text.swap(result);
}

// An empty `item` matches the gap in "a;;b" but nothing in "a;b;", because the splitting adds no
// line after a final break.
bool IsInList(std::string_view item, std::string_view list) {
  std::string lines(list);
  ReplaceAll(lines, ";", "\n");
  for (const std::string& entry : SplitLines(lines)) {
    if (EqualsIgnoringCase(entry, item)) return true;
  }
  return false;
}

std::string FileVersionNumber(const std::string& file_name) {
  const std::optional<FixedFileVersion> fixed = ReadFixedFileVersion(file_name);
  if (!fixed) return {};
  // Each 32-bit half packs two 16-bit numbers: 0x00020005 and 0x00010000 give "2.5.1". The lowest
  // word is left out.
  return std::to_string(fixed->file_version_ms >> 16) + "." +
         std::to_string(fixed->file_version_ms & 0xFFFF) + "." +
         std::to_string(fixed->file_version_ls >> 16);
}

std::string FileVersionString(const std::string& file_name, std::string_view name) {
  return ReadVersionString(file_name, name).value_or(std::string());
}

std::string CommandProgramPath(std::string_view command) {
  const std::string_view trimmed = Trim(command);
  // An empty text also returns here, so front() below has a character to read.
  if (trimmed.find(' ') == std::string_view::npos) return std::string(trimmed);
  if (trimmed.front() == '"') {
    const size_t closing = trimmed.find('"', 1);
    if (closing == std::string_view::npos) return {};
    return std::string(trimmed.substr(1, closing - 1));
  }
  return std::string(trimmed.substr(0, trimmed.find(' ')));
}

bool IsUrl(std::string_view text) {
  const size_t at = text.find("://");
  if (at == std::string_view::npos) return false;
  // The whole text before "://" must be a known scheme, so a leading blank makes the answer false.
  const std::string_view scheme = text.substr(0, at);
  for (const std::string_view known : {"http", "ftp", "mms", "rtsp", "rtp"}) {
    if (EqualsIgnoringCase(scheme, known)) return true;
  }
  return false;
}

bool IsDvdMedia(std::string_view text) {
  // Nearly every entry is told apart by its first letter.
  return !text.empty() && (text[0] == 'd' || text[0] == 'D') &&
         StartsWithIgnoringCase(text, "dvd://");
}

std::string QuoteArgument(std::string_view text, bool wrap) {
  std::string quoted = wrap ? "\"" : "";
  size_t backslashes = 0;
  for (const char c : text) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count only in front of a double quote: there they are doubled, and one
    // more makes the quote a literal one.
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  // Inside quotes the closing quote follows, so a trailing run is doubled as well.
  quoted.append(wrap ? backslashes * 2 : backslashes, '\\');
  if (wrap) quoted += '"';
  return quoted;
}

std::string QuotePath(std::string_view text) {
  // An empty text has no blank, so it comes back empty rather than as a pair of quotes.
  return QuoteArgument(text, text.find_first_of(" \t") != std::string_view::npos);
}

}  // namespace orv
