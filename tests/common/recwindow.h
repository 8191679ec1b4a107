// A recording "Winamp v1.x" window: put in place of the MPRIS player while it
// lives, it logs every message and answers from Answer.
#pragma once

#include "player/winamp.h"
#include "player/winmsg.h"

#include <functional>
#include <ostream>
#include <vector>

// Each message the window gets is kept as a TMsg, and User and Command build expected entries to
// compare with Log. TRecordingWindow takes the kWinampClass slot when constructed and puts back
// the previous holder when destroyed, so two of them must be destroyed in reverse order.
// FindWindow gives handle 7 while Present holds and 0 otherwise. WindowProc appends each message
// before calling Answer, so Answer sees its own message as Log.back().
struct TMsg {
  winmsg::UINT Message;
  winmsg::WPARAM WParam;
  winmsg::LPARAM LParam;
  bool operator==(const TMsg&) const = default;
};
inline std::ostream& operator<<(std::ostream& Out, const TMsg& M) {
  return Out << "{" << M.Message << ", " << M.WParam << ", " << M.LParam << "}";
}
inline TMsg User(winmsg::WPARAM W, winmsg::LPARAM L) { return {winmsg::WM_USER, W, L}; }
inline TMsg Command(winmsg::WPARAM Id) { return {winmsg::WM_COMMAND, Id, 0}; }

struct TRecordingWindow : winmsg::TWindowClass {
  bool Present = true;
  std::vector<TMsg> Log;
  std::function<winmsg::LRESULT(const TMsg&)> Answer;

  TRecordingWindow() : FOld(winmsg::SetWindowClass(kWinampClass, this)) {}
  ~TRecordingWindow() override { winmsg::SetWindowClass(kWinampClass, FOld); }
  TRecordingWindow(const TRecordingWindow&) = delete;
  TRecordingWindow& operator=(const TRecordingWindow&) = delete;

  std::uintptr_t FindWindow() override { return Present ? 7 : 0; }
  winmsg::LRESULT WindowProc(std::uintptr_t, winmsg::UINT Message, winmsg::WPARAM WParam,
                             winmsg::LPARAM LParam) override {
    Log.push_back({Message, WParam, LParam});
    // Without an Answer every message gets 0.
    return Answer ? Answer(Log.back()) : 0;
  }

 private:
  winmsg::TWindowClass* FOld;
};
