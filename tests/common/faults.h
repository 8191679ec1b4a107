// Fault hooks of the file layer that tests set most: one numbered write (or
// read) failing with EIO, or every one. Set them with TFaultGuard.
#pragma once

#include <cerrno>

#include "platform/posixfile.h"

namespace faults {

// Fails the write or truncate numbered N (every one when N is 0) with EIO,
// after writing the first half of a write's bytes with Partial.
inline auto FailWrite(int N, bool Partial = false) {
  return [N, Partial](const TFaultCall& C) {
    return C.WriteIndex != 0 && (N == 0 || C.WriteIndex == N) ? TFaultAction{EIO, Partial} : kFaultGoOn;
  };
}

// Fails the read numbered N (every one when N is 0) with EIO.
inline auto FailRead(int N) {
  return [N](const TFaultCall& C) {
    return C.Op == TFileOp::Read && (N == 0 || C.Index == N) ? TFaultAction{EIO} : kFaultGoOn;
  };
}

}  // namespace faults
