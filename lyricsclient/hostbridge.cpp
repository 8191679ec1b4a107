// The search's host across threads.
#include "lyricsclient/hostbridge.h"

namespace lyrics {

namespace {

// Two lines of the same step: equal once their digits are left out.
bool SameStep(const std::string& A, const std::string& B) {
  // Keeps every byte except the ASCII digits, so "Getting page 1, 2918 bytes" and "Getting page 2,
  // 4096 bytes" both become "Getting page , bytes" and count as the same step.
  auto Skeleton = [](const std::string& S) {
    std::string K;
    for (char C : S)
      if (C < '0' || C > '9') K += C;
    return K;
  };
  return Skeleton(A) == Skeleton(B);
}

}  // namespace

THostBridge::THostBridge(TNetWorker& Worker, TSearchHost& Gui) : FWorker(Worker), FGui(Gui) {}

void THostBridge::ShowStatus(const std::string& Text) {
  {
    std::lock_guard Lock(FStatus->Mutex);
    std::vector<std::string>& T = FStatus->Texts;
    // A line of the same step as the newest waiting line replaces it, so a burst leaves only its
    // latest line, while a line of a new step is queued behind it.
    if (!T.empty() && SameStep(T.back(), Text))
      T.back() = Text;
    else
      T.push_back(Text);
    // At most one update is posted while lines wait: the posted task swaps the lines out and
    // clears Posted under the same lock, so a line added after that swap posts a new update.
    if (FStatus->Posted) return;
    FStatus->Posted = true;
  }
  // The task holds its own copy of the shared_ptr, so the waiting lines stay alive while the task
  // is queued.
  FWorker.Post([Status = FStatus, &Gui = FGui] {
    std::vector<std::string> Texts;
    {
      std::lock_guard Lock(Status->Mutex);
      Texts.swap(Status->Texts);
      Status->Posted = false;
    }
    for (const std::string& T : Texts) Gui.ShowStatus(T);
  });
}

void THostBridge::ShowArtist(const std::string& Artist) {
  FWorker.Post([&Gui = FGui, Artist] { Gui.ShowArtist(Artist); });
}

std::string THostBridge::SelectArtist(const std::vector<std::string>& Lines) {
  return FWorker.Ask<std::string>([&Gui = FGui, Lines] { return Gui.SelectArtist(Lines); }, {});
}

std::string THostBridge::SelectTitle(const std::vector<std::string>& Lines) {
  return FWorker.Ask<std::string>([&Gui = FGui, Lines] { return Gui.SelectTitle(Lines); }, {});
}

void THostBridge::ShowError(const std::string& Text) {
  FWorker.Ask<bool>([&Gui = FGui, Text] { return Gui.ShowError(Text), true; }, false);
}

void THostBridge::ShowWarning(const std::string& Text) {
  FWorker.Ask<bool>([&Gui = FGui, Text] { return Gui.ShowWarning(Text), true; }, false);
}

}  // namespace lyrics
