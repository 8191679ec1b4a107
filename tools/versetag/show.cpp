// versetag show: the tags of tracks as text or JSON.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <unistd.h>

#include "support/codepage.h"
#include "tools/versetag/common.h"

namespace versetag {

namespace {

using Json = nlohmann::ordered_json;

// What show prints of a track: one JSON object with exactly these keys in this
// order, made once and refilled for every track (its strings keep their room).
enum TKey {
  kFile,
  kId3,
  kTitle,
  kArtist,
  kAlbum,
  kYear,
  kComment,
  kGenre,
  kGenreName,
  kAuthor,
  kExtTitle,
  kExtArtist,
  kExtAlbum,
  kVersion,
  kTagStart,
  kLyrics,
  kInfo,
  kImages,
  kID3v2Lyrics,
  kLrcFile,
  // Count of keys; it sizes kKeyNames and Slot, so it must stay last.
  kKeys
};
// Indexed by TKey, so its order must match the enum; the constructor and AppendLine both walk it
// in this order.
constexpr const char* kKeyNames[kKeys] = {"file",      "id3_tag",    "title",     "artist",          "album",
                                          "year",      "comment",    "genre",     "genre_name",      "author",
                                          "ext_title", "ext_artist", "ext_album", "lyrics3_version", "tag_start",
                                          "lyrics",    "info",       "images",    "id3v2_lyrics",    "lrc_file"};

class TShown {
 public:
  TShown() {
    // Creates all keys as null in enum order, and ordered_json keeps insertion order, so dump()
    // lists them this way.
    for (const char* K : kKeyNames) J[K] = nullptr;
    // ordered_json keeps its keys in a vector, so these pointers hold only while J gets no new
    // key.
    for (int K = 0; K < kKeys; ++K) Slot[K] = &J[kKeyNames[K]];  // stable: no more keys come
  }
  // Every slot is assigned on each call, so nothing from the previous track survives; strings and
  // arrays are overwritten in place to reuse their storage.
  void Fill(const std::string& Name, const Track& T) {
    const TTrackTags& Tags = T.Tags;
    Str(kFile) = Name;
    *Slot[kId3] = Tags.HasID3;
    // Out converts the code-page text to UTF-8 and warns under the given field name.
    Str(kTitle) = Out("title", Tags.Title);
    Str(kArtist) = Out("artist", Tags.Artist);
    Str(kAlbum) = Out("album", Tags.Album);
    Str(kYear) = Out("year", Tags.Year);
    Str(kComment) = Out("comment", Tags.Comment);
    *Slot[kGenre] = static_cast<int>(Tags.Genre);
    Str(kGenreName) = Out("genre_name", T.Tag.ID3GenreText());
    Str(kAuthor) = Out("author", Tags.Author);
    Str(kExtTitle) = Out("ext_title", Tags.ExtTitle);
    Str(kExtArtist) = Out("ext_artist", Tags.ExtArtist);
    Str(kExtAlbum) = Out("ext_album", Tags.ExtAlbum);
    *Slot[kVersion] = static_cast<int>(Tags.Lyrics3Ver);
    *Slot[kTagStart] = Tags.TagStart;
    Lines(kLyrics, "lyrics", Tags.Lyrics);
    Lines(kInfo, "info", Tags.Info);
    Lines(kImages, "images", Tags.Images);
    if (T.HasID3v2Lyrics) {
      // The slot is null after a track without ID3v2 lyrics, so it is made an array again here.
      if (!Slot[kID3v2Lyrics]->is_array()) *Slot[kID3v2Lyrics] = Json::array();
      auto& A = Slot[kID3v2Lyrics]->get_ref<Json::array_t&>();
      A.assign(T.ID3v2Lyrics.begin(), T.ID3v2Lyrics.end());  // UTF-8 already
    } else {
      *Slot[kID3v2Lyrics] = nullptr;
    }
    if (T.LrcFile.empty())
      *Slot[kLrcFile] = nullptr;
    else
      Str(kLrcFile) = T.LrcFile;
  }
  // Null marks an absent ID3v2 lyrics frame or LRC file; ShowPlain prints "none" for it.
  bool Null(TKey K) const { return Slot[K]->is_null(); }
  const Json& Object() const { return J; }
  // The object on one line, for JSON Lines: the same text as Object().dump(),
  // made faster where a value needs no escaping (plain ASCII, most of a tag).
  void AppendLine(std::string& Dest) const {
    Dest += '{';
    for (int K = 0; K < kKeys; ++K) {
      if (K) Dest += ',';
      Dest += '"';
      Dest += kKeyNames[K];
      Dest += "\":";
      const Json& V = *Slot[K];
      if (V.is_array()) {
        Dest += '[';
        for (std::size_t I = 0; I < V.size(); ++I) {
          if (I) Dest += ',';
          AppendValue(V[I], Dest);
        }
        Dest += ']';
      } else {
        AppendValue(V, Dest);
      }
    }
    Dest += "}\n";
  }
  const std::string& Text(TKey K) const { return Slot[K]->get_ref<const std::string&>(); }
  int64_t Number(TKey K) const { return Slot[K]->get<int64_t>(); }
  bool Flag(TKey K) const { return Slot[K]->get<bool>(); }
  const Json::array_t& List(TKey K) const { return Slot[K]->get_ref<const Json::array_t&>(); }

