// Tables of named rows: every row has a Name, which names the row's test.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace rows {

// Test names of a parameterised suite from its rows:
//   INSTANTIATE_TEST_SUITE_P(Rows, Suite, ::testing::ValuesIn(Table), rows::ByName{});
struct ByName {
  template <class TRow>
  std::string operator()(const ::testing::TestParamInfo<TRow>& Info) const {
    return std::string(Info.param.Name);
  }
};

}  // namespace rows
