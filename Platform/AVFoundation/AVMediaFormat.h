/*
 * Holds the strings that name track media types and file types, shared by the code that makes or
 * checks them. They are character arrays: comparing one with a std::string compares the text, but
 * comparing two of the constants with == would compare addresses.
 */
#pragma once

#include <string>

// Media types of tracks and the file types the writers and the export session produce.
// Media types are plain strings (FFmpeg owns the C name AVMediaType).
using AVFileType = std::string;

// Four-character codes. AVAssetWriter::canAddInput accepts only the video one.
inline constexpr const char AVMediaTypeVideo[] = "vide";
inline constexpr const char AVMediaTypeAudio[] = "soun";
inline constexpr const char AVMediaTypeText[] = "text";
inline constexpr const char AVMediaTypeSubtitle[] = "sbtl";
inline constexpr const char AVMediaTypeClosedCaption[] = "clcp";
inline constexpr const char AVMediaTypeMetadata[] = "meta";
inline constexpr const char AVMediaTypeTimecode[] = "tmcd";

// Uniform type identifiers. AVAssetWriter::assetWriterWithURL maps the QuickTime, MPEG-4, M4V and
// 3GPP ones to a muxer and refuses the others.
inline constexpr const char AVFileTypeQuickTimeMovie[] = "com.apple.quicktime-movie";
inline constexpr const char AVFileTypeMPEG4[] = "public.mpeg-4";
inline constexpr const char AVFileTypeAppleM4V[] = "com.apple.m4v-video";
inline constexpr const char AVFileTypeAppleM4A[] = "com.apple.m4a-audio";
inline constexpr const char AVFileType3GPP[] = "public.3gpp";
inline constexpr const char AVFileTypeCoreAudioFormat[] = "com.apple.coreaudio-format";
inline constexpr const char AVFileTypeWAVE[] = "com.microsoft.waveform-audio";
inline constexpr const char AVFileTypeAIFF[] = "public.aiff-audio";
inline constexpr const char AVFileTypeAIFC[] = "public.aifc-audio";
inline constexpr const char AVFileTypeAMR[] = "org.3gpp.adaptive-multi-rate-audio";
inline constexpr const char AVFileTypeMPEGLayer3[] = "public.mp3";
inline constexpr const char AVFileTypeSunAU[] = "public.au-audio";
inline constexpr const char AVFileTypeAC3[] = "public.ac3-audio";
