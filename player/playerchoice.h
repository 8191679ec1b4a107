// Which of the MPRIS players on the bus the player link follows, from what
// their last answers said. Pure functions: no bus, no clock.
#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

namespace player {

enum class TPlayState { Unknown, Stopped, Paused, Playing };

// "Playing", "Paused", "Stopped"; anything else (no answer yet) is Unknown.
TPlayState PlayStateOf(const QString& PlaybackStatus);

// One player as the link last saw it.
struct TPlayerSeen {
  QString Name;  // its bus name
  TPlayState State = TPlayState::Unknown;
  bool Browser = false;      // a web browser (its tabs register as players)
  bool StartedHere = false;  // the process this program started
  bool PlaysTrack = false;   // its current file is the editor's open track
  qint64 TrackSince = -1;    // when it last began playing the open track; -1: never
};

// The player to follow, as an index into Players; -1 when there is none.
// Playing beats Paused, which beats the player started here, which beats any
// other. Among players alike, the one that began playing the open track last
// wins, then the one started here, then Current (the choice is kept while it
// stays as good), then the first by name. A browser ranks below every other
// player unless it plays the open track: a tab playing a video never takes
// the place of the music player.
int ChoosePlayer(const std::vector<TPlayerSeen>& Players, const QString& Current);

// True when a player is a web browser, by its bus name
// ("org.mpris.MediaPlayer2.chromium.instance42", "...firefox.instance_1_5",
// "...plasma-browser-integration"), its desktop entry or its name for people.
bool IsBrowserPlayer(const QString& BusName, const QString& DesktopEntry, const QString& Identity);

}  // namespace player
