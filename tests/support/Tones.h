// The level of single tones in a WAV file, for tests that check what a filter did to the sound
// (the files themselves come from WriteTones in MediaFiles.h, or from the player's PCM output).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "MediaFiles.h"
#include "TempFolder.h"

namespace orv::testing {

// One channel of a WAV file, samples in -1..1.
struct WavChannel {
  int rate = 0;
  int channels = 0;
  std::vector<double> samples;
};

// Reads 16-bit PCM and 32-bit float files, also in the extensible wrapping. The player that
// writes with "-ao pcm" leaves the size fields at a huge value when it is stopped before its
// end, so the data runs to the end of the file at most. Nothing when the file is no such WAV.
inline std::optional<WavChannel> ReadWavChannel(const std::string& path, int channel = 0) {
  const std::string bytes = TempFolder::Read(path);
  const auto u16 = [&](size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at]) |
                                 static_cast<uint8_t>(bytes[at + 1]) << 8);
  };
  const auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
    return std::nullopt;
  }
  uint32_t format = 0;
  uint32_t bits = 0;
  WavChannel wav;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id = bytes.substr(at, 4);
    const size_t size = std::min<size_t>(u32(at + 4), bytes.size() - at - 8);
    const size_t body = at + 8;
    if (id == "fmt " && size >= 16) {
      format = u16(body);
      wav.channels = static_cast<int>(u16(body + 2));
      wav.rate = static_cast<int>(u32(body + 4));
      bits = u16(body + 14);
      if (format == 0xFFFE && size >= 26) format = u16(body + 24);  // the sub-format's tag
    }
    if (id == "data") {
      if (wav.channels <= 0 || channel >= wav.channels) return std::nullopt;
      const bool pcm16 = format == 1 && bits == 16;
      const bool float32 = format == 3 && bits == 32;
      if (!pcm16 && !float32) return std::nullopt;
      const size_t width = bits / 8;
      const size_t frame = width * static_cast<size_t>(wav.channels);
      for (size_t f = body; f + frame <= body + size; f += frame) {
        const size_t s = f + width * static_cast<size_t>(channel);
        if (pcm16) {
          wav.samples.push_back(static_cast<int16_t>(u16(s)) / 32768.0);
        } else {
          const uint32_t raw = u32(s);
          float value = 0;
          std::memcpy(&value, &raw, sizeof value);
          wav.samples.push_back(value);
        }
      }
      return wav;
    }
    at = body + size + (size & 1);
  }
  return std::nullopt;
}

// The peak amplitude of the sine at `hertz`, in dB of full scale, over the samples that lie
// more than `skip_seconds` from either end (where a filter is still settling or the player
// fades). A Hann window keeps the other tones of the file out of the figure; evaluated at
// exactly `hertz`, it gives a sine's amplitude whole. -400 when there is nothing to measure.
inline double ToneLevelDb(const WavChannel& wav, double hertz, double skip_seconds = 0.2) {
  constexpr double kTwoPi = 6.283185307179586;
  const auto skip = static_cast<size_t>(skip_seconds * wav.rate);
  if (wav.rate <= 0 || wav.samples.size() <= 2 * skip + 2) return -400;
  const size_t count = wav.samples.size() - 2 * skip;
  // Goertzel's recurrence: the transform at one frequency, without a table of sines.
  const double coefficient = 2 * std::cos(kTwoPi * hertz / wav.rate);
  double previous = 0;
  double before = 0;
  double weights = 0;
  for (size_t i = 0; i < count; ++i) {
    const double weight =
        0.5 - 0.5 * std::cos(kTwoPi * static_cast<double>(i) / static_cast<double>(count - 1));
    weights += weight;
    const double current = weight * wav.samples[skip + i] + coefficient * previous - before;
    before = previous;
    previous = current;
  }
  const double power = previous * previous + before * before - coefficient * previous * before;
  const double amplitude = 2 * std::sqrt(std::max(power, 0.0)) / weights;
  return amplitude > 0 ? 20 * std::log10(amplitude) : -400;
}

}  // namespace orv::testing
