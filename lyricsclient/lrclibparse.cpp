// The LRCLIB service's addresses and answers.
#include "lyricsclient/lrclibparse.h"
#include "lyricsclient/urlencode.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace lyrics::lrclib {

namespace {

using nlohmann::json;
constexpr auto npos = std::string_view::npos;

// Drops bytes up to the blank, which covers control characters; bytes of multi-byte UTF-8
// characters are above 0x7F and stay.
std::string_view Trim(std::string_view S) {
  while (!S.empty() && static_cast<unsigned char>(S.front()) <= ' ') S.remove_prefix(1);
  while (!S.empty() && static_cast<unsigned char>(S.back()) <= ' ') S.remove_suffix(1);
  return S;
}

// S cut to at most Cap bytes, never inside a UTF-8 character.
std::string_view CutUtf8(std::string_view S, std::size_t Cap) {
  if (S.size() <= Cap) return S;
  std::size_t N = Cap;
  while (N > 0 && (static_cast<unsigned char>(S[N]) & 0xC0) == 0x80) --N;
  return S.substr(0, N);
}

// One line for a message: control characters as blanks, cut.
std::string OneLine(std::string_view S, std::size_t Cap = 300) {
  // Trims before cutting, so the 300 bytes go to the text itself and not to surrounding blanks.
  std::string R(CutUtf8(Trim(S), Cap));
  for (char& C : R)
    if (static_cast<unsigned char>(C) < ' ' || C == 0x7F) C = ' ';
  return R;
}

bool HasWords(const std::string& S) { return !Trim(S).empty(); }

// Parses Json without exceptions; false when it is no JSON.
bool ParseJson(std::string_view Text, json& Out, std::string& Why) {
  // With exceptions off, the parser returns a discarded value instead of throwing.
  Out = json::parse(Text.begin(), Text.end(), nullptr, false);
  if (Out.is_discarded()) {
    Why = Text.empty() ? "an empty answer" : "no JSON";
    return false;
  }
  return true;
}

// A text field: a string, or null / missing (empty). The text is moved out.
bool TextField(json& Object, const char* Name, std::string& Out, std::string& Why) {
  const auto It = Object.find(Name);
  if (It == Object.end() || It->is_null()) {
    Out.clear();
    return true;
  }
  if (!It->is_string()) {
    Why = std::string(Name) + " is not a text";
    return false;
  }
  // Moving leaves the JSON string empty, which is why the object is taken by non-const reference.
  Out = std::move(It->get_ref<std::string&>());
  return true;
}

bool RecordOf(json& J, TRecord& R, std::string& Why) {
  if (!J.is_object()) {
    Why = "a record is not an object";
    return false;
  }
  // Resets R so fields a record lacks are empty or 0, not left over from an earlier record.
  R = TRecord{};
  const auto Id = J.find("id");
  // The id must be a whole number of at least 0; a float or a negative value is refused.
  if (Id == J.end() || !(Id->is_number_unsigned() || (Id->is_number_integer() && Id->get<std::int64_t>() >= 0))) {
    Why = "a record has no id";
    return false;
  }
  // An unsigned id above INT64_MAX is clamped to it rather than wrapping negative.
  R.Id = Id->is_number_unsigned() ? static_cast<std::int64_t>(std::min<std::uint64_t>(
                                        Id->get<std::uint64_t>(), static_cast<std::uint64_t>(INT64_MAX)))
                                  : Id->get<std::int64_t>();
  if (!TextField(J, "trackName", R.TrackName, Why) || !TextField(J, "artistName", R.ArtistName, Why) ||
      !TextField(J, "albumName", R.AlbumName, Why) || !TextField(J, "plainLyrics", R.PlainLyrics, Why) ||
      !TextField(J, "syncedLyrics", R.SyncedLyrics, Why))
    return false;
  // A null or missing duration keeps 0, meaning none; a negative or non-finite one makes the whole
  // record fail.
  if (const auto D = J.find("duration"); D != J.end() && !D->is_null()) {
    if (!D->is_number() || !std::isfinite(D->get<double>()) || D->get<double>() < 0) {
      Why = "duration is not a length in seconds";
      return false;
    }
    R.Duration = D->get<double>();
  }
  if (const auto I = J.find("instrumental"); I != J.end() && !I->is_null()) {
    if (!I->is_boolean()) {
      Why = "instrumental is not true or false";
      return false;
    }
    R.Instrumental = I->get<bool>();
  }
  return true;
}

std::string Api(const TServer& Server, std::string_view Path) { return Server.Base + std::string(Path); }

}  // namespace

