/*
 * Builds and takes apart the TAB-separated image entries, and maps stored image names to files and
 * back against the track's folder. BuildImageEntry and StoredImageName produce what gets stored.
 * SplitImageEntry reverses an entry and resolves its name through ResolveImageName, which in turn
 * uses IsRelativeImageName and the drive test.
 */
#include "dialogs/imageentry.h"

#include "controls/tablist.h"

namespace {

const QChar kTab(9);

// Codes 0..32 dropped at both ends.
QString TrimControls(const QString& S) {
  // B and E close in from both ends; for a string made only of such codes they meet, and the
  // result is empty.
  qsizetype B = 0, E = S.size();
  while (B < E && S[B].unicode() <= 32) ++B;
  while (E > B && S[E - 1].unicode() <= 32) --E;
  return S.mid(B, E - B);
}

QString WithSlash(const QString& Dir) {
  if (Dir.isEmpty() || Dir.endsWith(QLatin1Char('/'))) return Dir;
  return Dir + QLatin1Char('/');
}

// Only the second character is checked, so any letter followed by ":" counts as a drive.
bool HasDrive(const QString& Name) { return Name.size() >= 2 && Name[1] == QLatin1Char(':'); }

QString NoTabs(QString S) { return S.replace(kTab, QLatin1Char(' ')); }

}  // namespace

bool IsRelativeImageName(const QString& Name) {
  if (Name.isEmpty()) return false;
  return Name[0] != QLatin1Char('/') && Name[0] != QLatin1Char('\\') && !HasDrive(Name);
}

QString ResolveImageName(const QString& Name, const QString& TrackDir) {
  // A full path of this system may hold "\" in a folder's name: kept as it is.
  if (Name.isEmpty() || HasDrive(Name) || Name[0] == QLatin1Char('/')) return Name;
  QString R = Name;
  R.replace(QLatin1Char('\\'), QLatin1Char('/'));
  // Example: "art\front.jpg" with TrackDir "/music/a" gives "/music/a/art/front.jpg";
  // "\pics\x.jpg" is not relative and comes back as "/pics/x.jpg". An empty TrackDir leaves a
  // relative name relative.
  return IsRelativeImageName(Name) ? WithSlash(TrackDir) + R : R;
}

QString StoredImageName(const QString& FileName, const QString& TrackDir) {
  const QString Dir = WithSlash(TrackDir);
  // Example: "/m/a/art/x.jpg" with "/m/a" gives "art/x.jpg". The size test keeps a name equal to
  // the folder itself from turning into an empty name.
  if (!Dir.isEmpty() && FileName.size() > Dir.size() && FileName.startsWith(Dir)) return FileName.mid(Dir.size());
  return FileName;
}

QString BuildImageEntry(const QString& Name, const QString& Description, const QString& TimeText) {
  const QString Time = TimeText.left(20);
  // The empty mask, or nothing at all, is no time.
  const QString T = TrimControls(Time).isEmpty() || Time == QLatin1String(kEmptyImageTime)
                        ? QString()
                        : QLatin1Char('[') + Time + QLatin1Char(']');
  const QString N = NoTabs(Name), D = NoTabs(Description);
  QString Entry;
  // A time without a description keeps a lone blank as field 2, so the time stays the third field.
  if (!T.isEmpty() && D.isEmpty()) {
    Entry = N + kTab + QLatin1Char(' ') + kTab + T;
  } else {
    Entry = N;
    if (!D.isEmpty()) Entry += kTab + D;
    if (!T.isEmpty()) Entry += kTab + T;
  }
  // The cut comes after assembly, so a long name can push the description and time out of the
  // entry.
  return Entry.left(kImageEntryMax);
}

TImageEntryFields SplitImageEntry(const QString& Entry, const QString& TrackDir) {
  TImageEntryFields F;
  const QString File = TrimControls(ExtractTabWord(1, Entry));
  F.FileName = ResolveImageName(File, TrackDir);
  F.Description = TrimControls(ExtractTabWord(2, Entry));
  const QString Time = ExtractTabWord(3, Entry).left(20);
  // Drops the opening bracket and keeps five characters: "[01:25]" gives "01:25".
  if (!Time.isEmpty()) F.Time = Time.mid(1, 5);
  return F;
}
