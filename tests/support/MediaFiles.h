// Small media files made by the tests themselves.
#pragma once

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>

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

// A 16-bit stereo PCM WAV file with a quiet tone.
inline void WriteWav(const std::string& path, double seconds, int rate = 8000) {
  const auto samples = static_cast<uint32_t>(seconds * rate);
  const auto put32 = [](std::ofstream& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.put(static_cast<char>(v >> (8 * i) & 0xFF));
  };
  const auto put16 = [](std::ofstream& out, uint16_t v) {
    out.put(static_cast<char>(v & 0xFF));
    out.put(static_cast<char>(v >> 8));
  };
  std::ofstream out(path, std::ios::binary);
  out << "RIFF";
  put32(out, 36 + samples * 4);
  out << "WAVEfmt ";
  put32(out, 16);
  put16(out, 1);
  put16(out, 2);
  put32(out, static_cast<uint32_t>(rate));
  put32(out, static_cast<uint32_t>(rate) * 4);
  put16(out, 4);
  put16(out, 16);
  out << "data";
  put32(out, samples * 4);
  for (uint32_t i = 0; i < samples; ++i) {
    const auto value = static_cast<uint16_t>(static_cast<int16_t>(6000 * std::sin(i * 0.1)));
    put16(out, value);
    put16(out, value);
  }
}

}  // namespace orv::testing
