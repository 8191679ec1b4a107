// Window tests on one track, song.mp3, made untagged before each test. The
// window's unsaved changes are dropped at the end, so no question is asked.
#pragma once

#include "editortest.h"

namespace edtest {

class TrackTest : public EditorTest {
 protected:
  QString Track;
  void SetUp() override {
    EditorTest::SetUp();
    Track = Path("song.mp3");
    MakeTrack(Track);
  }
  void TearDown() override {
    if (Form) Form->Modified = false;
    EditorTest::TearDown();
  }
};

}  // namespace edtest