// ---- The service.

std::string TServer::Host() const {
  std::string_view B = Base;
  if (const std::size_t Sep = B.find("://"); Sep != npos) B.remove_prefix(Sep + 3);
  return std::string(B.substr(0, B.find('/')));
}

std::optional<TServer> ServerOf(std::string_view Value) {
  Value = Trim(Value);
  if (Value.empty()) return TServer{};
  for (char C : Value)
    if (static_cast<unsigned char>(C) <= ' ' || C == 0x7F || C == '?' || C == '#' || C == '\\') return std::nullopt;
  std::string Scheme = "https://";
  if (const std::size_t Sep = Value.find("://"); Sep != npos) {
    std::string Name(Value.substr(0, Sep));
    for (char& C : Name)
      if (C >= 'A' && C <= 'Z') C = static_cast<char>(C - 'A' + 'a');
    if (Name != "http" && Name != "https") return std::nullopt;
    Scheme = Name + "://";
    Value.remove_prefix(Sep + 3);
  }
  while (!Value.empty() && Value.back() == '/') Value.remove_suffix(1);
  // Refused: nothing left after the scheme, a path with no host before it, or an '@' that would
  // put user information before the host.
  if (Value.empty() || Value.front() == '/' || Value.find('@') != npos) return std::nullopt;
  return TServer{Scheme + std::string(Value)};
}

// ---- Requests.

std::string EncodeField(std::string_view Text) {
  // Trims, cuts at a character start, then encodes; the cut counts bytes before encoding, so the
  // encoded text can be up to three times longer.
  return PercentEncode(CutUtf8(Trim(Text), kMaxQueryField), "-._~", false);
}

namespace {

// "?a=x&b=y" of the fields that are not empty after trimming.
std::string QueryOf(std::initializer_list<std::pair<const char*, std::string_view>> Fields) {
  std::string Q;
  for (const auto& [Name, Value] : Fields) {
    // Blank values are left out entirely, and the first field that is present gets the '?'.
    if (Trim(Value).empty()) continue;
    Q += Q.empty() ? "?" : "&";
    Q += Name;
    Q += '=';
    Q += EncodeField(Value);
  }
  return Q;
}

}  // namespace

std::string SearchUrl(const TServer& Server, const TSearchQuery& Query) {
  if (Trim(Query.Title).empty()) {
    // Without a title, artist and album are joined into one q; when both are blank the joined text
    // is a lone blank, so the address has no query at all.
    const std::string Words = std::string(Trim(Query.Artist)) + " " + std::string(Trim(Query.Album));
    return Api(Server, "/api/search") + QueryOf({{"q", Words}});
  }
  return Api(Server, "/api/search") +
         QueryOf({{"track_name", Query.Title}, {"artist_name", Query.Artist}, {"album_name", Query.Album}});
}

std::string GetUrl(const TServer& Server, const TTrackQuery& Query) {
  // A length outside 1..3600 becomes empty, which QueryOf then leaves out.
  const std::string Seconds =
      Query.Seconds >= 1 && Query.Seconds <= 3600 ? std::to_string(Query.Seconds) : std::string();
  return Api(Server, "/api/get") + QueryOf({{"track_name", Query.Title},
                                            {"artist_name", Query.Artist},
                                            {"album_name", Query.Album},
                                            {"duration", Seconds}});
}

std::string GetByIdUrl(const TServer& Server, std::int64_t Id) { return Api(Server, "/api/get/") + std::to_string(Id); }

std::string ChallengeUrl(const TServer& Server) { return Api(Server, "/api/request-challenge"); }

std::string PublishUrl(const TServer& Server) { return Api(Server, "/api/publish"); }

// ---- Answers.

