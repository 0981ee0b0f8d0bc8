/*
 * Gives the media framework's error domain and codes, and builds an NSError from one of the codes
 * and a text.
 */
#pragma once

#include "Platform/Foundation/NSError.h"

#include <string>

// The error domain and codes of the media framework.
inline const std::string AVFoundationErrorDomain = "AVFoundationErrorDomain";

// The values are distinct and negative but not listed in order, so look through the whole list
// before adding one.
enum AVError : long {
    AVErrorUnknown = -11800,
    AVErrorOutOfMemory = -11801,
    AVErrorSessionNotRunning = -11803,
    AVErrorExportFailed = -11820,
    AVErrorDecodeFailed = -11821,
    AVErrorInvalidSourceMedia = -11822,
    AVErrorFileAlreadyExists = -11823,
    AVErrorMediaDataInWrongFormat = -11825,
    AVErrorFileFormatNotRecognized = -11828,
    AVErrorFileFailedToParse = -11829,
    AVErrorNoImageAtTime = -11832,
    AVErrorEncoderNotFound = -11834,
    AVErrorOperationNotSupportedForAsset = -11838,
    AVErrorDecoderNotFound = -11833,
    AVErrorNoDataCaptured = -11805,
    AVErrorOperationCancelled = -11878,
    AVErrorNoSourceTrack = -11877,
};

// The domain is filled in here, so callers give just the code and the words to show. The text is
// taken by value and moved on.
inline NSError AVErrorMake(AVError code, std::string description)
{
    return NSError(AVFoundationErrorDomain, code, std::move(description));
}
