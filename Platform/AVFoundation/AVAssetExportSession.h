#pragma once

#include "Platform/AVFoundation/AVAsset.h"
#include "Platform/AVFoundation/AVMediaFormat.h"
#include "Platform/CoreMedia/CMTimeRange.h"
#include "Platform/Foundation/NSError.h"
#include "Platform/Foundation/NSURL.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

inline constexpr const char AVAssetExportPresetPassthrough[] = "AVAssetExportPresetPassthrough";
inline constexpr const char AVAssetExportPresetLowQuality[] = "AVAssetExportPresetLowQuality";
inline constexpr const char AVAssetExportPresetMediumQuality[] = "AVAssetExportPresetMediumQuality";
inline constexpr const char AVAssetExportPresetHighestQuality[] = "AVAssetExportPresetHighestQuality";
inline constexpr const char AVAssetExportPreset640x480[] = "AVAssetExportPreset640x480";
inline constexpr const char AVAssetExportPreset960x540[] = "AVAssetExportPreset960x540";
inline constexpr const char AVAssetExportPreset1280x720[] = "AVAssetExportPreset1280x720";
inline constexpr const char AVAssetExportPreset1920x1080[] = "AVAssetExportPreset1920x1080";
inline constexpr const char AVAssetExportPreset3840x2160[] = "AVAssetExportPreset3840x2160";
inline constexpr const char AVAssetExportPresetAppleM4A[] = "AVAssetExportPresetAppleM4A";
inline constexpr const char AVAssetExportPresetAppleM4V480pSD[] = "AVAssetExportPresetAppleM4V480pSD";
inline constexpr const char AVAssetExportPresetAppleM4V720pHD[] = "AVAssetExportPresetAppleM4V720pHD";
inline constexpr const char AVAssetExportPresetAppleM4V1080pHD[] = "AVAssetExportPresetAppleM4V1080pHD";
inline constexpr const char AVAssetExportPresetAppleM4VWiFi[] = "AVAssetExportPresetAppleM4VWiFi";
inline constexpr const char AVAssetExportPresetAppleM4ViPod[] = "AVAssetExportPresetAppleM4ViPod";
inline constexpr const char AVAssetExportPresetAppleM4VCellular[] = "AVAssetExportPresetAppleM4VCellular";
inline constexpr const char AVAssetExportPresetAppleM4VAppleTV[] = "AVAssetExportPresetAppleM4VAppleTV";
inline constexpr const char AVAssetExportPresetAppleProRes422LPCM[] = "AVAssetExportPresetAppleProRes422LPCM";

enum AVAssetExportSessionStatus : long {
    AVAssetExportSessionStatusUnknown = 0,
    AVAssetExportSessionStatusWaiting = 1,
    AVAssetExportSessionStatusExporting = 2,
    AVAssetExportSessionStatusCompleted = 3,
    AVAssetExportSessionStatusFailed = 4,
    AVAssetExportSessionStatusCancelled = 5,
};

// Writes a time range of an asset to a new movie file. The pass-through preset copies the
// streams as they are (from the keyframe at or before the start; the file's edit list hides
// what lies before it); the other presets re-encode the pictures with libx264 at the preset's
// size (never larger than the source) and the sound as AAC; the M4A preset keeps the sound only.
// The export runs on a thread of the session's own; the file is written under a hidden name
// beside the location and renamed when complete. A file at the location, or the asset's own
// file as the location, makes the export fail.
class AVAssetExportSession : public std::enable_shared_from_this<AVAssetExportSession> {
public:
    // nullptr for a preset it does not know, or one the asset cannot give (M4A without sound).
    static std::shared_ptr<AVAssetExportSession> exportSessionWithAsset(const AVAssetRef& asset,
                                                                        const std::string& presetName);
    static std::vector<std::string> allExportPresets();
    static std::vector<std::string> exportPresetsCompatibleWithAsset(const AVAssetRef& asset);
    ~AVAssetExportSession();

    const AVAssetRef& asset() const { return m_asset; }
    const std::string& presetName() const { return m_preset; }
    std::vector<std::string> supportedFileTypes() const;
    // The supported file types, on a thread of the session's own.
    void determineCompatibleFileTypesWithCompletionHandler(std::function<void(std::vector<std::string>)> handler);

    NSURL outputURL() const;
    void setOutputURL(const NSURL& url);
    std::string outputFileType() const;
    void setOutputFileType(const std::string& fileType);
    // Default: the whole asset (from zero, lasting positive infinity).
    CMTimeRange timeRange() const;
    void setTimeRange(const CMTimeRange& range);
    bool shouldOptimizeForNetworkUse() const;
    void setShouldOptimizeForNetworkUse(bool optimize);

    void exportAsynchronouslyWithCompletionHandler(std::function<void()> handler);
    void cancelExport();
    float progress() const { return m_progress.load(); }
    AVAssetExportSessionStatus status() const;
    std::optional<NSError> error() const;

private:
    AVAssetExportSession(AVAssetRef asset, std::string preset);
    void run();
    bool remux(const std::string& path, NSError* error);
    bool transcode(const std::string& path, NSError* error);

    AVAssetRef m_asset;
    std::string m_preset;
    mutable std::mutex m_mutex;
    NSURL m_outputURL;
    std::string m_fileType;
    CMTimeRange m_timeRange{kCMTimeZero, kCMTimePositiveInfinity};
    bool m_optimizeForNetworkUse = false;
    AVAssetExportSessionStatus m_status = AVAssetExportSessionStatusUnknown;
    std::optional<NSError> m_error;
    std::atomic<float> m_progress{0};
    std::atomic<bool> m_cancelled{false};
};

using AVAssetExportSessionRef = std::shared_ptr<AVAssetExportSession>;
