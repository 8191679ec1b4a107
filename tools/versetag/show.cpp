// versetag show: the tags of tracks as text or JSON.
#include <nlohmann/json.hpp>

#include <cerrno>
#include <unistd.h>

#include "support/codepage.h"
#include "tools/versetag/common.h"

namespace versetag {

namespace {

using Json = nlohmann::ordered_json;

Json OutLines(std::string_view Field, const TStrings& Lines) {
  auto A = Json::array();
  for (const auto& L : Lines) A.push_back(Out(Field, L));
  return A;
}

// Every field the record holds, in UTF-8.
Json Report(const std::string& Name, const Track& T) {
  const auto& Tag = T.Tag;
  Json J;
  J["file"] = Name;
  J["id3_tag"] = Tag.ID3TagValid();
  J["title"] = Out("title", Tag.ID3Title());
  J["artist"] = Out("artist", Tag.ID3Artist());
  J["album"] = Out("album", Tag.ID3Album());
  J["year"] = Out("year", Tag.ID3Year());
  J["comment"] = Out("comment", Tag.ID3Comments());
  J["genre"] = static_cast<int>(Tag.ID3Genre());
  J["genre_name"] = Out("genre_name", Tag.ID3GenreText());
  J["author"] = Out("author", Tag.LyricsAuthor());
  J["ext_title"] = Out("ext_title", Tag.ExtTitle());
  J["ext_artist"] = Out("ext_artist", Tag.ExtArtist());
  J["ext_album"] = Out("ext_album", Tag.ExtAlbum());
  J["lyrics3_version"] = static_cast<int>(Tag.Lyrics3Ver());
  J["tag_start"] = Tag.TagStart();
  J["lyrics"] = OutLines("lyrics", T.Lyrics);
  J["info"] = OutLines("info", T.Info);
  J["images"] = OutLines("images", T.Images);
  return J;
}

// For the terminal: control characters (C0 except tab, DEL, C1) print as '?'.
std::string Printable(std::string_view Utf8) {
  std::string R;
  for (std::size_t I = 0; I < Utf8.size(); ++I) {
    const auto C = static_cast<unsigned char>(Utf8[I]);
    if ((C < 0x20 && C != '\t') || C == 0x7F) {
      R += '?';
    } else if (C == 0xC2 && I + 1 < Utf8.size() &&
               static_cast<unsigned char>(Utf8[I + 1]) >= 0x80 &&
               static_cast<unsigned char>(Utf8[I + 1]) <= 0x9F) {
      R += '?';
      ++I;
    } else {
      R += static_cast<char>(C);
    }
  }
  return R;
}

void ShowPlain(const Json& J, std::string& Dest) {
  auto Field = [&Dest](const char* Label, const std::string& Value) {
    Dest += Label;
    Dest += Printable(Value);
    Dest += '\n';
  };
  auto Text = [&](const char* Label, const char* Key) { Field(Label, J[Key].get<std::string>()); };
  auto List = [&](const char* Label, const char* Key, const char* Noun) {
    const auto& Lines = J[Key];
    Dest += Label + std::to_string(Lines.size()) + ' ' + Noun + (Lines.size() == 1 ? "\n" : "s\n");
    for (const auto& L : Lines) Field("  ", L.get<std::string>());
  };
  Text("File:         ", "file");
  Field("ID3v1 tag:    ", J["id3_tag"].get<bool>() ? "yes" : "no");
  Text("Title:        ", "title");
  Text("Artist:       ", "artist");
  Text("Album:        ", "album");
  Text("Year:         ", "year");
  Text("Comment:      ", "comment");
  const std::string GenreName = J["genre_name"];
  Field("Genre:        ", std::to_string(J["genre"].get<int>()) +
                              (GenreName.empty() ? "" : " (" + GenreName + ")"));
  Text("Author:       ", "author");
  Text("Ext. title:   ", "ext_title");
  Text("Ext. artist:  ", "ext_artist");
  Text("Ext. album:   ", "ext_album");
  const int Version = J["lyrics3_version"];
  Field("Lyrics3:      ", Version ? "version " + std::to_string(Version) : "none");
  Field("Tag start:    ", std::to_string(J["tag_start"].get<int64_t>()));
  List("Lyrics:       ", "lyrics", "line");
  List("Info:         ", "info", "line");
  List("Images:       ", "images", "item");
}

// Standard output, written in large blocks with the system's own errors: a
// write that fails (a full disk, a closed pipe or output) ends the run.
class TOutput {
public:
  std::string Text;
  void Flush(const std::string& File) {
    std::size_t Done = 0;
    while (Done < Text.size()) {
      const ssize_t N = ::write(1, Text.data() + Done, Text.size() - Done);
      if (N < 0 && errno == EINTR) continue;
      if (N <= 0)
        throw Failure{"cannot write the tags of " + Quoted(File) + " to standard output: " +
                      SysError(N < 0 ? errno : EIO)};
      Done += static_cast<std::size_t>(N);
    }
    Text.clear();
  }
};

}  // namespace

std::string Out(std::string_view Field, std::string_view Ansi) {
  std::size_t Undefined = 0;
  std::string Utf8 = AnsiToUtf8(Ansi, &Undefined);
  if (Undefined > 0)
    Warn(std::string(Field) + ": " + std::to_string(Undefined) + " byte(s) not defined in code page " +
         std::to_string(AnsiCodePage()) + ", shown as U+FFFD");
  return Utf8;
}

int ShowTracks(const std::vector<std::string>& Files, bool Many, bool AsJson) {
  int Failed = 0;
  bool First = true;
  TOutput Output;
  Track T;  // one record for all: naming a file resets it
  for (const auto& File : Files) {
    try {
      T.Load(File, false);
    } catch (const Failure& F) {
      Output.Flush(File);  // what came before it, first
      Error(F.Message);
      ++Failed;
      continue;
    }
    const auto J = Report(File, T);
    if (AsJson) {
      // Several tracks: one object per line (JSON Lines).
      Output.Text += J.dump(Many ? -1 : 2, ' ', false, Json::error_handler_t::replace);
      Output.Text += '\n';
    } else {
      if (Many) Output.Text += (First ? "==> " : "\n==> ") + Printable(File) + " <==\n";
      ShowPlain(J, Output.Text);
    }
    First = false;
    if (Output.Text.size() >= 65536) Output.Flush(File);
  }
  if (!Files.empty()) Output.Flush(Files.back());
  return Failed;
}

}  // namespace versetag
