// The desktop's mimeapps.list, which the user and other programs write too: any text either
// is refused or reads back byte for byte, and setting this program's line for a type and
// taking it back again leaves the file exactly as it was, every other line included.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "settings/MimeAppsList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input = orv::fuzz::AsText(data, size);
  // The first line names the type to edit; the rest is the file.
  const size_t end = input.find('\n');
  if (end == std::string_view::npos) return 0;
  const std::string type(input.substr(0, end));
  const std::string_view text = input.substr(end + 1);

  std::optional<orv::MimeAppsList> list = orv::MimeAppsList::Parse(text);
  if (!list) return 0;
  ORV_FUZZ_CHECK(list->Text() == text);
  for (const char* group :
       {orv::kDefaultApplications, orv::kAddedAssociations, orv::kRemovedAssociations}) {
    for (const std::string& id : list->Entries(group, type)) {
      ORV_FUZZ_CHECK(!id.empty() && id.find(';') == std::string::npos);
    }
  }
  // Only a type name is ever written: no blanks, control characters or key-file syntax.
  const bool type_name = !type.empty() && std::all_of(type.begin(), type.end(), [](char c) {
    return static_cast<unsigned char>(c) > ' ' && c != 0x7f &&
           std::string_view("=[]#;").find(c) == std::string_view::npos;
  });
  if (!type_name) return 0;
  const std::string ours = type + "=orvane.desktop;";
  const std::optional<std::string> before = list->Line(orv::kDefaultApplications, type);
  const bool made = list->SetLine(orv::kDefaultApplications, type, ours);
  ORV_FUZZ_CHECK(list->Line(orv::kDefaultApplications, type) == ours);
  ORV_FUZZ_CHECK(list->Entries(orv::kDefaultApplications, type).front() == "orvane.desktop");
  // What was written reads again as a key file with the same line in it.
  const std::optional<orv::MimeAppsList> written = orv::MimeAppsList::Parse(list->Text());
  ORV_FUZZ_CHECK(written && written->Line(orv::kDefaultApplications, type) == ours);
  if (before) {
    list->SetLine(orv::kDefaultApplications, type, *before);
  } else {
    ORV_FUZZ_CHECK(list->RemoveLine(orv::kDefaultApplications, type));
    if (made) list->RemoveEmptyGroup(orv::kDefaultApplications);
  }
  ORV_FUZZ_CHECK(list->Text() == text);
  return 0;
}