bool TRecord::HasSynced() const { return HasWords(SyncedLyrics); }
bool TRecord::HasPlain() const { return HasWords(PlainLyrics); }

bool ParseRecord(std::string_view Json, TRecord& Out, std::string& Why) {
  json J;
  // The record is read only when the text is JSON.
  return ParseJson(Json, J, Why) && RecordOf(J, Out, Why);
}

bool ParseRecordList(std::string_view Json, std::vector<TRecord>& Out, std::string& Why) {
  // Cleared first so that a failure never leaves records behind.
  Out.clear();
  json J;
  if (!ParseJson(Json, J, Why)) return false;
  if (!J.is_array()) {
    Why = "not a list of records";
    return false;
  }
  Out.reserve(std::min(J.size(), kMaxSearchRecords));
  for (json& Item : J) {
    // Items after the twentieth are not checked, so an error in them does not fail the list.
    if (Out.size() == kMaxSearchRecords) break;
    TRecord R;
    if (!RecordOf(Item, R, Why)) {
      // Out.size() + 1 is the 1-based position of the failing item, since every item before it was
      // added.
      Why = "record " + std::to_string(Out.size() + 1) + ": " + Why;
      Out.clear();
      return false;
    }
    Out.push_back(std::move(R));
  }
  return true;
}

TServerMessage ParseServerMessage(std::string_view Body) {
  TServerMessage M;
  const json J = json::parse(Body.begin(), Body.end(), nullptr, false);
  // A body that is malformed or not an object gives empty Name and Message; a field that is not a
  // string also stays empty.
  if (!J.is_object()) return M;
  if (const auto N = J.find("name"); N != J.end() && N->is_string()) M.Name = OneLine(N->get_ref<const std::string&>());
  if (const auto T = J.find("message"); T != J.end() && T->is_string())
    M.Message = OneLine(T->get_ref<const std::string&>());
  return M;
}

bool ParseChallenge(std::string_view Json, TChallenge& Out, std::string& Why) {
  json J;
  if (!ParseJson(Json, J, Why)) return false;
  // For a value that is not an object both stay J.end(), so the single test below covers that case
  // too.
  const auto P = J.is_object() ? J.find("prefix") : J.end();
  const auto T = J.is_object() ? J.find("target") : J.end();
  if (P == J.end() || T == J.end() || !P->is_string() || !T->is_string()) {
    Why = "no prefix and target";
    return false;
  }
  Out.Prefix = P->get<std::string>();
  Out.Target = T->get<std::string>();
  // The prefix goes back in a header line: printable ASCII only, not endless.
  if (Out.Prefix.empty() || Out.Prefix.size() > 256) {
    Why = "a prefix of " + std::to_string(Out.Prefix.size()) + " bytes";
    return false;
  }
  for (char C : Out.Prefix)
    if (static_cast<unsigned char>(C) <= ' ' || static_cast<unsigned char>(C) >= 0x7F || C == ':') {
      Why = "a prefix with characters a header cannot carry";
      return false;
    }
  // A SHA-256 value: 64 hexadecimal digits.
  if (Out.Target.size() != 64 || Out.Target.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
    Why = "a target that is no SHA-256 value";
    return false;
  }
  return true;
}

// ---- Publishing.

std::string PublishBody(const TPublish& R) {
  const json J = {{"trackName", R.Title},  {"artistName", R.Artist}, {"albumName", R.Album},
                  {"duration", R.Seconds}, {"plainLyrics", R.Plain}, {"syncedLyrics", R.Synced}};
  // Compact output without ASCII escaping; invalid UTF-8 is replaced rather than making the dump
  // throw.
  return J.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string MinutesText(double Seconds) {
  // Written as !(Seconds > 0) so that NaN also gives "?".
  if (!(Seconds > 0) || !std::isfinite(Seconds)) return "?";
  // Clamped before rounding so llround cannot overflow. Example: 187 gives 3:07, and 59.6 rounds
  // to 60, giving 1:00.
  const long long S = std::llround(std::min(Seconds, 1e9));
  const long long Sec = S % 60;
  return std::to_string(S / 60) + (Sec < 10 ? ":0" : ":") + std::to_string(Sec);
}

}  // namespace lyrics::lrclib
