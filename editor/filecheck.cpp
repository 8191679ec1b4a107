/*
 * Snapshots a track file and refuses a save when the file changed or the lyrics run too long.
 */
#include "editor/filecheck.h"

#include "support/strutil.h"

TFileState TFileState::Of(const std::string& Name) {
  TFileState S;
  S.Stamp = GetFileStamp(Name);
  // Either lookup failing yields the default, missing state.
  if (S.Stamp == -1 || !FileIdentity(Name, S.Id)) return TFileState{};
  return S;
}

std::string SaveRefusal(const TFileState& Read, const std::string& Name, int LyricsLength) {
  if (!(TFileState::Of(Name) == Read) || !Read.Exists()) return "File Changed since read ! Can't save changes !";
  if (LyricsLength > kMaxLyricsLength) return "Lyrics is more then 99999 chars long ! Can't save !";
  return {};
}
