#pragma once

#include <ctime>

// Seconds as a timespec: the whole seconds and the fraction in nanoseconds, both cut toward
// zero (-1.5 gives -1 s and -500000000 ns). Beyond the range of time_t the seconds saturate;
// not-a-number gives zero.
timespec GCDTimeSpecForTimeInterval(double seconds);
