/*
 * Asks fontconfig for the installed scalable fonts and answers two questions from them: which full
 * names can be chosen, and which file holds the font of a given name. InstalledFonts builds the
 * list for both; ListFonts reduces it to names, while FontFileOf searches only the fonts that
 * PlayerDrawsFromFile accepts. Nothing is kept between calls, so a name listed earlier may have no
 * file later. FontsFolder stands apart and looks only at the file system.
 */
#include "settings/Fontsel.h"

#include <fontconfig/fontconfig.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "settings/FontTable.h"

namespace orv {
namespace {

struct InstalledFont {
  std::string name;
  std::string file;
};

// This deleter and the three below call fontconfig's own destroy functions, so that an early
// return in InstalledFonts frees whatever was made before it.
struct ConfigDeleter {
  void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
struct PatternDeleter {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct ObjectSetDeleter {
  void operator()(FcObjectSet* set) const { FcObjectSetDestroy(set); }
};
struct FontSetDeleter {
  void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};

// Takes only the first value of a property that may have several. The text belongs to the pattern,
// so it is copied out before the font set goes.
std::optional<std::string> StringOf(FcPattern* font, const char* object) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(font, object, 0, &value) != FcResultMatch || value == nullptr) {
    return std::nullopt;
  }
  return std::string(reinterpret_cast<const char*>(value));
}

// A missing format is nullopt, which differs from both names and so is refused. Index 0 is the
// first face of a file; later faces of a collection are refused, since FontFileOf returns a bare
// path that could not tell them apart.
bool PlayerDrawsFromFile(FcPattern* font) {
  const std::optional<std::string> format = StringOf(font, FC_FONTFORMAT);
  if (format != "TrueType" && format != "CFF") return false;
  int index = -1;
  return FcPatternGetInteger(font, FC_INDEX, 0, &index) == FcResultMatch && index == 0;
}

// Each call loads the configuration anew: fonts installed while the program runs show up,
// and FONTCONFIG_FILE is honoured as it is now.
std::optional<std::vector<InstalledFont>> InstalledFonts(bool truetype_only) {
  const std::unique_ptr<FcConfig, ConfigDeleter> config(FcInitLoadConfigAndFonts());
  if (!config) return std::nullopt;
  const std::unique_ptr<FcPattern, PatternDeleter> pattern(FcPatternCreate());
  if (!pattern) return std::nullopt;
  FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
  // The listed fonts carry only the properties named here: one that is read below must be added
  // here too.
  const std::unique_ptr<FcObjectSet, ObjectSetDeleter> objects(
      FcObjectSetBuild(FC_FULLNAME, FC_FILE, FC_FONTFORMAT, FC_INDEX, nullptr));
  if (!objects) return std::nullopt;
  const std::unique_ptr<FcFontSet, FontSetDeleter> fonts(
      FcFontList(config.get(), pattern.get(), objects.get()));
  if (!fonts) return std::nullopt;
  // From here on an empty result means that no font fits, while nullopt means that fontconfig
  // failed.
  std::vector<InstalledFont> result;
  for (int i = 0; i < fonts->nfont; ++i) {
    FcPattern* font = fonts->fonts[i];
    if (truetype_only && !PlayerDrawsFromFile(font)) continue;
    std::optional<std::string> name = StringOf(font, FC_FULLNAME);
    std::optional<std::string> file = StringOf(font, FC_FILE);
    if (!name || name->empty() || !file) continue;
    result.push_back({std::move(*name), std::move(*file)});
  }
  return result;
}

}  // namespace

// On failure `list` keeps its old contents.
bool ListFonts(std::vector<std::string>& list, bool truetype_only) {
  const std::optional<std::vector<InstalledFont>> fonts = InstalledFonts(truetype_only);
  if (!fonts) return false;
  std::vector<std::string> names;
  names.reserve(fonts->size());
  for (const InstalledFont& font : *fonts) names.push_back(font.name);
  list = SortedUniqueNames(std::move(names));
  return true;
}

std::string FontFileOf(const std::string& name) {
  if (name.empty()) return {};
  // Always the restricted list: a name that ListFonts gave with `truetype_only` false may find no
  // file here and yield an empty string.
  const std::optional<std::vector<InstalledFont>> fonts = InstalledFonts(true);
  if (!fonts) return {};
  // Copies of one font in two folders share the name; the first path in byte order is taken,
  // so that the answer does not change from call to call.
  std::string file;
  for (const InstalledFont& font : *fonts) {
    if (font.name == name && (file.empty() || font.file < file)) file = font.file;
  }
  return file;
}

std::string FontsFolder(const std::string& home, const std::string& data_home) {
  // A relative or empty `data_home` is passed over: with "" and the home "/home/u" the folder
  // tried is "/home/u/.local/share/fonts".
  const std::string data = data_home.starts_with('/') ? data_home
                           : home.empty()             ? std::string()
                                                      : home + "/.local/share";
  if (!data.empty()) {
    const std::string user_fonts = data + "/fonts";
    struct stat st {};
    if (::stat(user_fonts.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return user_fonts;
  }
  return "/usr/share/fonts";
}

}  // namespace orv
