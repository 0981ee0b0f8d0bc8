/*
 * Makes 32-bit pixel buffers, reads their properties through functions that accept null, and
 * recycles them in a pool. The pool hands out shared references and keeps one itself, so the
 * reference count shows when a buffer is idle again.
 */
#include "Platform/CoreVideo/CVPixelBuffer.h"

namespace {
// Bounds the size computation too: the largest buffer takes 16384 * 16384 * 4 bytes, which is 1
// GiB.
constexpr std::size_t kMaximumSide = 16384;
constexpr std::size_t kMaximumPooledBuffers = 8;
} // namespace

// Rows follow each other without padding, so a width of 100 gives 400 bytes per row. The vector
// starts out filled with zeros.
CVPixelBuffer::CVPixelBuffer(std::size_t width, std::size_t height, OSType format)
    : m_width(width), m_height(height), m_format(format), m_bytesPerRow(width * 4), m_bytes(width * height * 4)
{
}

CVReturn CVPixelBufferCreate(std::size_t width, std::size_t height, OSType pixelFormatType,
                             const CVPixelBufferAttributes*, CVPixelBufferRef* pixelBufferOut)
{
    if (!pixelBufferOut)
        return kCVReturnInvalidArgument;
    *pixelBufferOut = nullptr;
    if (width == 0 || height == 0 || width > kMaximumSide || height > kMaximumSide)
        return kCVReturnInvalidSize;
    if (pixelFormatType != kCVPixelFormatType_32ARGB && pixelFormatType != kCVPixelFormatType_32BGRA)
        return kCVReturnInvalidPixelFormat;
    *pixelBufferOut = std::make_shared<CVPixelBuffer>(width, height, pixelFormatType);
    return kCVReturnSuccess;
}

CVReturn CVPixelBufferLockBaseAddress(const CVPixelBufferRef& buffer, CVOptionFlags)
{
    if (!buffer)
        return kCVReturnInvalidArgument;
    // Locks are counted: two locks take two unlocks, and an unlock beyond that is refused.
    ++buffer->m_locks;
    return kCVReturnSuccess;
}

CVReturn CVPixelBufferUnlockBaseAddress(const CVPixelBufferRef& buffer, CVOptionFlags)
{
    if (!buffer || buffer->m_locks == 0)
        return kCVReturnInvalidArgument;
    --buffer->m_locks;
    return kCVReturnSuccess;
}

void* CVPixelBufferGetBaseAddress(const CVPixelBufferRef& buffer)
{
    return buffer ? buffer->baseAddress() : nullptr;
}
std::size_t CVPixelBufferGetBytesPerRow(const CVPixelBufferRef& buffer)
{
    return buffer ? buffer->bytesPerRow() : 0;
}
std::size_t CVPixelBufferGetWidth(const CVPixelBufferRef& buffer)
{
    return buffer ? buffer->width() : 0;
}
std::size_t CVPixelBufferGetHeight(const CVPixelBufferRef& buffer)
{
    return buffer ? buffer->height() : 0;
}
OSType CVPixelBufferGetPixelFormatType(const CVPixelBufferRef& buffer)
{
    return buffer ? buffer->pixelFormatType() : 0;
}

CVReturn CVPixelBufferPoolCreate(const CVPixelBufferAttributes& attributes, CVPixelBufferPoolRef* poolOut)
{
    if (!poolOut)
        return kCVReturnInvalidArgument;
    *poolOut = nullptr;
    // A trial buffer, dropped on return, checks the attributes, so that a size or format no buffer
    // can have fails here and not at the first use of the pool.
    CVPixelBufferRef probe;
    const CVReturn status =
        CVPixelBufferCreate(attributes.width, attributes.height, attributes.pixelFormatType, nullptr, &probe);
    if (status != kCVReturnSuccess)
        return status;
    *poolOut = std::make_shared<CVPixelBufferPool>(attributes);
    return kCVReturnSuccess;
}

CVReturn CVPixelBufferPoolCreatePixelBuffer(const CVPixelBufferPoolRef& pool, CVPixelBufferRef* pixelBufferOut)
{
    if (!pool || !pixelBufferOut)
        return kCVReturnInvalidArgument;
    // Held from the search to the end, so that two callers cannot be given the same idle buffer.
    std::lock_guard lock(pool->m_mutex);
    for (const CVPixelBufferRef& buffer : pool->m_buffers)
        if (buffer.use_count() == 1) { // only the pool holds it: free to hand out again
            *pixelBufferOut = buffer;
            // A recycled buffer still holds its earlier pixels; nothing clears them.
            return kCVReturnSuccess;
        }
    const CVPixelBufferAttributes& a = pool->m_attributes;
    const CVReturn status = CVPixelBufferCreate(a.width, a.height, a.pixelFormatType, &a, pixelBufferOut);
    // Beyond 8 buffers the pool still makes new ones but does not keep them; they are freed with
    // their last holder.
    if (status == kCVReturnSuccess && pool->m_buffers.size() < kMaximumPooledBuffers)
        pool->m_buffers.push_back(*pixelBufferOut);
    return status;
}
