// The INI store: any text loads; its saved form loads into the same document, and every
// lookup answers as a plain walk over the lines would.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "core/IniFile.h"
#include "util/Text.h"

namespace {

struct Section {
  std::string name;
  std::vector<std::string> lines;
};

// The saved form read line by line: "[Name]", its lines, one empty line. Neither names nor
// lines can hold a line break, so the split is exact.
std::vector<Section> SavedSections(std::string_view text) {
  std::vector<Section> sections;
  bool in_section = false;
  while (!text.empty()) {
    const size_t end = text.find("\r\n");
    ORV_FUZZ_CHECK(end != std::string_view::npos);  // every line ends with CR LF
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 2);
    if (!in_section) {
      ORV_FUZZ_CHECK(line.size() >= 2 && line.front() == '[' && line.back() == ']');
      sections.push_back({std::string(line.substr(1, line.size() - 2)), {}});
      in_section = true;
    } else if (line.empty()) {
      in_section = false;
    } else {
      sections.back().lines.emplace_back(line);
    }
  }
  ORV_FUZZ_CHECK(!in_section);
  return sections;
}

// The value of the first line keyed `key` in the first section named `name`.
std::optional<std::string> WalkedValue(const std::vector<Section>& sections, std::string_view name,
                                       std::string_view key) {
  for (const Section& section : sections) {
    if (!orv::EqualsIgnoringCase(section.name, name)) continue;
    for (const std::string& line : section.lines) {
      const std::optional<std::string_view> line_key = orv::LineKey(line);
      if (line_key && orv::EqualsIgnoringCase(*line_key, key)) {
        return line.substr(line_key->size() + 1);
      }
    }
    return std::nullopt;
  }
  return std::nullopt;
}

void CheckLookups(const orv::IniFile& ini, const std::vector<Section>& sections) {
  std::vector<std::string> names;
  for (const Section& section : sections) names.push_back(section.name);
  ORV_FUZZ_CHECK(ini.ReadSections() == names);
  for (const Section& section : sections) {
    ORV_FUZZ_CHECK(ini.SectionExists(section.name));
    for (const std::string& line : section.lines) {
      const std::string_view key = orv::LineKey(line).value_or(line);
      ORV_FUZZ_CHECK(ini.Value(section.name, key) == WalkedValue(sections, section.name, key));
      ini.ReadInteger(section.name, key, 0);
      ini.ReadFloat(section.name, key, 0);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  orv::IniFile loaded;
  loaded.SetText(orv::fuzz::AsText(data, size));
  const std::string saved = loaded.Text();
  const std::vector<Section> sections = SavedSections(saved);
  CheckLookups(loaded, sections);

  orv::IniFile reloaded;
  reloaded.SetText(saved);
  ORV_FUZZ_CHECK(reloaded.Text() == saved);
  CheckLookups(reloaded, sections);

  // Writing over a key of the file and adding one keep every other line and save the same way.
  if (sections.empty()) return 0;
  const Section& first = sections.front();
  std::string key = "Added";
  for (const std::string& line : first.lines) {
    if (const std::optional<std::string_view> line_key = orv::LineKey(line)) {
      key = std::string(*line_key);
      break;
    }
  }
  // The added key is another than the one written over (keys match in any case).
  const std::string added = orv::AsciiLower(key) == "added 2" ? "Added 3" : "Added 2";
  reloaded.WriteString(first.name, key, "written");
  reloaded.WriteInteger(first.name, added, -7);
  ORV_FUZZ_CHECK(reloaded.Value(first.name, key) == "written");
  ORV_FUZZ_CHECK(reloaded.ReadInteger(first.name, added, 0) == -7);
  orv::IniFile written;
  written.SetText(reloaded.Text());
  ORV_FUZZ_CHECK(written.Text() == reloaded.Text());
  CheckLookups(written, SavedSections(written.Text()));

  reloaded.EraseSection(first.name);
  const std::vector<Section> rest(sections.begin() + 1, sections.end());
  ORV_FUZZ_CHECK(SavedSections(reloaded.Text()).size() == rest.size());
  CheckLookups(reloaded, rest);
  return 0;
}
