// LRCLIB's publish challenge: find a decimal nonce such that
// SHA-256(prefix + nonce), compared byte by byte, is at most the target. The
// service's usual target takes about 2^24 hashes. SHA-256 is OpenSSL's
// (libcrypto), so the command-line tool solves without Qt.
//
//   lrclib::TDigest Target;
//   if (!lrclib::ParseTarget(Challenge.Target, Target)) ...;
//   auto Nonce = lrclib::SolveChallenge(Challenge.Prefix, Target, {&Token, OnProgress});
//   if (Nonce) Token = lrclib::PublishToken(Challenge.Prefix, *Nonce);
#pragma once

#include "lyricsclient/http.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lyrics::lrclib {

using TDigest = std::array<unsigned char, 32>;

// 64 hexadecimal digits (either case) into their 32 bytes.
bool ParseTarget(std::string_view Hex, TDigest& Target);
TDigest Sha256(std::string_view Data);
// SHA-256(Prefix + decimal Nonce) <= Target, byte by byte.
bool NonceSolves(std::string_view Prefix, std::uint64_t Nonce, const TDigest& Target);
// About how many nonces a solution takes (2^256 / (target + 1)).
double ExpectedTries(const TDigest& Target);
// "prefix:nonce", the X-Publish-Token value.
std::string PublishToken(std::string_view Prefix, std::uint64_t Nonce);

struct TSolveControl {
  TCancel* Cancel = nullptr;  // seen between blocks of a few thousand hashes
  // Told the number of nonces tried so far, about every 50 ms, on the
  // solver's first thread.
  std::function<void(std::uint64_t Tried)> Progress;
  unsigned Threads = 1;  // hashing threads (the calling one among them)
};

// The smallest nonce that solves the challenge (whatever the number of
// threads); nothing when cancelled.
std::optional<std::uint64_t> SolveChallenge(std::string_view Prefix, const TDigest& Target,
                                            const TSolveControl& Control = {});

}  // namespace lyrics::lrclib
