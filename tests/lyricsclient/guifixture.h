// What the dialog tests share: the scripted desktop, the local server with
// the search's pages, and short time-outs.
#pragma once

#include "lyricsclient/sources.h"
#include "lyricsclient/wininet.h"
#include "common/testserver.h"
#include "../common/fakeui.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QPushButton>

#include <functional>
#include <string>

class LyricsGui : public ::testing::Test {
 protected:
  static inline const std::string kQuery = "/query/normal?song=Blue+Sky";

  void SetUp() override {
    using namespace std::chrono_literals;
    lyrics::UnbindWinInet();
    lyrics::SetCurlLibraryName(lyrics::kCurlLibraryName);
    lyrics::SetInternetTimeouts(2000ms, 300ms);
  }
  void TearDown() override {
    using namespace std::chrono_literals;
    lyrics::SetInternetTimeouts(0ms, 0ms);
    lyrics::SetCurlLibraryName(lyrics::kCurlLibraryName);
  }
  void ServeBlueSky() {
    Server.File(kQuery, "titles_p1.html");
    Server.File(kQuery + "&page=2", "titles_p2.html");
    Server.File(kQuery + "&page=3", "titles_p3.html");
    Server.File("/lyrics/101", "lyrics_101.html");
  }
  // Dialogs of type T are answered by Answer; others are rejected.
  template <class T>
  void Answer(std::function<int(T&)> Answer) {
    auto Previous = Fake.OnDialog;
    Fake.OnDialog = [Answer, Previous](QDialog& D) {
      if (auto* Typed = dynamic_cast<T*>(&D)) return Answer(*Typed);
      return Previous ? Previous(D) : int(QDialog::Rejected);
    };
  }

  TFakeUi Fake;
  TTestServer Server;
  // The local server as the lyrics site.
  const lyrics::TLyricsSources Sources{lyrics::TLyricsSite{Server.Base()}};
};
