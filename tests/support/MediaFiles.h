// Small media files made by the tests themselves.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace orv::testing {

// An uncompressed YUV4MPEG2 clip whose frames fade from dark to light.
inline void WriteY4m(const std::string& path, int width, int height, int frames, int fps = 25) {
  std::ofstream out(path, std::ios::binary);
  out << "YUV4MPEG2 W" << width << " H" << height << " F" << fps << ":1 Ip A1:1 C420jpeg\n";
  const std::string chroma(static_cast<size_t>(width * height / 2), '\x80');
  for (int i = 0; i < frames; ++i) {
    out << "FRAME\n";
    out << std::string(static_cast<size_t>(width * height), static_cast<char>(16 + i * 7 % 200));
    out << chroma;
  }
}

// A 16-bit PCM WAV file; `sample(frame, channel)` gives each sample in -1..1 (clamped).
template <typename Sample>
void WritePcmWav(const std::string& path, int rate, int channels, uint32_t frames, Sample sample) {
  const auto put32 = [](std::ofstream& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.put(static_cast<char>(v >> (8 * i) & 0xFF));
  };
  const auto put16 = [](std::ofstream& out, uint16_t v) {
    out.put(static_cast<char>(v & 0xFF));
    out.put(static_cast<char>(v >> 8));
  };
  const auto block = static_cast<uint32_t>(channels * 2);
  std::ofstream out(path, std::ios::binary);
  out << "RIFF";
  put32(out, 36 + frames * block);
  out << "WAVEfmt ";
  put32(out, 16);
  put16(out, 1);
  put16(out, static_cast<uint16_t>(channels));
  put32(out, static_cast<uint32_t>(rate));
  put32(out, static_cast<uint32_t>(rate) * block);
  put16(out, static_cast<uint16_t>(block));
  put16(out, 16);
  out << "data";
  put32(out, frames * block);
  for (uint32_t i = 0; i < frames; ++i) {
    for (int channel = 0; channel < channels; ++channel) {
      const double value = std::clamp(static_cast<double>(sample(i, channel)), -1.0, 1.0);
      put16(out, static_cast<uint16_t>(static_cast<int16_t>(std::lround(value * 32767))));
    }
  }
}

// A 16-bit stereo PCM WAV file with a quiet tone.
inline void WriteWav(const std::string& path, double seconds, int rate = 8000) {
  WritePcmWav(path, rate, 2, static_cast<uint32_t>(seconds * rate),
              [](uint32_t i, int) { return std::trunc(6000 * std::sin(i * 0.1)) / 32767; });
}

// One sine of a tone file: its frequency and its peak amplitude (1 is full scale).
struct Tone {
  double hertz;
  double amplitude;
};

// A 16-bit PCM WAV file holding the sum of the tones, the same on every channel. Keep the
// amplitudes' sum well below 1 where a filter may boost them, or the peaks clip.
inline void WriteTones(const std::string& path, const std::vector<Tone>& tones, double seconds,
                       int rate = 44100, int channels = 2) {
  constexpr double kTwoPi = 6.283185307179586;
  WritePcmWav(path, rate, channels, static_cast<uint32_t>(seconds * rate), [&](uint32_t i, int) {
    double value = 0;
    for (const Tone& tone : tones) {
      value += tone.amplitude * std::sin(kTwoPi * tone.hertz * i / rate);
    }
    return value;
  });
}

}  // namespace orv::testing
