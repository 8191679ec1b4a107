// The publish challenge's proof of work.
//
// The hash state after the prefix is computed once and copied for every
// nonce (OpenSSL's plain SHA-256 state is a small struct; its EVP interface
// would cost an allocation per copy).
#define OPENSSL_SUPPRESS_DEPRECATED
#include "lyricsclient/powsolve.h"

#include <openssl/sha.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace lyrics::lrclib {

namespace {

constexpr std::uint64_t kBlock = 4096;  // nonces a thread takes at a time
constexpr std::uint64_t kNone = UINT64_MAX;

int HexValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

// Decimal digits of N into Buffer (at least 20 bytes); their count.
std::size_t Decimal(std::uint64_t N, char* Buffer) {
  char Tmp[20];
  std::size_t Len = 0;
  do {
    Tmp[Len++] = static_cast<char>('0' + N % 10);
    N /= 10;
  } while (N);
  for (std::size_t I = 0; I < Len; ++I) Buffer[I] = Tmp[Len - 1 - I];
  return Len;
}

bool AtMost(const unsigned char* Hash, const TDigest& Target) {
  return std::lexicographical_compare_three_way(Hash, Hash + 32, Target.begin(), Target.end()) <= 0;
}

}  // namespace

bool ParseTarget(std::string_view Hex, TDigest& Target) {
  if (Hex.size() != 64) return false;
  for (std::size_t I = 0; I < 32; ++I) {
    const int Hi = HexValue(Hex[2 * I]), Lo = HexValue(Hex[2 * I + 1]);
    if (Hi < 0 || Lo < 0) return false;
    Target[I] = static_cast<unsigned char>(Hi * 16 + Lo);
  }
  return true;
}

TDigest Sha256(std::string_view Data) {
  TDigest D;
  SHA256(reinterpret_cast<const unsigned char*>(Data.data()), Data.size(), D.data());
  return D;
}

bool NonceSolves(std::string_view Prefix, std::uint64_t Nonce, const TDigest& Target) {
  const TDigest D = Sha256(std::string(Prefix) + std::to_string(Nonce));
  return AtMost(D.data(), Target);
}

double ExpectedTries(const TDigest& Target) {
  // The target as a fraction of 2^256, from its first 8 bytes (enough for a count).
  double Fraction = 0, Scale = 1.0 / 256;
  for (std::size_t I = 0; I < 8; ++I, Scale /= 256) Fraction += Target[I] * Scale;
  Fraction += Scale * 256;  // the "+ 1" and the bytes left out
  return 1.0 / std::min(Fraction, 1.0);
}

std::string PublishToken(std::string_view Prefix, std::uint64_t Nonce) {
  return std::string(Prefix) + ":" + std::to_string(Nonce);
}

std::optional<std::uint64_t> SolveChallenge(std::string_view Prefix, const TDigest& Target,
                                            const TSolveControl& Control) {
  SHA256_CTX Base;
  SHA256_Init(&Base);
  SHA256_Update(&Base, Prefix.data(), Prefix.size());

  std::atomic<std::uint64_t> NextBlock{0}, Best{kNone}, Tried{0};
  auto Cancelled = [&] { return Control.Cancel && Control.Cancel->Cancelled(); };
  auto Work = [&](bool Reports) {
    auto LastReport = std::chrono::steady_clock::now();
    char Digits[24];
    unsigned char Hash[32];
    for (;;) {
      const std::uint64_t Start = NextBlock.fetch_add(1, std::memory_order_relaxed) * kBlock;
      // Blocks are handed out in order: every block below a solution is done
      // before its thread stops, so the smallest solution wins.
      if (Start >= Best.load(std::memory_order_acquire) || Cancelled()) return;
      for (std::uint64_t N = Start; N < Start + kBlock; ++N) {
        SHA256_CTX C = Base;
        SHA256_Update(&C, Digits, Decimal(N, Digits));
        SHA256_Final(Hash, &C);
        if (AtMost(Hash, Target)) {
          std::uint64_t Seen = Best.load();
          while (N < Seen && !Best.compare_exchange_weak(Seen, N)) {
          }
          break;
        }
      }
      const std::uint64_t Done = Tried.fetch_add(kBlock, std::memory_order_relaxed) + kBlock;
      if (Reports && Control.Progress) {
        const auto Now = std::chrono::steady_clock::now();
        if (Now - LastReport >= std::chrono::milliseconds(50)) {
          LastReport = Now;
          Control.Progress(Done);
        }
      }
    }
  };
  std::vector<std::thread> Helpers;
  for (unsigned I = 1; I < std::max(1u, Control.Threads); ++I) Helpers.emplace_back(Work, false);
  Work(true);
  for (std::thread& T : Helpers) T.join();
  if (Cancelled() || Best.load() == kNone) return std::nullopt;
  if (Control.Progress) Control.Progress(Tried.load());
  return Best.load();
}

}  // namespace lyrics::lrclib
