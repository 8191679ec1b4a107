// A small window-message layer: the player link finds a player's "window" by
// its class name and talks to it with synchronous messages.
//
// A window class is an object that says whether a window of it exists now and
// handles the messages sent to it. The player link installs its MPRIS adapter
// under "Winamp v1.x"; tests install a recording window in its place.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace winmsg {

using HWND = std::uintptr_t;  // 0: no window
using UINT = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_USER = 0x0400;

class TWindowClass {
 public:
  virtual ~TWindowClass() = default;
  // The window of this class that exists now, as a nonzero key of the class's
  // own choosing (the same key for the same window); 0 when there is none.
  virtual std::uintptr_t FindWindow() = 0;
  // Handles one message sent to the window with that key.
  virtual LRESULT WindowProc(std::uintptr_t Window, UINT Message, WPARAM WParam, LPARAM LParam) = 0;
};

// Installs Class (not owned) under ClassName; nullptr removes it. Returns the
// class installed before.
TWindowClass* SetWindowClass(std::string_view ClassName, TWindowClass* Class);
TWindowClass* WindowClass(std::string_view ClassName);

// The window of class ClassName, 0 when none. WindowName must be null
// (no class here has titled windows).
HWND FindWindowA(const char* ClassName, const char* WindowName);

// Sends a message and returns the window's answer; 0 for a handle that names
// no window (never found, or its class was removed since).
LRESULT SendMessageA(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);

}  // namespace winmsg
