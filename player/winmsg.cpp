/*
 * Maps class names to installed window classes and hands out handles. A handle is the 1-based
 * position of a (class, key) pair in a list that only grows, so the same window keeps its handle.
 * SendMessageA turns a handle back into its pair and calls that class.
 */
#include "player/winmsg.h"

#include <map>
#include <vector>

namespace winmsg {

namespace {

std::map<std::string, TWindowClass*, std::less<>>& Classes() {
  static std::map<std::string, TWindowClass*, std::less<>> Map;
  return Map;
}

// Handles handed out so far: handle N is entry N-1. A window keeps its handle
// while its class stays installed.
struct THandle {
  TWindowClass* Class;
  std::uintptr_t Key;
};
std::vector<THandle>& Handles() {
  static std::vector<THandle> List;
  return List;
}

HWND HandleFor(TWindowClass* Class, std::uintptr_t Key) {
  auto& List = Handles();
  for (std::size_t I = 0; I < List.size(); ++I)
    if (List[I].Class == Class && List[I].Key == Key) return I + 1;
  List.push_back({Class, Key});
  return List.size();
}

}  // namespace

TWindowClass* SetWindowClass(std::string_view ClassName, TWindowClass* Class) {
  auto& Map = Classes();
  auto It = Map.find(ClassName);
  TWindowClass* Old = It == Map.end() ? nullptr : It->second;
  if (Old && Old != Class)
    for (THandle& H : Handles())
      if (H.Class == Old) H.Class = nullptr;  // its windows are gone with it
  if (Class)
    Map[std::string(ClassName)] = Class;
  else if (It != Map.end())
    Map.erase(It);
  return Old;
}

TWindowClass* WindowClass(std::string_view ClassName) {
  auto& Map = Classes();
  auto It = Map.find(ClassName);
  return It == Map.end() ? nullptr : It->second;
}

HWND FindWindowA(const char* ClassName, const char* WindowName) {
  // No window name is ever matched, so any non-null one finds nothing.
  if (!ClassName || WindowName) return 0;
  TWindowClass* Class = WindowClass(ClassName);
  if (!Class) return 0;
  std::uintptr_t Key = Class->FindWindow();
  return Key ? HandleFor(Class, Key) : 0;
}

LRESULT SendMessageA(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
  auto& List = Handles();
  if (Window == 0 || Window > List.size()) return 0;
  const THandle H = List[Window - 1];
  if (!H.Class) return 0;
  return H.Class->WindowProc(H.Key, Message, WParam, LParam);
}

}  // namespace winmsg
