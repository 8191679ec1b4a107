// The editor's settings record and the settings file "PLUGIN.INI" that keeps
// it between runs (section [Versemark]). No widgets: tests use it directly.
#pragma once

#include "lyricsclient/sources.h"
#include "platform/profile.h"
#include "tags/stamptime.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr const char* kSettingsFileName = "PLUGIN.INI";
inline constexpr const char* kSettingsSection = "Versemark";
// The system window colour (clWindow) as the file stores it.
inline constexpr std::int32_t kWindowColor = static_cast<std::int32_t>(0x80000005u);
inline constexpr int kRecentCount = 5;
// Additions to the section, the lyrics sources: the lyrics site's address (a
// compatible server of the user's choice), the LRCLIB service's address, and
// where F12 starts ("lrclib" or "site"; without it, the site when one is
// named). Written only by the preferences (WriteSourceSettings): otherwise
// the file keeps the lines as they are.
inline constexpr const char* kLyricsServerKey = "LyricsServer";
inline constexpr const char* kLrclibServerKey = "LrclibServer";
inline constexpr const char* kLyricsSourceKey = "LyricsSource";
// Milliseconds taken off every stamp the stamping commands write (reaction
// time), 0 .. kMaxStampDelay.
inline constexpr const char* kStampDelayKey = "StampDelay";
inline constexpr std::int32_t kMaxStampDelay = 1000;
// Where else a save writes the lyrics: the ID3v2 tag's USLT frame (any
// script), with a SYLT frame when lines have stamps, and a ".lrc" file beside
// the track. Stored as "1" / "0", only when they differ from the default.
inline constexpr const char* kID3v2LyricsKey = "ID3v2Lyrics";
inline constexpr const char* kSyncedFrameKey = "SyncedFrame";
inline constexpr const char* kLrcFileKey = "LrcFile";
// The stamping commands' form: "seconds" ([mm:ss]) or "hundredths" ([mm:ss.xx]).
inline constexpr const char* kStampPrecisionKey = "StampPrecision";

struct TEditorSettings {
  std::int32_t Screen_x = 0, Screen_y = 0, Screen_xs = 0, Screen_ys = 0;
  // Entry 0 is Path (folder of the last track opened, ending in "/"); entries
  // 1 to 5 are the recent files, newest first; an empty entry holds none.
  std::array<std::string, 1 + kRecentCount> Paths;
  bool OnTop = false;
  std::string Font, Font2, Font3;  // font text form, see fonttext.h
  std::int32_t Color1 = kWindowColor, Color2 = kWindowColor, Color3 = kWindowColor;
  std::int32_t StampDelay = 0;  // ms, see kStampDelayKey
  bool ID3v2Lyrics = false, SyncedFrame = true, LrcFile = false;
  TStampPrecision Precision = TStampPrecision::Seconds;
  // Where "Get from Internet Server" searches and "Publish to LRCLIB" sends
  // (from the three source keys).
  lyrics::TLyricsSources Sources;

  std::string& Path() { return Paths[0]; }
  const std::string& Path() const { return Paths[0]; }
  std::string& Recent(int I) { return Paths[static_cast<std::size_t>(I)]; }  // I = 1..5
  const std::string& Recent(int I) const { return Paths[static_cast<std::size_t>(I)]; }
};

// S cut to at most Cap bytes, never inside a UTF-8 character.
std::string CutText(std::string_view S, std::size_t Cap = 255);

// Reads every key of the section into Settings (missing keys take their
// defaults; colours default to their current values; a lyrics server that is
// missing or no address gives the built-in site, an LRCLIB address that is
// missing or none gives https://lrclib.net).
void ReadSettings(const TProfileText& Ini, TEditorSettings& Settings);
// Writes every key but the three source keys, in the file's order; an empty recent
// entry, a stamp delay of 0 and the other places' keys at their defaults remove
// their keys. False when a value could not be stored (a line break in a file name):
// the keys after it are not written.
bool WriteSettings(TProfileText& Ini, const TEditorSettings& Settings);
// Writes the source keys of Sources: the addresses where they differ from
// what Ini holds (a default value removes its key), and where F12 starts.
// False when a value could not be stored.
bool WriteSourceSettings(TProfileText& Ini, const lyrics::TLyricsSources& Sources);

// ---- Recent files.

// Puts Name (made a full path) at the head of the list and drops the fifth
// entry, unless the list already holds that path (compared exactly): then
// the list stays as it is. False when the list did not change.
bool AddRecent(TEditorSettings& Settings, std::string_view Name);
// The menu caption of entry I: "3. /music/x.mp3".
std::string RecentCaption(int I, const std::string& Entry);
// The file a caption names: everything after its first "." and the blank
// after it, trimmed; empty when there is no ".".
std::string RecentCaptionName(std::string_view Caption);
