// Language files: any file loads as a language, every text it holds is looked up, with the
// English file and the built-in texts beneath it, and the language list names it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "core/IniFile.h"
#include "localization/Langunit.h"

namespace {

constexpr std::string_view kEnglish =
    "[Lang]\r\nName=English\r\n[Main]\r\n1=Start\r\n2=Two\\nlines\r\n[Errors]\r\n1=Error %e\r\n";

// The two characters backslash and n never survive a lookup.
void CheckText(const std::string& text) { ORV_FUZZ_CHECK(text.find("\\n") == std::string::npos); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = [] {
    const std::string program = orv::fuzz::ScratchFolder() + "program/";
    std::filesystem::create_directories(program + "lang");
    orv::fuzz::WriteBytes(program + "lang/enu.lng", kEnglish);
    return program;
  }();
  const std::string_view text = orv::fuzz::AsText(data, size);
  orv::fuzz::WriteBytes(folder + "lang/xx.lng", text);

  orv::LanguageState state;
  state.SetProgramFolder(folder);
  ORV_FUZZ_CHECK(state.LoadLanguage("xx"));
  ORV_FUZZ_CHECK(state.CurrentLanguage() == "xx");

  orv::IniFile file;
  file.SetText(text);
  for (const std::string& section : file.ReadSections()) {
    for (const std::string& key : file.ReadSection(section)) {
      const std::string found = state.LangText(section, key, "built-in");
      CheckText(found);
      if (!file.Value(section, key)) ORV_FUZZ_CHECK(found == "built-in");
      CheckText(state.LangTextFallback(section, key));
    }
  }
  for (const auto& [section, key] : {std::pair{"Main", "1"}, {"Main", "2"}, {"Errors", "1"}}) {
    const std::string fallback = state.LangTextFallback(section, key);
    CheckText(fallback);
    ORV_FUZZ_CHECK(!fallback.empty());  // English fills what the file lacks
  }

  const orv::LanguageState::LanguageList list = state.ListLanguages();
  ORV_FUZZ_CHECK(list.entries.size() == 3 && state.LanguageCodes().size() == 2);
  ORV_FUZZ_CHECK(list.selected == 2);
  ORV_FUZZ_CHECK(list.entries[2] == file.ReadString("Lang", "Name", "xx"));
  ORV_FUZZ_CHECK(state.ChangeLanguage(1) && state.CurrentLanguage() == "enu");
  ORV_FUZZ_CHECK(state.ChangeLanguage(0) && state.CurrentLanguage().empty());
  ORV_FUZZ_CHECK(state.LangText("Main", "1", "Indítás") == "Indítás");
  return 0;
}
