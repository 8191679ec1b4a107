// The search's host for a search on a worker thread (TNetWorker): every call
// is carried to the dialog's own host on the GUI thread. Status lines do not
// wait: each step's line is shown, and of a burst of progress lines that
// differ only in their numbers ("Getting page 1, 2918 bytes") the latest;
// pickers and message boxes wait for the answer. Once the worker is cancelled nothing reaches the dialog any
// more and the pickers answer "cancelled".
#pragma once

#include "lyricsclient/getlyr.h"
#include "lyricsclient/networker.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lyrics {

class THostBridge : public TSearchHost {
 public:
  // Gui: the host on the GUI thread; it lives as long as Worker's object.
  THostBridge(TNetWorker& Worker, TSearchHost& Gui);

  void ShowStatus(const std::string& Text) override;
  void ShowArtist(const std::string& Artist) override;
  std::string SelectArtist(const std::vector<std::string>& Lines) override;
  std::string SelectTitle(const std::vector<std::string>& Lines) override;
  void ShowError(const std::string& Text) override;
  void ShowWarning(const std::string& Text) override;

 private:
  // Status lines not shown yet; one posted update shows them in order.
  struct TStatus {
    std::mutex Mutex;
    std::vector<std::string> Texts;
    bool Posted = false;
  };

  TNetWorker& FWorker;
  TSearchHost& FGui;
  std::shared_ptr<TStatus> FStatus = std::make_shared<TStatus>();
};

}  // namespace lyrics
