// A network job on its own thread.
#include "lyricsclient/networker.h"

#include <QMetaObject>

namespace lyrics {

TNetWorker::TNetWorker(QObject* Gui) : FGui(Gui), FState(std::make_shared<TState>()) {}

// Cancelling first wakes a job waiting in AskVoid. Without it, join could wait for a GUI call that
// the blocked GUI thread never runs.
TNetWorker::~TNetWorker() {
  Cancel();
  Wait();
}

void TNetWorker::Start(std::function<void(TNetWorker&)> Job, std::function<void()> Finished) {
  // Assigning to a joinable std::thread terminates the program, so the earlier thread is joined
  // first.
  Wait();
  // A fresh state keeps an earlier cancel from carrying over; closures already queued keep their
  // own state through the shared_ptr.
  FState = std::make_shared<TState>();
  FRunning = true;
  FThread = std::thread([this, State = FState, Job = std::move(Job), Finished = std::move(Finished)] {
    Job(*this);
    QMetaObject::invokeMethod(
        FGui,
        [this, State, Finished] {
          // A cancelled state may belong to a worker that is gone: look at nothing else.
          if (State->Cancel.Cancelled()) return;
          // Running() already reads false while Finished runs.
          FRunning = false;
          Finished();
        },
        Qt::QueuedConnection);
  });
}

void TNetWorker::Cancel() {
  const std::shared_ptr<TState> State = FState;
  State->Cancel.Cancel();
  { std::lock_guard Lock(State->Mutex); }  // a waiting Ask sees the flag or gets the wake-up
  State->Answered.notify_all();
  FRunning = false;
}

void TNetWorker::Wait() {
  if (FThread.joinable()) FThread.join();
}

// The state is captured when the call is posted, so a later Cancel of this job drops Fn.
void TNetWorker::Post(std::function<void()> Fn) {
  QMetaObject::invokeMethod(
      FGui,
      [State = FState, Fn = std::move(Fn)] {
        if (!State->Cancel.Cancelled()) Fn();
      },
      Qt::QueuedConnection);
}

// Done is shared because the queued lambda can outlive this call after a cancel. Calling this on
// the GUI thread would block it while it waits for its own queued work.
bool TNetWorker::AskVoid(std::function<void()> Fn) {
  const std::shared_ptr<TState> State = FState;
  auto Done = std::make_shared<bool>(false);
  QMetaObject::invokeMethod(
      FGui,
      [State, Done, Fn = std::move(Fn)] {
        if (State->Cancel.Cancelled()) return;
        Fn();
        {
          // Done is set under the mutex so the waiter cannot miss it between testing the predicate
          // and sleeping.
          std::lock_guard Lock(State->Mutex);
          *Done = true;
        }
        State->Answered.notify_all();
      },
      Qt::QueuedConnection);
  std::unique_lock Lock(State->Mutex);
  State->Answered.wait(Lock, [&] { return *Done || State->Cancel.Cancelled(); });
  // A false result makes Ask return Otherwise.
  return *Done;
}

}  // namespace lyrics
