// The fake LRCLIB service on its own, for trying the editor and versetag by
// hand: prints its address, serves until it is ended.
//
//   fakelrclib [RECORDS.json] [--target HEX]
//   (RECORDS.json: an array of records in the service's form)
#include "fakelrclib.h"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace {
volatile std::sig_atomic_t Stop = 0;
}

int main(int argc, char** argv) {
  TFakeLrclib Fake;
  for (int I = 1; I < argc; ++I) {
    const std::string Arg = argv[I];
    if (Arg == "--target" && I + 1 < argc) {
      Fake.SetChallenge("", argv[++I]);
      continue;
    }
    std::ifstream In(Arg);
    if (!In) {
      std::cerr << "fakelrclib: cannot read " << Arg << "\n";
      return 2;
    }
    std::stringstream S;
    S << In.rdbuf();
    Fake.AddJson(S.str());
  }
  Fake.SetLogging(false);
  std::signal(SIGINT, [](int) { Stop = 1; });
  std::signal(SIGTERM, [](int) { Stop = 1; });
  std::cout << Fake.Base() << std::endl;
  while (!Stop) pause();
  return 0;
}
