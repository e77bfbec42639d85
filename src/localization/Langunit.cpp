/*
 * Looks up interface texts by section and key in INI files, falling back from the current language
 * to English. Loading a code opens its file and, unless the code is "enu", the English one too;
 * lookups read whichever are open. Listing the folder fills codes_, so the list has to be built
 * before a switch to an index other than 0 can succeed.
 */
#include "localization/Langunit.h"

#include <algorithm>

#include "util/FileIo.h"
#include "util/PathRules.h"
#include "util/Text.h"
#include "util/Utils.h"

namespace orv {
namespace {

constexpr std::string_view kEnglish = "enu";

std::string Unescaped(std::string text) {
  ReplaceAll(text, "\\n", "\n");
  return text;
}

}  // namespace

void LanguageState::SetProgramFolder(std::string program_folder) {
  program_folder_ = std::move(program_folder);
}

// The folder is joined as it stands, so it must already end in a delimiter.
std::string LanguageState::LanguagePath(std::string_view code) const {
  return program_folder_ + "lang" + PathDelimiter() + std::string(code) + ".lng";
}

bool LanguageState::LoadLanguage(const std::string& code) {
  if (code != kEnglish) {
    english_file_ = IniFile::Open(LanguagePath(kEnglish));
    if (!english_file_) {
      current_.clear();
      return false;
    }
  }
  language_file_ = IniFile::Open(LanguagePath(code));
  if (!language_file_) {
    current_.clear();
    return false;
  }
  current_ = code;
  return true;
}

void LanguageState::UnloadLanguage() {
  language_file_.reset();
  english_file_.reset();
  current_.clear();
}

std::string LanguageState::LangText(std::string_view section, std::string_view key,
                                    std::string_view default_text) const {
  if (!language_file_) return Unescaped(std::string(default_text));
  return Unescaped(language_file_->ReadString(section, key, default_text));
}

std::string LanguageState::LangTextFallback(std::string_view section, std::string_view key) const {
  std::string text = LangText(section, key, "");
  // Loading the empty code opens English too, so the test of current_ is what keeps English texts
  // out of the built-in language.
  if (text.empty() && english_file_ && !current_.empty()) {
    text = Unescaped(english_file_->ReadString(section, key, ""));
  }
  return text;
}

LanguageState::LanguageList LanguageState::ListLanguages() {
  LanguageList list{{std::string(kBuiltInLanguageEntry)}, 0};
  codes_.clear();
  std::vector<std::string> files = VisibleFiles(program_folder_ + "lang");
  // Windows names its files without regard to case, and so lists "ENU.LNG" for "*.lng".
  std::erase_if(files, [](const std::string& name) {
    const std::string_view extension = FileExtension(name);
    return kNativePathStyle == PathStyle::kWindows ? !EqualsIgnoringCase(extension, ".lng")
                                                   : extension != ".lng";
  });
  std::sort(files.begin(), files.end());
  for (const std::string& file : files) {
    // Drops the four characters of the extension: "deu.lng" becomes "deu".
    const std::string code = file.substr(0, file.size() - 4);
    const std::optional<IniFile> ini = IniFile::Open(LanguagePath(code));
    codes_.push_back(code);
    list.entries.push_back(ini ? ini->ReadString("Lang", "Name", code) : code);
    // The built-in entry stands first, so codes_[k] belongs to entries[k + 1]; without a match
    // selected stays 0.
    if (code == current_) list.selected = static_cast<int>(list.entries.size()) - 1;
  }
  return list;
}

bool LanguageState::ChangeLanguage(int index) {
  std::string code;
  if (index != 0) {
    if (codes_.empty() || index < 1 || static_cast<size_t>(index) > codes_.size()) return false;
    // With codes_ holding "deu" and "enu", index 2 takes codes_[1], "enu".
    code = codes_[static_cast<size_t>(index) - 1];
  }
  if (code == current_) return false;
  // LoadLanguage does not touch english_file_ for "enu", nor language_file_ when English fails to
  // open; closing both first keeps the previous language out of later lookups.
  UnloadLanguage();
  LoadLanguage(code);
  return true;
}

LanguageState& Languages() {
  static LanguageState state;
  return state;
}

std::string LangText(std::string_view section, std::string_view key,
                     std::string_view default_text) {
  return Languages().LangText(section, key, default_text);
}

std::string LangTextFallback(std::string_view section, std::string_view key) {
  return Languages().LangTextFallback(section, key);
}

}  // namespace orv
