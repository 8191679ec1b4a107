#include "editor/filecheck.h"

#include "support/strutil.h"

#include <sys/stat.h>

TFileState TFileState::Of(const std::string& Name) {
  TFileState S;
  S.Stamp = GetFileStamp(Name);
  struct stat St {};
  if (S.Stamp == -1 || ::stat(Name.c_str(), &St) != 0) return TFileState{};
  S.Size = St.st_size;
  S.MTimeNs = static_cast<std::int64_t>(St.st_mtim.tv_sec) * 1000000000 + St.st_mtim.tv_nsec;
  S.Inode = St.st_ino;
  S.Device = St.st_dev;
  return S;
}

std::string SaveRefusal(const TFileState& Read, const std::string& Name, int LyricsLength) {
  if (!(TFileState::Of(Name) == Read) || !Read.Exists()) return "File Changed since read ! Can't save changes !";
  if (LyricsLength > kMaxLyricsLength) return "Lyrics is more then 99999 chars long ! Can't save !";
  return {};
}
