// The language of the user interface: the chosen language file, English as the fallback
// for texts it lacks, and the built-in Hungarian texts beneath both.
//
// Language files are INI files lang/<code>.lng beside the program. Values may hold the two
// characters backslash and n for a line break. [Lang] Name is the language's own name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/IniFile.h"

namespace orv {

inline constexpr std::string_view kBuiltInLanguageEntry = "<magyar>";

// The program-wide language state.
class LanguageState {
 public:
  // Language files are looked up in `program_folder` + "lang/".
  void SetProgramFolder(std::string program_folder);
  const std::string& ProgramFolder() const { return program_folder_; }

  // Opens the language's file (and English, unless it is English) and makes it current.
  // False when a file exists but cannot be read; the code is then empty.
  bool LoadLanguage(const std::string& code);
  void UnloadLanguage();
  const std::string& CurrentLanguage() const { return current_; }

  // The text of the current language file, or `default_text`; "\n" pairs become line feeds.
  std::string LangText(std::string_view section, std::string_view key,
                       std::string_view default_text) const;
  // LangText with an empty default, then English for a language other than the built-in one.
  std::string LangTextFallback(std::string_view section, std::string_view key) const;

  struct LanguageList {
    std::vector<std::string> entries;  // "<magyar>" first, then each file's name
    int selected = 0;                  // the current language's entry
  };
  // Lists the installed languages, in file-name order; fills LanguageCodes().
  LanguageList ListLanguages();
  const std::vector<std::string>& LanguageCodes() const { return codes_; }

  // Switches to the language of list entry `index`; true when the language changed.
  bool ChangeLanguage(int index);

 private:
  std::string LanguagePath(std::string_view code) const;

  std::string program_folder_;
  std::string current_;
  std::optional<IniFile> language_file_;
  std::optional<IniFile> english_file_;
  std::vector<std::string> codes_;
};

// The one language state of the program.
LanguageState& Languages();

// Shorthands for the program-wide state.
std::string LangText(std::string_view section, std::string_view key, std::string_view default_text);
std::string LangTextFallback(std::string_view section, std::string_view key);

}  // namespace orv
