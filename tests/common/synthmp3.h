// A tiny MP3 track of any length for tests and benchmarks: a first MPEG-1
// Layer III frame (128 kbit/s, 44.1 kHz, stereo) holding a Xing header that
// states the frame count, then two silent frames. Readers of the length take
// it from the Xing header, so the file stays about 1.3 KB whatever the length.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

inline std::string SyntheticMp3(double Seconds) {
  constexpr std::size_t kFrameBytes = 417;  // 144 * 128000 / 44100
  const std::string Header("\xFF\xFB\x90\x00", 4);
  const auto Frames = static_cast<std::uint32_t>(std::lround(Seconds * 44100.0 / 1152.0));
  const std::uint32_t Bytes = Frames * kFrameBytes;
  auto Be32 = [](std::uint32_t V) {
    return std::string{static_cast<char>(V >> 24), static_cast<char>(V >> 16), static_cast<char>(V >> 8),
                       static_cast<char>(V)};
  };
  std::string First = Header + std::string(32, '\0') + "Xing" + Be32(3) + Be32(Frames) + Be32(Bytes);
  First.resize(kFrameBytes, '\0');
  std::string Silent = Header;
  Silent.resize(kFrameBytes, '\0');
  return First + Silent + Silent;
}
