#pragma once

// Our own dispatch library: queues, blocks, groups, semaphores, timer sources and times, with
// the platform's C-style names, on C++20 threads.
#include "Platform/Dispatch/DispatchBlock.h"
#include "Platform/Dispatch/DispatchGroup.h"
#include "Platform/Dispatch/DispatchMainQueue.h"
#include "Platform/Dispatch/DispatchObject.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/DispatchSemaphore.h"
#include "Platform/Dispatch/DispatchSource.h"
#include "Platform/Dispatch/DispatchTime.h"
