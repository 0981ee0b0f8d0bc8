#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// Pixel buffers: the pictures handed to the movie writer. Only packed 32-bit formats are
// made: kCVPixelFormatType_32ARGB (bytes A, R, G, B in memory order) and
// kCVPixelFormatType_32BGRA (bytes B, G, R, A).

using OSType = std::uint32_t;
using CVReturn = std::int32_t;
using CVOptionFlags = std::uint64_t;

inline constexpr OSType kCVPixelFormatType_32ARGB = 0x00000020;
inline constexpr OSType kCVPixelFormatType_32BGRA = 0x42475241; // 'BGRA'

inline constexpr CVReturn kCVReturnSuccess = 0;
inline constexpr CVReturn kCVReturnError = -6660;
inline constexpr CVReturn kCVReturnInvalidArgument = -6661;
inline constexpr CVReturn kCVReturnAllocationFailed = -6662;
inline constexpr CVReturn kCVReturnInvalidPixelFormat = -6680;
inline constexpr CVReturn kCVReturnInvalidSize = -6681;

inline constexpr CVOptionFlags kCVPixelBufferLock_ReadOnly = 1;

// The attribute keys, as texts.
inline constexpr const char kCVPixelBufferPixelFormatTypeKey[] = "PixelFormatType";
inline constexpr const char kCVPixelBufferWidthKey[] = "Width";
inline constexpr const char kCVPixelBufferHeightKey[] = "Height";

// The attributes a buffer or a pool is made with.
struct CVPixelBufferAttributes {
    OSType pixelFormatType = kCVPixelFormatType_32ARGB;
    std::size_t width = 0;
    std::size_t height = 0;
};

class CVPixelBuffer {
public:
    std::size_t width() const { return m_width; }
    std::size_t height() const { return m_height; }
    OSType pixelFormatType() const { return m_format; }
    std::size_t bytesPerRow() const { return m_bytesPerRow; }
    // The pixels; meant to be used between a lock and an unlock.
    std::uint8_t* baseAddress() { return m_bytes.data(); }
    const std::uint8_t* baseAddress() const { return m_bytes.data(); }

    CVPixelBuffer(std::size_t width, std::size_t height, OSType format);

private:
    friend CVReturn CVPixelBufferLockBaseAddress(const std::shared_ptr<CVPixelBuffer>&, CVOptionFlags);
    friend CVReturn CVPixelBufferUnlockBaseAddress(const std::shared_ptr<CVPixelBuffer>&, CVOptionFlags);
    std::size_t m_width;
    std::size_t m_height;
    OSType m_format;
    std::size_t m_bytesPerRow;
    std::vector<std::uint8_t> m_bytes;
    int m_locks = 0;
};

using CVPixelBufferRef = std::shared_ptr<CVPixelBuffer>;

// kCVReturnInvalidSize for a zero side or one beyond 16384 pixels, kCVReturnInvalidPixelFormat
// for other formats.
CVReturn CVPixelBufferCreate(std::size_t width, std::size_t height, OSType pixelFormatType,
                             const CVPixelBufferAttributes* attributes, CVPixelBufferRef* pixelBufferOut);
CVReturn CVPixelBufferLockBaseAddress(const CVPixelBufferRef& buffer, CVOptionFlags flags);
CVReturn CVPixelBufferUnlockBaseAddress(const CVPixelBufferRef& buffer, CVOptionFlags flags);
void* CVPixelBufferGetBaseAddress(const CVPixelBufferRef& buffer);
std::size_t CVPixelBufferGetBytesPerRow(const CVPixelBufferRef& buffer);
std::size_t CVPixelBufferGetWidth(const CVPixelBufferRef& buffer);
std::size_t CVPixelBufferGetHeight(const CVPixelBufferRef& buffer);
OSType CVPixelBufferGetPixelFormatType(const CVPixelBufferRef& buffer);

// Buffers of one kind, recycled: a buffer nobody holds any more is handed out again.
class CVPixelBufferPool {
public:
    explicit CVPixelBufferPool(const CVPixelBufferAttributes& attributes) : m_attributes(attributes) {}
    const CVPixelBufferAttributes& attributes() const { return m_attributes; }

private:
    friend CVReturn CVPixelBufferPoolCreatePixelBuffer(const std::shared_ptr<CVPixelBufferPool>&, CVPixelBufferRef*);
    CVPixelBufferAttributes m_attributes;
    std::mutex m_mutex;
    std::vector<CVPixelBufferRef> m_buffers;
};

using CVPixelBufferPoolRef = std::shared_ptr<CVPixelBufferPool>;

CVReturn CVPixelBufferPoolCreate(const CVPixelBufferAttributes& attributes, CVPixelBufferPoolRef* poolOut);
CVReturn CVPixelBufferPoolCreatePixelBuffer(const CVPixelBufferPoolRef& pool, CVPixelBufferRef* pixelBufferOut);
