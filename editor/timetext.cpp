/*
 * Splits seconds at 60, and hundredths at 100, zero-padding each part to two digits.
 */
#include "editor/timetext.h"

#include "support/strutil.h"

std::string TimeText(std::int32_t Seconds) { return ZeroPad(Seconds / 60, 2) + ":" + ZeroPad(Seconds % 60, 2); }

std::string TimeTextCentis(std::int32_t Centis) { return TimeText(Centis / 100) + "." + ZeroPad(Centis % 100, 2); }
