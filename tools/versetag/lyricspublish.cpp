// versetag lyrics-publish: sends a track's lyrics to LRCLIB, as the editor's
// "Publish to LRCLIB..." does: shows what will be sent and asks (unless
// --yes), solves the service's challenge (progress on a terminal), publishes.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <thread>

#include "lyricsclient/lrclib.h"
#include "lyricsclient/lrclibtext.h"
#include "lyricsclient/powsolve.h"
#include "support/codepage.h"
#include "support/strutil.h"
#include "tags/tracklength.h"
#include "tools/versetag/common.h"

namespace versetag {

namespace {

using namespace lyrics;

// The record as it will be sent, with a line for each part.
void Show(const lrclib::TPublish& P, const std::string& Host) {
  std::string S = "Title:  " + P.Title + "\nArtist: " + P.Artist + "\nAlbum:  " + P.Album +
                  "\nLength: " + lrclib::MinutesText(P.Seconds) + " (" + std::to_string(P.Seconds) + " s)\n";
  S += P.Synced.empty() ? "Synced lyrics: none\n" : "Synced lyrics:\n" + P.Synced + "\n";
  S += "Plain lyrics:\n" + P.Plain + "\n";
  std::cout << S << "Publish these lyrics to " << Host << " for everyone? [y/N] " << std::flush;
}

}  // namespace

int RunLyricsPublish(const PublishOptions& O) {
  const auto Server = lrclib::ServerOf(O.Server);
  if (!Server) {
    Error("--server: " + Quoted(O.Server) + " is no http or https address");
    return 2;
  }
  Track T;
  T.Load(O.File, false);
  TTrackLength Length;
  // The length is rounded to the nearest second, so 183499 ms gives (183499 + 500) / 1000 = 183
  // and 183500 ms gives 184; an unreadable length gives 0, which the check below reports as a
  // missing length.
  const int Seconds = MP3TrackLength(O.File, Length) ? static_cast<int>((Length.Ms + 500) / 1000) : 0;
  lrclib::TLines Lines;
  // The tag's code-page lines are turned into UTF-8 before PublishTexts splits them into the plain
  // and synced texts.
  for (const std::string& L : T.Tags.Lyrics) Lines.push_back(AnsiToUtf8(L));
  const lrclib::TPublishTexts Texts = lrclib::PublishTexts(Lines);
  lrclib::TPublish P{TrimStr(AnsiToUtf8(T.Tag.ID3Title())),
                     TrimStr(AnsiToUtf8(T.Tag.ID3Artist())),
                     TrimStr(AnsiToUtf8(T.Tag.ID3Album())),
                     Seconds,
                     Texts.Plain,
                     O.PlainOnly ? std::string() : Texts.Synced};

  const std::string Head = "cannot publish " + Quoted(O.File) + ": ";
  std::string Missing;
  // Every missing field is gathered before failing, so a track with no album and no length fails
  // with "it has no album, length".
  for (const auto& [Has, What] : {std::pair{!P.Title.empty(), "title"}, std::pair{!P.Artist.empty(), "artist"},
                                  std::pair{!P.Album.empty(), "album"}, std::pair{P.Seconds >= 1, "length"}})
    if (!Has) Missing += (Missing.empty() ? "" : ", ") + std::string(What);
  if (!Missing.empty()) throw Failure{Head + "LRCLIB needs title, artist, album and length; it has no " + Missing};
  if (P.Plain.empty()) throw Failure{Head + "the lyrics are empty"};
  // A track with no time stamps is refused unless --plain-only is given, so synced lyrics are
  // never sent empty by accident.
  if (!Texts.AnyStamp && !O.PlainOnly)
    throw Failure{Head + "no line has a time stamp; --plain-only sends the plain text alone"};

  // The answer is trimmed and upper-cased, so "y" and " yes " both accept; an empty line or end of
  // input refuses with status 1, before any request is made.
  if (!O.Yes) {
    Show(P, Server->Host());
    std::string Answer;
    std::getline(std::cin, Answer);
    Answer = UpperStr(TrimStr(Answer));
    if (Answer != "Y" && Answer != "YES") {
      Error(Quoted(O.File) + ": nothing sent");
      return 1;
    }
  }

  const lrclib::TClient Client{*Server, nullptr, {}};
  lrclib::TChallenge Challenge;
  // The challenge is requested only after the user has agreed, so a refusal sends nothing to the
  // service.
  if (const lrclib::TOutcome Got = lrclib::RequestChallenge(Client, Challenge); !Got) throw Failure{Head + Got.Text};
  lrclib::TDigest Target;
  lrclib::ParseTarget(Challenge.Target, Target);  // checked with the answer
  const double Expected = lrclib::ExpectedTries(Target);
  const bool Terminal = ::isatty(2);
  lrclib::TSolveControl Control;
  // hardware_concurrency may report 0, so at least one solving thread is used.
  Control.Threads = std::max(1u, std::thread::hardware_concurrency());
  // Progress is drawn only when standard error is a terminal, and the line is erased once solving
  // ends, whether or not it succeeded.
  if (Terminal)
    Control.Progress = [Expected](std::uint64_t Tried) {
      std::fprintf(stderr, "\r\033[K%s: solving the publish challenge: %.1f of about %.1f million hashes", kProg,
                   static_cast<double>(Tried) / 1e6, Expected / 1e6);
      std::fflush(stderr);
    };
  const auto Nonce = lrclib::SolveChallenge(Challenge.Prefix, Target, Control);
  if (Terminal) std::fputs("\r\033[K", stderr);
  if (!Nonce) throw Failure{Head + "the challenge was not solved"};
  // The publish token combines the challenge prefix with the nonce that was found.
  if (const lrclib::TOutcome Sent = lrclib::Publish(Client, P, lrclib::PublishToken(Challenge.Prefix, *Nonce)); !Sent)
    throw Failure{Head + Sent.Text};
  std::cout << O.File << ": published to " << Server->Host() << (P.Synced.empty() ? " (plain text only)" : "") << '\n';
  return 0;
}

}  // namespace versetag