 private:
  // Printable ASCII without a quote or backslash needs no JSON escaping and is copied as is.
  // Anything else goes through dump, whose replace handler turns invalid UTF-8 into U+FFFD instead
  // of throwing.
  static void AppendValue(const Json& V, std::string& Dest) {
    if (V.is_string()) {
      const auto& Text = V.get_ref<const std::string&>();
      if (std::all_of(Text.begin(), Text.end(),
                      [](char C) { return C >= 0x20 && C < 0x7F && C != '"' && C != '\\'; })) {
        Dest += '"';
        Dest += Text;
        Dest += '"';
        return;
      }
    }
    Dest += V.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
  // Makes the slot a string if it is not one yet, and returns a reference so the assignment reuses
  // its buffer.
  std::string& Str(TKey K) {
    if (!Slot[K]->is_string()) *Slot[K] = std::string();
    return Slot[K]->get_ref<std::string&>();
  }
  // Resizes the array to the line count, keeps existing string elements for reuse, and converts
  // each line with Out.
  void Lines(TKey K, std::string_view Field, const TStrings& Ansi) {
    if (!Slot[K]->is_array()) *Slot[K] = Json::array();
    auto& A = Slot[K]->get_ref<Json::array_t&>();
    A.resize(Ansi.size());
    for (std::size_t I = 0; I < Ansi.size(); ++I) {
      if (!A[I].is_string()) A[I] = std::string();
      A[I].get_ref<std::string&>() = Out(Field, Ansi[I]);
    }
  }
  Json J;
  Json* Slot[kKeys];
};

// For the terminal: control characters (C0 except tab, DEL, C1) print as '?'.
std::string Printable(std::string_view Utf8) {
  // 0xC2 is left out of the fast prefix because it may begin a C1 control, encoded as C2 80 to C2
  // 9F.
  auto Plain = [](unsigned char C) { return (C >= 0x20 && C != 0x7F && C != 0xC2) || C == '\t'; };
  std::size_t I = 0;
  while (I < Utf8.size() && Plain(static_cast<unsigned char>(Utf8[I]))) ++I;
  std::string R(Utf8.substr(0, I));  // most text is all plain
  for (; I < Utf8.size(); ++I) {
    const auto C = static_cast<unsigned char>(Utf8[I]);
    if ((C < 0x20 && C != '\t') || C == 0x7F) {
      R += '?';
    } else if (C == 0xC2 && I + 1 < Utf8.size() && static_cast<unsigned char>(Utf8[I + 1]) >= 0x80 &&
               static_cast<unsigned char>(Utf8[I + 1]) <= 0x9F) {
      R += '?';
      ++I;
    } else {
      R += static_cast<char>(C);
    }
  }
  return R;
}

// Reads only through TShown's accessors, so Fill must have run for this track.
void ShowPlain(const TShown& S, std::string& Dest) {
  auto Field = [&Dest](const char* Label, const std::string& Value) {
    Dest += Label;
    Dest += Printable(Value);
    Dest += '\n';
  };
  auto List = [&](const char* Label, TKey K, const char* Noun) {
    const auto& Lines = S.List(K);
    // Chooses the plural from the count: one line gives "1 line", three give "3 lines".
    Dest += Label + std::to_string(Lines.size()) + ' ' + Noun + (Lines.size() == 1 ? "\n" : "s\n");
    for (const auto& L : Lines) Field("  ", L.get_ref<const std::string&>());
  };
  const std::string& GenreName = S.Text(kGenreName);
  const int64_t Version = S.Number(kVersion);
  Field("File:         ", S.Text(kFile));
  Field("ID3v1 tag:    ", S.Flag(kId3) ? "yes" : "no");
  Field("Title:        ", S.Text(kTitle));
  Field("Artist:       ", S.Text(kArtist));
  Field("Album:        ", S.Text(kAlbum));
  Field("Year:         ", S.Text(kYear));
  Field("Comment:      ", S.Text(kComment));
  // Prints the genre number, followed by its name in parentheses only when the name is non-empty.
  Field("Genre:        ", std::to_string(S.Number(kGenre)) + (GenreName.empty() ? "" : " (" + GenreName + ")"));
  Field("Author:       ", S.Text(kAuthor));
  Field("Ext. title:   ", S.Text(kExtTitle));
  Field("Ext. artist:  ", S.Text(kExtArtist));
  Field("Ext. album:   ", S.Text(kExtAlbum));
  // Version 0 means the track has no Lyrics3 tag.
  Field("Lyrics3:      ", Version ? "version " + std::to_string(Version) : "none");
  Field("Tag start:    ", std::to_string(S.Number(kTagStart)));
  List("Lyrics:       ", kLyrics, "line");
  List("Info:         ", kInfo, "line");
  List("Images:       ", kImages, "item");
  if (S.Null(kID3v2Lyrics))
    Field("ID3v2 lyrics: ", "none");
  else
    List("ID3v2 lyrics: ", kID3v2Lyrics, "line");
  Field("LRC file:     ", S.Null(kLrcFile) ? "none" : S.Text(kLrcFile));
}

// Standard output, written in large blocks with the system's own errors: a
// write that fails (a full disk, a closed pipe or output) ends the run.
class TOutput {
 public:
  std::string Text;
  // Retries after EINTR and keeps writing after partial writes. A return of 0 counts as failure
  // with EIO. The text is cleared only after all of it is written.
  void Flush(const std::string& File) {
    std::size_t Done = 0;
    while (Done < Text.size()) {
      const ssize_t N = ::write(1, Text.data() + Done, Text.size() - Done);
      if (N < 0 && errno == EINTR) continue;
      if (N <= 0)
        throw Failure{"cannot write the tags of " + Quoted(File) +
                      " to standard output: " + SysError(N < 0 ? errno : EIO)};
      Done += static_cast<std::size_t>(N);
    }
    Text.clear();
  }
};

}  // namespace

// Warns on every call that meets undefined bytes, with the field name, so one bad field can warn
// once per line.
std::string Out(std::string_view Field, std::string_view Ansi) {
  // ASCII is the same in every code page and in UTF-8.
  if (std::all_of(Ansi.begin(), Ansi.end(), [](char C) { return static_cast<unsigned char>(C) < 0x80; }))
    return std::string(Ansi);
  std::size_t Undefined = 0;
  std::string Utf8 = AnsiToUtf8(Ansi, &Undefined);
  if (Undefined > 0)
    Warn(std::string(Field) + ": " + std::to_string(Undefined) + " byte(s) not defined in code page " +
         std::to_string(AnsiCodePage()) + ", shown as U+FFFD");
  return Utf8;
}

// Returns the number of files that could not be loaded. Many selects JSON Lines for JSON and a
// header per file for plain text.
int ShowTracks(const std::vector<std::string>& Files, bool Many, bool AsJson) {
  int Failed = 0;
  bool First = true;
  TOutput Output;
  Track T;  // one record and one set of strings for all: naming a file resets it
  TShown S;
  for (const auto& File : Files) {
    try {
      T.Load(File, false);
      // A non-empty reason only warns; the track is still shown with what could be read.
      if (const std::string Why = T.ReadFront(); !Why.empty())
        Warn(Quoted(File) + ": its ID3v2 tag cannot be read completely (" + Why + ")");
    } catch (const Failure& F) {
      // Errors go to standard error, so flushing standard output first keeps the two in file order
      // on a terminal.
      Output.Flush(File);  // what came before it, first
      Error(F.Message);
      ++Failed;
      continue;
    }
    S.Fill(File, T);
    if (AsJson && Many) {
      S.AppendLine(Output.Text);  // several tracks: one object per line (JSON Lines)
    } else if (AsJson) {
      // A single track as JSON is indented by two spaces.
      Output.Text += S.Object().dump(2, ' ', false, Json::error_handler_t::replace);
      Output.Text += '\n';
    } else {
      // Headers read "==> name <==", with a blank line before every header but the first.
      if (Many) Output.Text += (First ? "==> " : "\n==> ") + Printable(File) + " <==\n";
      ShowPlain(S, Output.Text);
    }
    First = false;
    // Flushing at 64 KiB bounds the buffer however many tracks there are.
    if (Output.Text.size() >= 65536) Output.Flush(File);
  }
  // With no files nothing is written and 0 is returned; the last file's name is used only in the
  // message if the final write fails.
  if (!Files.empty()) Output.Flush(Files.back());
  return Failed;
}

}  // namespace versetag
