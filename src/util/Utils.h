// Small stateless helpers that every subsystem calls by name. None of them reports an error:
// a failure ends in an empty text (or false).
#pragma once

#include <string>
#include <string_view>

namespace orv {

// Returns the text before the first `separator` and removes it, with the separator, from
// `text`. Without a separator the whole text is the token and `text` becomes empty.
std::string CutToken(std::string& text, char separator);

// Replaces every occurrence of `find`, left to right; inserted text is never searched again.
void ReplaceAll(std::string& text, std::string_view find, std::string_view replacement);

// True when one entry of the ";"-separated `list` equals `item`, ignoring ASCII case.
// Line breaks inside the list separate entries too; entries are not trimmed.
bool IsInList(std::string_view item, std::string_view list);

// The system's message for one of its error codes (an errno value on POSIX, a GetLastError
// code on Windows) in the user's language, with a trailing line break; empty when the system
// knows no such code.
std::string SystemErrorText(int code);

// "major.minor.release" from the fixed part of a PE file's version resource, or empty.
std::string FileVersionNumber(const std::string& file_name);

// A string value ("FileVersion", ...) of a PE file's version resource in its first
// translation, or empty.
std::string FileVersionString(const std::string& file_name, std::string_view name);

// The program path of a shell command such as "\"C:\\Program Files\\orv.exe\" \"%1\"".
std::string CommandProgramPath(std::string_view command);

// True for texts of the form scheme://... with one of the stream schemes the player reads.
bool IsUrl(std::string_view text);

// True for a DVD title, "dvd://" and a title number, whatever the letter case.
bool IsDvdMedia(std::string_view text);

// `text` written so that the Windows command-line rules read it back as exactly one argument
// (blanks and tabs separate, double quotes group, backslashes escape only a double quote):
// wrapped in double quotes when `wrap` is set, every double quote escaped. A text without
// double quotes and, when wrapped, without trailing backslashes keeps its plain form.
std::string QuoteArgument(std::string_view text, bool wrap);

// A text with a blank or a tab in double quotes, as one argument (see QuoteArgument); any
// other non-empty text unchanged but for its escaped double quotes.
std::string QuotePath(std::string_view text);

}  // namespace orv
