// One network job on its own thread for a window on the GUI thread.
//
// The job runs with a cancel token (TCancel, http.h) that its requests
// watch; it reaches the window only through Post (show something, do not
// wait) and Ask (run something on the GUI thread and wait for its value,
// e.g. a picker). Cancel stops the request in flight within milliseconds,
// wakes an Ask that waits, drops everything the job still posts, and keeps
// Finished from running: a cancelled job leaves no trace in the window.
//
//   TNetWorker Worker(this);                 // this: a QObject on the GUI thread
//   Worker.Start([&](TNetWorker& W) {        // worker thread
//                  auto A = HttpFetch({... .Cancel = &W.Token()});
//                  W.Post([=] { Status->setText("..."); });
//                  bool Yes = W.Ask<bool>([] { return AskUser(); }, false);
//                },
//                [&] { /* GUI thread, after the job, unless cancelled */ });
//   Worker.Cancel();                         // Escape, Cancel, closing
#pragma once

#include "lyricsclient/http.h"

#include <QObject>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace lyrics {

class TNetWorker {
 public:
  // Gui: the object whose thread runs what the job posts and asks; it owns
  // the worker (or outlives it), and posted work dies with it.
  explicit TNetWorker(QObject* Gui);
  // Cancels the job and waits for its thread.
  ~TNetWorker();
  TNetWorker(const TNetWorker&) = delete;
  TNetWorker& operator=(const TNetWorker&) = delete;

  // GUI thread. Starts Job on a new thread (an earlier job must have ended:
  // Running() false). Finished runs on the GUI thread after Job returned,
  // unless the job was cancelled.
  void Start(std::function<void(TNetWorker&)> Job, std::function<void()> Finished);
  // GUI thread (other threads: Token().Cancel()).
  void Cancel();
  bool Cancelled() const { return FState->Cancel.Cancelled(); }
  // GUI thread: started and neither finished nor cancelled.
  bool Running() const { return FRunning && !Cancelled(); }
  // Waits for the job's thread to end (GUI thread; after Cancel it ends at once).
  void Wait();

  // ---- For the job (worker thread).

  // The token the job's requests watch.
  TCancel& Token() { return FState->Cancel; }
  // Runs Fn on the GUI thread later; dropped when cancelled by then.
  void Post(std::function<void()> Fn);
  // Runs Fn on the GUI thread and returns its value; Otherwise when the job
  // is cancelled first.
  template <class R>
  R Ask(std::function<R()> Fn, R Otherwise) {
    auto Slot = std::make_shared<std::optional<R>>();
    return AskVoid([Fn = std::move(Fn), Slot] { *Slot = Fn(); }) ? std::move(**Slot) : std::move(Otherwise);
  }

 private:
  struct TState {
    TCancel Cancel;
    std::mutex Mutex;
    std::condition_variable Answered;
  };
  // Runs Fn on the GUI thread and waits until it returned (true) or the job
  // is cancelled (false).
  bool AskVoid(std::function<void()> Fn);

  QObject* const FGui;
  std::shared_ptr<TState> FState;
  std::thread FThread;
  bool FRunning = false;
};

}  // namespace lyrics
