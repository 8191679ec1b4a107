// The choice of the player to follow, from the players' last answers, and
// telling a web browser from a music player.
#include "player/playerchoice.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using player::ChoosePlayer;
using player::TPlayerSeen;
using player::TPlayState;

// Short aliases keep the rows of the choice table compact.
constexpr auto Playing = TPlayState::Playing;
constexpr auto Paused = TPlayState::Paused;
constexpr auto Stopped = TPlayState::Stopped;
constexpr auto Unknown = TPlayState::Unknown;

// Builds a player in field order. By default it is not a browser, was not started here, does not
// play the open track, and has TrackSince -1.
TPlayerSeen P(const char* Name, TPlayState State, bool Browser = false, bool StartedHere = false,
              bool PlaysTrack = false, qint64 TrackSince = -1) {
  return {Name, State, Browser, StartedHere, PlaysTrack, TrackSince};
}

// The rows give the ranking. Playing beats paused, paused beats started here, and started here
// beats other idle players. Among equals, the current player is kept; otherwise the first by name
// wins, so "a" beats "b" even when listed second. Among several playing, the open track beats
// started here, and of two on the open track the larger TrackSince wins (200 over 100). A browser
// loses to any music player unless it plays the open track. A current name that is not in the
// list, such as "gone", is ignored.
TEST(ChoosePlayerTest, Table) {
  const struct {
    const char* Row;
    std::vector<TPlayerSeen> Players;
    const char* Current;
    const char* Chosen;  // nullptr: none
  } Rows[] = {
      {"none", {}, "", nullptr},
      {"one, stopped", {P("qmmp", Stopped)}, "", "qmmp"},
      {"one that has not answered yet", {P("vlc", Unknown)}, "", "vlc"},
      {"idle first by name, the other plays", {P("a.qmmp", Stopped), P("vlc", Playing)}, "a.qmmp", "vlc"},
      {"playing beats paused", {P("a", Paused), P("b", Playing)}, "a", "b"},
      {"paused beats started here", {P("a", Stopped, false, true), P("b", Paused)}, "a", "b"},
      {"started here beats any", {P("a", Stopped), P("b", Stopped, false, true)}, "a", "b"},
      {"any: the choice is kept", {P("a", Stopped), P("b", Stopped)}, "b", "b"},
      {"any: else first by name", {P("b", Stopped), P("a", Stopped)}, "", "a"},
      {"the current one left: first by name", {P("b", Stopped), P("a", Stopped)}, "gone", "a"},
      {"two playing: the one that began the open track last",
       {P("a", Playing, false, false, true, 100), P("b", Playing, false, false, true, 200)},
       "a",
       "b"},
      {"two playing: one plays the open track",
       {P("a", Playing, false, true), P("b", Playing, false, false, true, 50)},
       "a",
       "b"},
      {"two playing, none the open track: the one started here",
       {P("a", Playing), P("b", Playing, false, true)},
       "a",
       "b"},
      {"two playing alike: the choice is kept", {P("a", Playing), P("b", Playing)}, "b", "b"},
      {"two paused: started here", {P("a", Paused), P("b", Paused, false, true)}, "a", "b"},
      {"browser playing, music paused", {P("chromium.instance1", Playing, true), P("vlc", Paused)}, "", "vlc"},
      {"browser playing, music playing",
       {P("chromium.instance1", Playing, true), P("vlc", Playing)},
       "chromium.instance1",
       "vlc"},
      {"browser playing, music idle", {P("firefox.instance_1", Playing, true), P("qmmp", Stopped)}, "", "qmmp"},
      {"browsers alone: the playing one",
       {P("a.firefox", Paused, true), P("b.chromium", Playing, true)},
       "",
       "b.chromium"},
      {"a browser playing the open track counts as music",
       {P("firefox", Playing, true, false, true, 10), P("qmmp", Paused)},
       "",
       "firefox"},
  };
  // A row whose Chosen is nullptr expects -1, meaning no player.
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Row);
    const int I = ChoosePlayer(Row.Players, Row.Current);
    if (!Row.Chosen) {
      EXPECT_EQ(I, -1);
      continue;
    }
    // The index is checked to be non-negative before it is cast to size_t.
    ASSERT_GE(I, 0);
    EXPECT_EQ(Row.Players[static_cast<std::size_t>(I)].Name.toStdString(), Row.Chosen);
  }
}

// Status names match only in their exact spelling: "playing" in lower case, like the empty string,
// gives Unknown.
TEST(ChoosePlayerTest, StatusNames) {
  EXPECT_EQ(player::PlayStateOf("Playing"), Playing);
  EXPECT_EQ(player::PlayStateOf("Paused"), Paused);
  EXPECT_EQ(player::PlayStateOf("Stopped"), Stopped);
  EXPECT_EQ(player::PlayStateOf(""), Unknown);
  EXPECT_EQ(player::PlayStateOf("playing"), Unknown);
}

// A player counts as a browser if any one input marks it as one: its bus name, its desktop entry
// (firefox-esr, com.google.Chrome, org.gnome.Epiphany) or its identity ("Mozilla Firefox"). Each
// music player row gives false.
TEST(BrowserPlayerTest, Table) {
  const struct {
    const char* Name;
    const char* Entry;
    const char* Identity;
    bool Browser;
  } Rows[] = {
      {"org.mpris.MediaPlayer2.chromium.instance4242", "", "", true},
      {"org.mpris.MediaPlayer2.firefox.instance_1_57", "", "", true},
      {"org.mpris.MediaPlayer2.plasma-browser-integration", "", "", true},
      {"org.mpris.MediaPlayer2.brave.instance7", "", "", true},
      {"org.mpris.MediaPlayer2.instance42", "firefox-esr", "", true},
      {"org.mpris.MediaPlayer2.instance42", "com.google.Chrome", "", true},
      {"org.mpris.MediaPlayer2.instance42", "", "Mozilla Firefox", true},
      {"org.mpris.MediaPlayer2.instance42", "org.gnome.Epiphany", "Web", true},
      {"org.mpris.MediaPlayer2.vlc", "vlc", "VLC media player", false},
      {"org.mpris.MediaPlayer2.mpv", "mpv", "mpv Media Player", false},
      {"org.mpris.MediaPlayer2.qmmp", "qmmp", "Qmmp", false},
      {"org.mpris.MediaPlayer2.audacious", "audacious", "Audacious", false},
      {"org.mpris.MediaPlayer2.strawberry", "org.strawberrymusicplayer.strawberry", "Strawberry", false},
      {"org.mpris.MediaPlayer2.io.github.celluloid_player.Celluloid", "io.github.celluloid_player.Celluloid",
       "Celluloid", false},
      {"org.mpris.MediaPlayer2.rhythmbox", "org.gnome.Rhythmbox3", "Rhythmbox", false},
  };
  // The message names all three inputs because several rows share the same bus name.
  for (const auto& Row : Rows)
    EXPECT_EQ(player::IsBrowserPlayer(Row.Name, Row.Entry, Row.Identity), Row.Browser)
        << Row.Name << " / " << Row.Entry << " / " << Row.Identity;
}

}  // namespace
