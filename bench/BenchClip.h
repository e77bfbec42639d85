// A clip for the benchmarks that play: a test picture of `size` at 25 frames a second in
// MPEG-4 and a 440 Hz tone, `seconds` long, made by ffmpeg at `path`. False when ffmpeg is
// missing or made nothing.
#pragma once

#include <chrono>
#include <string>

#include "SubprocessOutput.h"
#include "platform/Subprocess.h"

namespace orv::bench {

inline bool MakeClip(const std::string& path, int seconds, const std::string& size = "320x240") {
  const std::string ffmpeg = orv::testing::ProgramOnPath("ffmpeg").value_or("");
  if (ffmpeg.empty()) return false;
  const std::string length = std::to_string(seconds);
  int error = 0;
  auto run = orv::Subprocess::Start(
      {ffmpeg,
       {"-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
        "testsrc=size=" + size + ":rate=25:duration=" + length, "-f", "lavfi", "-i",
        "sine=frequency=440:duration=" + length + ":sample_rate=44100", "-c:v", "mpeg4", "-c:a",
        "pcm_s16le", "-ac", "2", path},
       ""},
      &error);
  if (!run) return false;
  orv::testing::ReadOutput(*run, std::chrono::minutes(5));
  return run->Wait(-1) == 0;
}

}  // namespace orv::bench
