/*
 * Picks which MPRIS player to follow and tells whether a player is a web browser. ChoosePlayer
 * ranks each player by a tier built from its play state, browser flag, open track and whether this
 * program started it. Ties are broken by TrackSince, then StartedHere, then being the current
 * player, and last by the smaller name.
 */
#include "player/playerchoice.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <tuple>

namespace player {

namespace {

// Words that name a web browser in a bus name, desktop entry or identity.
const QSet<QString>& BrowserWords() {
  static const QSet<QString> Words{"browser",     "brave",     "chrome",  "chromium", "edge",
                                   "epiphany",    "falkon",    "firefox", "floorp",   "konqueror",
                                   "librewolf",   "midori",    "msedge",  "opera",    "palemoon",
                                   "qutebrowser", "seamonkey", "vivaldi", "waterfox", "yandex"};
  return Words;
}

bool HasBrowserWord(const QString& Text) {
  // The text is lowered and split on runs of other characters, so "firefox.instance_12" yields
  // "firefox" and matches, while "hedge" does not match "edge".
  static const QRegularExpression Split(QStringLiteral("[^a-z0-9]+"));
  for (const QString& Word : Text.toLower().split(Split, Qt::SkipEmptyParts))
    if (BrowserWords().contains(Word)) return true;
  return false;
}

// Higher is better.
int Tier(const TPlayerSeen& P) {
  // A browser counts as music only while it plays the open track, so a browser playing something
  // else ranks 1, below a stopped non-browser at 2.
  const bool Music = !P.Browser || P.PlaysTrack;
  if (Music && P.State == TPlayState::Playing) return 5;
  if (Music && P.State == TPlayState::Paused) return 4;
  if (P.StartedHere) return 3;
  if (!P.Browser) return 2;
  return P.State == TPlayState::Playing ? 1 : 0;
}

}  // namespace

TPlayState PlayStateOf(const QString& PlaybackStatus) {
  if (PlaybackStatus == QLatin1String("Playing")) return TPlayState::Playing;
  if (PlaybackStatus == QLatin1String("Paused")) return TPlayState::Paused;
  if (PlaybackStatus == QLatin1String("Stopped")) return TPlayState::Stopped;
  // Any other text, including an empty one, is Unknown.
  return TPlayState::Unknown;
}

int ChoosePlayer(const std::vector<TPlayerSeen>& Players, const QString& Current) {
  int Best = -1;
  auto Key = [&](const TPlayerSeen& P) {
    // Tuples compare field by field, so within a tier a later TrackSince wins, and -1 loses to any
    // time.
    return std::make_tuple(Tier(P), P.TrackSince, P.StartedHere, !Current.isEmpty() && P.Name == Current);
  };
  for (int I = 0; I < static_cast<int>(Players.size()); ++I) {
    if (Best < 0) {
      Best = I;
      continue;
    }
    const auto A = Key(Players[I]), B = Key(Players[Best]);
    // Equal keys go to the smaller name, so the result does not depend on input order. An empty
    // list returns -1.
    if (A > B || (A == B && Players[I].Name < Players[Best].Name)) Best = I;
  }
  return Best;
}

bool IsBrowserPlayer(const QString& BusName, const QString& DesktopEntry, const QString& Identity) {
  static const QString Prefix = QStringLiteral("org.mpris.MediaPlayer2.");
  const QString Own = BusName.startsWith(Prefix) ? BusName.mid(Prefix.size()) : BusName;
  return HasBrowserWord(Own) || HasBrowserWord(DesktopEntry) || HasBrowserWord(Identity);
}

}  // namespace player
