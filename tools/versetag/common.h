// versetag's parts: messages, text files, tracks and their output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posixfile.h"
#include "tags/tracktags.h"

namespace versetag {

inline constexpr const char* kProg = "versetag";
inline constexpr std::size_t kMaxLineRead = 501;   // lyrics and info lines read back at most this long
inline constexpr std::size_t kMaxImageLine = 255;  // image items are stored and read back up to this
// Text files larger than this cannot fit a Lyrics3 field even as 4-byte UTF-8.
inline constexpr std::size_t kMaxTextFile = 1 << 20;

// A failure that ends the work on one file (status 1); the text names the file.
struct Failure {
  std::string Message;
};

void Warn(const std::string& Text);
void Error(const std::string& Text);  // one line on standard error
// A file name in quotes, control characters escaped so that a message stays one line.
std::string Quoted(std::string_view S);
std::string SysError(int Code);

// UTF-8 from the user into the code page; losses are reported with the field's name.
std::string ToAnsi(std::string_view Field, std::string_view Utf8);
void WarnLost(std::string_view Field, std::size_t Lost);
// The same when those characters are kept whole in KeptBy.
void WarnKept(std::string_view Field, std::size_t Lost, std::string_view KeptBy);
void WarnCut(std::string_view Field, std::size_t Length, std::size_t Cap);

// ---- Text files (textin.cpp).

// The whole file; more than Limit bytes is refused before it is all read.
std::string ReadWholeFile(const std::string& Name, std::size_t Limit);
// A text file as code-page lines (UTF-8 files are recognised and converted).
TStrings ReadTextFile(std::string_view Field, const std::string& Name);
// The same, with the file's lines in UTF-8 too (Utf8: every character kept).
// Characters the code page cannot hold are reported once, with KeptBy naming
// where they are kept whole ("the ID3v2 lyrics").
TStrings ReadTextFile(std::string_view Field, const std::string& Name, TStrings& Utf8, std::string_view KeptBy);
// Lines decoded by the import's rule (see DecodeTextLines), and in Utf8 the
// same lines with every character. Returns the characters lost in Lines.
std::size_t DecodeKeepingUtf8(TStrings& Lines, TStrings& Utf8);
// An LRC file to import: a regular file of at most kMaxTextFile bytes, in an
// encoding the import can take; pipes, devices and folders are named as such.
void CheckLrcFile(const std::string& Name);
// Zero bytes end a Lyrics3 field when it is read: they become blanks.
void BlankZeroBytes(std::string_view Field, std::string& Text);
void BlankZeroBytes(std::string_view Field, TStrings& Lines);
// Refuses items and lines that would read back as other items or lines.
void CheckImageItems(const TStrings& Items);
void CheckLines(std::string_view Field, const TStrings& Lines);

// ---- Tracks (track.cpp).

// One track as the editor loads it: name, open, ID3v1, Lyrics3 when a tag was
// found. For writing, the track stays open and locked from the read to the save.
struct Track {
  TMP3TagWriteFile Tag;
  TTrackTags Tags;       // as read; a save writes what it holds then
  TFileIdentity ReadAs;  // the track when it was read (for writing)
  // After ReadFront: the lyrics in UTF-8 as the editor shows them, what the
  // ID3v2 lyrics frames hold (null when the tag has none), and the sidecar.
  TStrings Utf8Lyrics;
  bool HasID3v2Lyrics = false;
  TStrings ID3v2Lyrics;
  std::string LrcFile;

  void Load(const std::string& Name, bool ForWriting);
  void Save(uint8_t Version, bool Sync);
  void WarnVersion1() const;
  // Reads the ID3v2 lyrics at the track's start and looks for its .lrc file.
  // Why, when the tag cannot be read completely; empty when it can.
  std::string ReadFront();
};

// ---- Where else a save writes the lyrics (front.cpp).

struct Extras {
  bool ID3v2 = false;    // USLT and SYLT frames in the ID3v2 tag
  bool LrcFile = false;  // the .lrc file beside the track
  bool Force = false;    // replace a .lrc file that holds other lyrics
  bool NoSylt = false;   // USLT alone, no SYLT frame
  bool Any() const { return ID3v2 || LrcFile; }
  // Where characters the code page lacks are kept: "the ID3v2 lyrics", ...
  const char* KeptBy() const;
};

// Saves the track as Track::Save does, and with Extras the lyrics frames
// (through the same save: all or nothing) and the .lrc file (after it).
// Before and BeforeUtf8 are the tags and UTF-8 lyrics as read: a .lrc file
// that holds what they render is ours to replace.
void SaveWithExtras(Track& T, uint8_t Version, bool Sync, const Extras& X, const TTrackTags& Before,
                    const TStrings& BeforeUtf8);
// What a save refused for the tag at the track's start says; empty for other errors.
std::string FrontFailure(TMP3TagWriteFile::TSaveError E, const std::string& Detail, int Code);

// ---- Shifting time stamps (shift.cpp).

// Moves every time stamp of the track's lyrics by Seconds (hundredths count);
// stamps clamped at 00:00 or 99:59 are reported. Saves only when a stamp
// moved, with Also the lyrics frames and the .lrc file too.
int RunShift(const std::string& File, double Seconds, bool Sync, const Extras& Also);

// The MP3 tracks named by Args: files as given, folders walked for files
// ending in ".mp3" in any case; symbolic links in them are left out unless
// SetFollowLinks(true). Names that cannot be used are reported and
// counted in Failed. Many: more than one name, or a folder.
void SetFollowLinks(bool Follow);
std::vector<std::string> CollectTracks(const std::vector<std::string>& Args, int& Failed, bool& Many);

// ---- Output (show.cpp).

// Shows every track; a track that fails is reported and the rest go on.
// Returns the number of tracks that failed.
int ShowTracks(const std::vector<std::string>& Files, bool Many, bool AsJson);
// Code-page bytes to UTF-8, undefined bytes reported with the field's name.
std::string Out(std::string_view Field, std::string_view Ansi);

// ---- Lyrics from LRCLIB (lyricsfetch.cpp, lyricspublish.cpp).

struct FetchOptions {
  std::vector<std::string> Files;
  std::string Server;  // empty: https://lrclib.net
  bool Write = false, Overwrite = false, SyncedOnly = false, Json = false;
  int Jobs = 2;
};
// One result per track on standard output; 0 when every track was handled
// (found or not), 1 when any failed, 2 for a server that is no address.
int RunLyricsFetch(const FetchOptions& Options);

struct PublishOptions {
  std::string File, Server;
  bool Yes = false, PlainOnly = false;
};
int RunLyricsPublish(const PublishOptions& Options);

}  // namespace versetag
