// The store of positions: any text reads as at most its bound of well-formed entries, each
// name once; what it writes reads back as the same entries; and any bytes of the input taken
// as a name come back from their written form unchanged.
#include <set>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "core/IniFile.h"
#include "playback/ResumePositions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = orv::fuzz::AsText(data, size);
  orv::IniFile file;
  file.SetText(text);
  const std::vector<orv::KeptPosition> kept = orv::ReadKeptPositions(file);
  ORV_FUZZ_CHECK(kept.size() <= orv::kResumeMaxKept);
  std::set<std::string> names;
  for (const orv::KeptPosition& entry : kept) {
    ORV_FUZZ_CHECK(!entry.media.empty());
    ORV_FUZZ_CHECK(entry.seconds >= 0 && entry.seconds <= orv::kResumeMaxSeconds);
    ORV_FUZZ_CHECK(names.insert(entry.media).second);
  }

  // Written and read again, the entries keep their names and order; the seconds are kept to
  // the tenth.
  orv::IniFile written;
  orv::WriteKeptPositions(kept, written);
  orv::IniFile reread;
  reread.SetText(written.Text());
  const std::vector<orv::KeptPosition> back = orv::ReadKeptPositions(reread);
  ORV_FUZZ_CHECK(back.size() == kept.size());
  for (size_t i = 0; i < back.size(); ++i) {
    ORV_FUZZ_CHECK(back[i].media == kept[i].media);
    // Kept to a tenth of a second: half a tenth at most, give or take the binary fraction
    // (0.35 rounds to 0.4, a shade more than 0.05 away).
    constexpr double kHalfATenth = 0.05 + 1e-9;
    ORV_FUZZ_CHECK(back[i].seconds - kept[i].seconds <= kHalfATenth &&
                   kept[i].seconds - back[i].seconds <= kHalfATenth);
  }

  if (!text.empty()) {
    const std::string encoded = orv::EncodeResumeName(text);
    ORV_FUZZ_CHECK(!orv::HasLineBreak(encoded));
    ORV_FUZZ_CHECK(orv::DecodeResumeName(encoded) == std::string(text));
  }
  return 0;
}
