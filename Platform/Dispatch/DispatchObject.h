#pragma once

#include <memory>

// Dispatch objects are reference-counted handles: copying a handle retains the object,
// destroying it releases it (std::shared_ptr). A null handle is accepted everywhere and makes
// the call do nothing (or answer an empty result): the layer never aborts on bad input.
struct dispatch_queue_s;
struct dispatch_group_s;
struct dispatch_semaphore_s;
struct dispatch_source_s;
struct dispatch_block_s;

using dispatch_queue_t = std::shared_ptr<dispatch_queue_s>;
using dispatch_group_t = std::shared_ptr<dispatch_group_s>;
using dispatch_semaphore_t = std::shared_ptr<dispatch_semaphore_s>;
using dispatch_source_t = std::shared_ptr<dispatch_source_s>;
