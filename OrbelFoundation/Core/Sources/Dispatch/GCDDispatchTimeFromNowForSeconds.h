#pragma once

#include <cstdint>

// `seconds` from now as a dispatch time: now plus seconds x 10^9 nanoseconds, the fraction
// dropped. Negative seconds give a time in the past. Beyond the signed 64-bit nanosecond range
// (about 292 years) the answer is DISPATCH_TIME_FOREVER above and the current time below;
// not-a-number gives the current time.
std::uint64_t GCDDispatchTimeFromNowForSeconds(double seconds);
