#pragma once

#include "Platform/CoreMedia/CMFormatDescription.h"
#include "Platform/CoreMedia/CMTime.h"

#include <memory>

// One sample of a track: when it is shown, for how long, and what kind of sample it is.
class CMSampleBuffer {
public:
    CMSampleBuffer(CMTime presentationTimeStamp, CMTime duration, CMFormatDescriptionRef formatDescription)
        : m_presentationTimeStamp(presentationTimeStamp), m_duration(duration),
          m_formatDescription(std::move(formatDescription))
    {
    }

    CMTime presentationTimeStamp() const { return m_presentationTimeStamp; }
    CMTime duration() const { return m_duration; }
    // nullptr for a sample without one.
    const CMFormatDescriptionRef& formatDescription() const { return m_formatDescription; }

private:
    CMTime m_presentationTimeStamp;
    CMTime m_duration;
    CMFormatDescriptionRef m_formatDescription;
};

using CMSampleBufferRef = std::shared_ptr<const CMSampleBuffer>;

inline CMFormatDescriptionRef CMSampleBufferGetFormatDescription(const CMSampleBufferRef& buffer)
{
    return buffer ? buffer->formatDescription() : nullptr;
}
