/*
 * Loads and saves the editor's settings record in the profile section and keeps the recent-files
 * list in order. ReadSettings fills every field, cutting each text value to 255 bytes and falling
 * back to defaults, then works out where F12 starts from the stored servers. WriteSettings stores
 * the window, font, colour and save-place keys, deleting keys whose values are at their defaults
 * or empty, and stops at the first write that fails. WriteSourceSettings first reads the file
 * back, so it only touches server addresses that really changed. AddRecent and the caption helpers
 * keep the entries that are stored as Recent1 to Recent5.
 */
#include "editor/settings.h"

#include "support/strutil.h"

#include <algorithm>

namespace {

// Key("Recent", 3) gives "Recent3", the name of a recent-file key.
std::string Key(const char* Base, int I) { return Base + std::to_string(I); }

}  // namespace

std::string CutText(std::string_view S, std::size_t Cap) {
  if (S.size() <= Cap) return std::string(S);
  // If S[Cap] is a continuation byte (10xxxxxx), the cut falls inside a character. For example,
  // "aé" is 61 C3 A9; with Cap 2, S[2] is A9, so N steps back to 1 and the result is "a". S[N] is
  // in range because S.size() > Cap.
  std::size_t N = Cap;
  // Back over continuation bytes to the start of the character that was cut.
  while (N > 0 && (static_cast<unsigned char>(S[N]) & 0xC0) == 0x80) --N;
  return std::string(S.substr(0, N));
}

void ReadSettings(const TProfileText& Ini, TEditorSettings& S) {
  // Numbers are cut as text too. Number parses the cut text with ValueOf, and its default goes in
  // as Default's decimal form.
  auto Text = [&](const char* K, std::string_view Default) { return CutText(Ini.Read(kSettingsSection, K, Default)); };
  auto Number = [&](const char* K, std::int32_t Default) { return ValueOf(Text(K, LongToStr(Default))); };
  S.Path() = Text("Path", "0");
  S.Screen_x = Number("Screen_x", 0);
  S.Screen_y = Number("Screen_y", 0);
  S.Screen_xs = Number("Screen_xs", 0);
  S.Screen_ys = Number("Screen_ys", 0);
  S.Font = Text("Font", "0");
  S.Font2 = Text("Font2", "0");
  S.Font3 = Text("Font3", "0");
  // The colours default to what S already holds, so a fresh record keeps kWindowColor when the key
  // is missing.
  S.Color1 = Number("Color1", S.Color1);
  S.Color2 = Number("Color2", S.Color2);
  S.Color3 = Number("Color3", S.Color3);
  S.OnTop = Text("OnTop", "0") == "1";
  // A stored 1500 becomes 1000; -20 becomes 0.
  S.StampDelay = std::clamp<std::int32_t>(Number(kStampDelayKey, 0), 0, kMaxStampDelay);
  // The value is trimmed and upper-cased first, so " yes " counts as true. Any other value, and a
  // missing key (read as ""), gives Default.
  auto Flag = [&](const char* K, bool Default) {
    const std::string V = UpperStr(TrimStr(Text(K, "")));
    if (V == "1" || V == "YES" || V == "TRUE") return true;
    if (V == "0" || V == "NO" || V == "FALSE") return false;
    return Default;
  };
  S.ID3v2Lyrics = Flag(kID3v2LyricsKey, false);
  S.SyncedFrame = Flag(kSyncedFrameKey, true);
  S.LrcFile = Flag(kLrcFileKey, false);
  // Only "hundredths", in any case and with surrounding blanks, selects Hundredths; anything else
  // gives Seconds.
  S.Precision = UpperStr(TrimStr(Text(kStampPrecisionKey, ""))) == "HUNDREDTHS" ? TStampPrecision::Hundredths
                                                                                : TStampPrecision::Seconds;
  for (int I = 1; I <= kRecentCount; ++I) S.Recent(I) = Text(Key("Recent", I).c_str(), "");
  // Find tells a missing key apart from a present one. A missing key, or a value that LyricsSiteOf
  // rejects, gives the default site.
  const auto Server = Ini.Find(kSettingsSection, kLyricsServerKey);
  S.Sources.Site = Server ? lyrics::LyricsSiteOf(*Server).value_or(lyrics::TLyricsSite{}) : lyrics::TLyricsSite{};
  const auto Lrclib = Ini.Find(kSettingsSection, kLrclibServerKey);
  S.Sources.Lrclib =
      Lrclib ? lyrics::lrclib::ServerOf(*Lrclib).value_or(lyrics::lrclib::TServer{}) : lyrics::lrclib::TServer{};
  // This must come after Sources.Site is set, because HasSite reads it. An explicit "lrclib" wins.
  // "site", or a missing or unknown value while a site is named, gives Site; otherwise Lrclib.
  const std::string Start = UpperStr(TrimStr(Ini.Read(kSettingsSection, kLyricsSourceKey, "")));
  S.Sources.Start = Start == "LRCLIB"                        ? lyrics::TLyricsSource::Lrclib
                    : Start == "SITE" || S.Sources.HasSite() ? lyrics::TLyricsSource::Site
                                                             : lyrics::TLyricsSource::Lrclib;
}

