// Fuzz target: the save journal as found on disk, hostile or damaged.
//
// DecodeJournal never fails to refuse: what it accepts encodes back to exactly
// the same bytes and keeps to the journal's limits. Then the same bytes, and a
// variant made to belong to a scratch track (its inode, fresh checksums), are
// replayed onto that track: the bytes in front of the journal's start never
// change but for the front range a journal may carry, and the track is either
// untouched or exactly prefix (with the front range) + area.
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/tags/fuzzfiles.h"
#include "platform/posixfile.h"
#include "platform/tailjournal.h"

namespace {

const std::string& Folder() {
  static const std::string F = [] {
    std::string Base = fuzzfiles::ScratchBase("journal");
    ::mkdir(Base.c_str(), 0700);
    return Base;
  }();
  return F;
}

// Replays Bytes as the journal of a scratch track of Size bytes and checks the outcome.
void Replay(const std::string& Bytes, std::size_t Size) {
  const std::string Track = Folder() + "/t.mp3";
  const std::string Journal = JournalBesidePath(Track);
  std::string Before(Size, '\0');
  for (std::size_t I = 0; I < Size; ++I) Before[I] = static_cast<char>(I * 31 + 7);
  fuzzfiles::WriteWhole(Track, reinterpret_cast<const uint8_t*>(Before.data()), Before.size());
  fuzzfiles::WriteWhole(Journal, reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size());
  const int Fd = FileOpen(Track, false);
  FUZZ_CHECK(Fd >= 0);
  std::string Why;
  const TReplay R = JournalReplay(Fd, Journal, false, Why);
  FileClose(Fd);
  const std::string After = fuzzfiles::ReadWhole(Track);
  struct stat St;
  const bool JournalLeft = ::lstat(Journal.c_str(), &St) == 0;
  TTailJournal J;
  const bool Whole = DecodeJournal(Bytes, J);
  if (R == TReplay::Replayed) {
    FUZZ_CHECK(Whole);
    std::string Front = Before.substr(0, static_cast<std::size_t>(J.Start));
    if (!J.Front.empty()) Front.replace(static_cast<std::size_t>(J.FrontAt), J.Front.size(), J.Front);
    FUZZ_CHECK(After.size() == static_cast<std::size_t>(J.Start) + J.Area.size());
    FUZZ_CHECK(After.compare(0, J.Start, Front) == 0);
    FUZZ_CHECK(After.compare(J.Start, std::string::npos, J.Area) == 0);
    FUZZ_CHECK(!JournalLeft);
  } else {
    FUZZ_CHECK(After == Before);
    FUZZ_CHECK(!Why.empty());
    if (R == TReplay::Invalid || R == TReplay::Foreign) FUZZ_CHECK(!JournalLeft);
  }
  ::unlink(Journal.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  const std::string Bytes(reinterpret_cast<const char*>(Data), Size);
  TTailJournal J;
  std::string Why;
  if (DecodeJournal(Bytes, J, &Why)) {
    FUZZ_CHECK(EncodeJournal(J) == Bytes);
    FUZZ_CHECK(J.Start >= 0 && J.OldSize >= J.Start && J.OldSize - J.Start <= kJournalMaxArea);
    FUZZ_CHECK(!J.Area.empty() && static_cast<int64_t>(J.Area.size()) <= kJournalMaxArea);
    FUZZ_CHECK(J.GuardSize <= kJournalMaxGuard && J.GuardSize <= J.Start);
    FUZZ_CHECK(J.Front.empty() || J.FrontAt + static_cast<int64_t>(J.Front.size()) <= J.Start - J.GuardSize);
    FUZZ_CHECK(!J.Track.empty() && J.Track[0] == '/');
  } else {
    FUZZ_CHECK(!Why.empty());
  }

  // The scratch track's size comes from the input, so that sizes and starts meet.
  const std::size_t TrackSize = Size > 0 ? 4096 + Data[0] * 64 : 8192;
  Replay(Bytes, TrackSize);
  if (!DecodeJournal(Bytes, J)) return 0;
  // Made to belong to the track: inode, and a guard over the bytes in front.
  struct stat St;
  const std::string Track = Folder() + "/t.mp3";
  FUZZ_CHECK(::stat(Track.c_str(), &St) == 0);
  J.Inode = static_cast<uint64_t>(St.st_ino);
  if (J.Start <= static_cast<int64_t>(TrackSize)) {
    std::string Before(TrackSize, '\0');
    for (std::size_t I = 0; I < TrackSize; ++I) Before[I] = static_cast<char>(I * 31 + 7);
    J.GuardSize = static_cast<uint32_t>(std::min<int64_t>(J.GuardSize, J.Start));
    J.GuardCrc = JournalCrc(std::string_view(Before).substr(J.Start - J.GuardSize, J.GuardSize));
  }
  Replay(EncodeJournal(J), TrackSize);
  return 0;
}
