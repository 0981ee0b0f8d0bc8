#include "Platform/MP4MetadataKit/MP4Metadata.h"

MP4Metadata::MP4Metadata(NSURL url, std::map<std::string, std::string> tags) : m_url(std::move(url)), m_tags(std::move(tags)) {}

MP4Metadata::~MP4Metadata() = default;

std::shared_ptr<MP4Metadata> MP4Metadata::initWithFileURL(const NSURL&)
{
    return nullptr;
}

bool MP4Metadata::writeMetadataAtURL(const NSURL&) const
{
    return false;
}