// Now holds what the file currently yields. An address that already gives the same server is left
// untouched, so its line stays exactly as written.
bool WriteSourceSettings(TProfileText& Ini, const lyrics::TLyricsSources& Sources) {
  TEditorSettings Now;
  ReadSettings(Ini, Now);
  const char* Sec = kSettingsSection;
  // When Default is true, the key is deleted and that counts as success; otherwise the result of
  // the write is returned.
  auto Put = [&](const char* Key, bool Default, const std::string& Value) {
    if (Default) {
      Ini.Delete(Sec, Key);
      return true;
    }
    return Ini.Write(Sec, Key, Value);
  };
  if (!(Now.Sources.Site == Sources.Site) && !Put(kLyricsServerKey, !Sources.HasSite(), Sources.Site.Base))
    return false;
  if (!(Now.Sources.Lrclib == Sources.Lrclib) &&
      !Put(kLrclibServerKey, Sources.Lrclib == lyrics::lrclib::TServer{}, Sources.Lrclib.Base))
    return false;
  // The user's choice, whatever the file would give without it.
  return Ini.Write(Sec, kLyricsSourceKey, Sources.Start == lyrics::TLyricsSource::Site ? "site" : "lrclib");
}

// The chained || stops at the first failed Write, so none of the later keys are written.
bool WriteSettings(TProfileText& Ini, const TEditorSettings& S) {
  const char* Sec = kSettingsSection;
  if (!Ini.Write(Sec, "Screen_x", LongToStr(S.Screen_x)) || !Ini.Write(Sec, "Screen_y", LongToStr(S.Screen_y)) ||
      !Ini.Write(Sec, "Screen_xs", LongToStr(S.Screen_xs)) || !Ini.Write(Sec, "Screen_ys", LongToStr(S.Screen_ys)) ||
      !Ini.Write(Sec, "Path", S.Path()) || !Ini.Write(Sec, "Font", S.Font) || !Ini.Write(Sec, "Font2", S.Font2) ||
      !Ini.Write(Sec, "Font3", S.Font3) || !Ini.Write(Sec, "Color1", LongToStr(S.Color1)) ||
      !Ini.Write(Sec, "Color2", LongToStr(S.Color2)) || !Ini.Write(Sec, "Color3", LongToStr(S.Color3)) ||
      !Ini.Write(Sec, "OnTop", S.OnTop ? "1" : "0"))
    return false;
  // Written only when set: files of those who never set it stay as they were.
  if (S.StampDelay == 0)
    Ini.Delete(Sec, kStampDelayKey);
  else if (!Ini.Write(Sec, kStampDelayKey, LongToStr(S.StampDelay)))
    return false;
  // Default is true when the setting is at its default, and then the key is removed; otherwise
  // Value holds the non-default form. For example, SyncedFrame false writes "0", and Hundredths
  // writes "hundredths", which ReadSettings maps back.
  const struct {
    const char* Key;
    bool Default;
    std::string Value;
  } Choices[] = {{kID3v2LyricsKey, !S.ID3v2Lyrics, "1"},
                 {kSyncedFrameKey, S.SyncedFrame, "0"},
                 {kLrcFileKey, !S.LrcFile, "1"},
                 {kStampPrecisionKey, S.Precision == TStampPrecision::Seconds, "hundredths"}};
  for (const auto& C : Choices) {
    if (C.Default)
      Ini.Delete(Sec, C.Key);
    else if (!Ini.Write(Sec, C.Key, C.Value))
      return false;
  }
  // Empty entries delete their keys, so with two recent files, Recent3 to Recent5 are absent.
  for (int I = 1; I <= kRecentCount; ++I) {
    const std::string K = Key("Recent", I);
    if (S.Recent(I).empty())
      Ini.Delete(Sec, K);
    else if (!Ini.Write(Sec, K, S.Recent(I)))
      return false;
  }
  return true;
}

bool AddRecent(TEditorSettings& S, std::string_view Name) {
  const std::string Full = FullPathName(Name);
  // When Name, made a full path, comes back empty, the list stays as it is.
  if (Full.empty()) return false;
  for (int I = 1; I <= kRecentCount; ++I)
    if (FullPathName(S.Recent(I)) == Full) return false;
  // Entry 5 is dropped, and entries 1 to 4 move down to 2 to 5.
  for (int I = kRecentCount; I > 1; --I) S.Recent(I) = S.Recent(I - 1);
  S.Recent(1) = Full;
  return true;
}

std::string RecentCaption(int I, const std::string& Entry) { return std::to_string(I) + ". " + Entry; }

// For "3. /music/x.mp3", Dot is 1 and the text from index 3 is "/music/x.mp3". For "3.", min(3, 2)
// gives an empty result.
std::string RecentCaptionName(std::string_view Caption) {
  const std::size_t Dot = Caption.find('.');
  if (Dot == std::string_view::npos) return {};
  // The number, the point and the blank after it.
  return TrimStr(Caption.substr(std::min(Dot + 2, Caption.size())));
}
