// Shared by the player benchmarks: timing a call, printing a row of figures,
// and a silent track for a real mpv to play.
#pragma once

#include "playerutil.h"

#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

inline double MicrosOf(const std::function<void()>& Work) {
  const auto Start = std::chrono::steady_clock::now();
  Work();
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - Start).count();
}

// One row: the count, median, 99th percentile and worst of Us.
inline void Report(const char* What, std::vector<double> Us) {
  if (Us.empty()) return;
  std::sort(Us.begin(), Us.end());
  auto At = [&](double Q) { return Us[std::min(Us.size() - 1, static_cast<std::size_t>(Q * Us.size()))]; };
  std::printf("%-46s %6zu  %9.1f  %9.1f  %9.1f\n", What, Us.size(), At(0.5), At(0.99), Us.back());
}

// Makes a tone of Seconds as Song and makes mpv silent (no sound device
// needed); false, with the reason printed, when mpv or sox cannot be used.
inline bool SilentMpvTrack(const QTemporaryDir& Temp, const QString& Song, int Seconds) {
  if (QStandardPaths::findExecutable("mpv").isEmpty() || QStandardPaths::findExecutable("sox").isEmpty()) {
    std::printf("mpv or sox missing: no mpv figures\n");
    return false;
  }
  if (!MakeTone(QFile::encodeName(Song).toStdString(), Seconds)) {
    std::printf("sox failed: no mpv figures\n");
    return false;
  }
  qputenv("MPV_HOME", QFile::encodeName(Temp.path()));
  QFile Conf(Temp.path() + "/mpv.conf");
  if (Conf.open(QIODevice::WriteOnly)) Conf.write("ao=null\n");
  return true;
}
