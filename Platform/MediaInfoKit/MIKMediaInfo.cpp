#include "Platform/MediaInfoKit/MIKMediaInfo.h"

MIKMediaInfo::MIKMediaInfo(NSURL url) : m_url(std::move(url)) {}

std::shared_ptr<MIKMediaInfo> MIKMediaInfo::initWithFileURL(const NSURL&)
{
    return nullptr;
}

bool MIKMediaInfo::isAvailable()
{
    return false;
}

std::string MIKMediaInfo::reportAsFormat(MIKExportFormat) const
{
    return {};
}

bool MIKMediaInfo::writeAsFormat(MIKExportFormat, const NSURL&) const
{
    return false;
}
