// A recording process seam for tests: every program start and every opened
// address is kept, and nothing is started. Qt Core only, so the player tests
// use it without widgets; TFakeUi (fakeui.h) is one too.
//
//   TFakeProcess Fake;            // installs itself, uninstalls when destroyed
//   Fake.StartResult = false;     // starts "fail"
#pragma once

#include "platform/processseam.h"

#include <vector>

struct TFakeProcess : ui::TProcessSeam {
  bool StartResult = true;
  bool OpenUrlResult = true;

  // What happened, in order.
  std::vector<QString> Urls;
  std::vector<QStringList> Started;  // program, then its arguments

  TFakeProcess() { ui::SetProcessSeam(this); }
  ~TFakeProcess() override { ui::SetProcessSeam(nullptr); }
  TFakeProcess(const TFakeProcess&) = delete;
  TFakeProcess& operator=(const TFakeProcess&) = delete;

  bool OpenUrl(const QString& Url) override {
    Urls.push_back(Url);
    return OpenUrlResult;
  }
  bool StartProgram(const QString& Program, const QStringList& Args) override {
    Started.push_back(QStringList{Program} + Args);
    return StartResult;
  }
};
