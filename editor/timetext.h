// The position display's form: minutes and seconds, each at least two digits.
#pragma once

#include <cstdint>
#include <string>

// 7627 -> "127:07"; -1 -> "00:-1" (division truncates toward zero).
std::string TimeText(std::int32_t Seconds);

// With hundredths: 1234 -> "00:12.34".
std::string TimeTextCentis(std::int32_t Centis);
