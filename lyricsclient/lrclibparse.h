// The LRCLIB lyrics service: its address, the addresses of its requests, and
// its JSON answers read into records, challenges and error messages.
//
// Pure functions of their arguments (no network, no Qt), so tests and the
// fuzzer feed answers directly. Text is UTF-8 as the service sends it; an
// answer is outside input: every field is checked for its type, and an answer
// of another shape is refused with one line that says what was wrong.
//
//   std::vector<lrclib::TRecord> Records;
//   std::string Why;
//   if (!lrclib::ParseRecordList(Answer.Body, Records, Why)) Show(Why);
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lyrics::lrclib {

// ---- The service.

inline constexpr const char* kDefaultLrclibBase = "https://lrclib.net";
// A search lists at most this many records (the service sends 20 at most).
inline constexpr std::size_t kMaxSearchRecords = 20;
// The longest name a request sends (bytes, cut at a character's start).
inline constexpr std::size_t kMaxQueryField = 1024;

// Where the service is: "http://" or "https://" + host (optionally a path),
// no trailing "/". A plain value, like the lyrics site.
struct TServer {
  std::string Base = kDefaultLrclibBase;

  // "lrclib.net" (with ":port" when the address names one): how texts name it.
  std::string Host() const;
  bool operator==(const TServer&) const = default;
};

// The server a settings value or a command-line option names: blanks around
// it and trailing "/" dropped, a bare host gets "https://". Empty gives the
// default. Nothing for a value that is no http or https address.
std::optional<TServer> ServerOf(std::string_view Value);

// ---- Requests.

// What a search asks: the title (track_name), else any words (q).
struct TSearchQuery {
  std::string Title, Artist, Album;
};

// What /api/get asks: one track by its names and length.
struct TTrackQuery {
  std::string Title, Artist, Album;
  int Seconds = 0;  // the track's length; 0 when unknown (then not sent)
};

// Percent-encoded UTF-8 (space as %20), trimmed and cut to kMaxQueryField.
std::string EncodeField(std::string_view Text);
// /api/search?track_name=...&artist_name=...&album_name=... (empty fields left
// out); without a title, /api/search?q= with artist and album.
std::string SearchUrl(const TServer& Server, const TSearchQuery& Query);
// /api/get?track_name=...&artist_name=...&album_name=...&duration=N (album
// left out when empty, duration when unknown or outside 1..3600).
std::string GetUrl(const TServer& Server, const TTrackQuery& Query);
std::string GetByIdUrl(const TServer& Server, std::int64_t Id);
std::string ChallengeUrl(const TServer& Server);
std::string PublishUrl(const TServer& Server);

// ---- Answers.

// One lyrics record. Null and missing texts are empty.
struct TRecord {
  std::int64_t Id = 0;
  std::string TrackName, ArtistName, AlbumName;
  double Duration = 0;  // seconds; 0 when the record has none
  bool Instrumental = false;
  std::string PlainLyrics, SyncedLyrics;

  bool HasSynced() const;  // holds more than blanks
  bool HasPlain() const;
  // Marked instrumental, or without any lyrics: nothing to insert.
  bool IsInstrumental() const { return Instrumental || (!HasSynced() && !HasPlain()); }
  bool operator==(const TRecord&) const = default;
};

// A record (/api/get, /api/get/{id}). False with Why when the text is no JSON
// or not a record.
bool ParseRecord(std::string_view Json, TRecord& Out, std::string& Why);
// A list of records (/api/search): the first kMaxSearchRecords.
bool ParseRecordList(std::string_view Json, std::vector<TRecord>& Out, std::string& Why);

// The error body {"name", "message", ...}: its fields when the body has that
// form (cut to 300 bytes, one line), else empty.
struct TServerMessage {
  std::string Name, Message;
};
TServerMessage ParseServerMessage(std::string_view Body);

// /api/request-challenge: {"prefix", "target"}.
struct TChallenge {
  std::string Prefix, Target;
};
bool ParseChallenge(std::string_view Json, TChallenge& Out, std::string& Why);

// ---- Publishing.

// What a publish sends.
struct TPublish {
  std::string Title, Artist, Album;
  int Seconds = 0;
  std::string Plain, Synced;  // both empty: an instrumental track
};
// The JSON body of /api/publish.
std::string PublishBody(const TPublish& Record);

// "3:07" for 187 seconds (rounded to the nearest second; "?" when not above 0).
std::string MinutesText(double Seconds);

}  // namespace lyrics::lrclib
