#pragma once

// The program-wide names the application shares between its documents and its batch window:
// settings keys, the window-restoration key, notification names and their user-info keys. Each
// constant's value is its own name.

// --- Settings keys (read through Defaults[key])
inline constexpr const char LaunchesCount[] = "LaunchesCount";
// Boolean; absent counts as true.
inline constexpr const char EnableFlashAnimation[] = "EnableFlashAnimation";
inline constexpr const char EnableFlashSound[] = "EnableFlashSound";
// Seconds each GIF frame is shown; absent: defaultTimeLapseInterval.
inline constexpr const char TimeLapseInterval[] = "TimeLapseInterval";
// Side in pixels of the square GIF frames are fitted into; absent or 0: full size.
inline constexpr const char TimeLapseMaxSizeKey[] = "TimeLapseMaxSizeKey";
inline constexpr const char AutoGrabsCount[] = "AutoGrabsCount";
// Raw value of an ImageFormat; absent: PNG.
inline constexpr const char PreferredImageFormat[] = "PreferredImageFormat";
inline constexpr const char BatchGrabsMode[] = "BatchGrabsMode";
inline constexpr const char BatchGrabsEvery[] = "BatchGrabsEvery";
inline constexpr const char BatchGrabsFrames[] = "BatchGrabsFrames";
inline constexpr const char BatchMaxSize[] = "BatchMaxSize";
inline constexpr const char BatchImageFormat[] = "BatchImageFormat";
inline constexpr const char BatchFileErrorHandler[] = "BatchFileErrorHandler";
inline constexpr const char BatchGrabErrorHandler[] = "BatchGrabErrorHandler";
inline constexpr const char BatchShowsNotification[] = "BatchShowsNotification";
// 1: a desktop notification, 2: ask for the user's attention, anything else: nothing.
inline constexpr const char BatchAlertUserType[] = "BatchAlertUserType";

inline constexpr double defaultTimeLapseInterval = 0.1;

// --- Window restoration: a document's grab items, archived.
inline constexpr const char RestorableGrabs[] = "RestorableGrabs";

inline constexpr const char GrabsGridCellViewIdentifier[] = "GrabsGridCellViewIdentifier";

// --- User-info keys of the grab manager's notifications
// The GrabItems just added, in their order.
inline constexpr const char GrabsItemsKey[] = "GrabsItemsKey";
// The positions just removed, as they were before the removal.
inline constexpr const char GrabsIndexesKey[] = "GrabsIndexesKey";

// --- Notification names
inline constexpr const char DocumentDidLoadNotification[] = "DocumentDidLoadNotification";
inline constexpr const char DocumentDidCloseNotification[] = "DocumentDidCloseNotification";
inline constexpr const char GrabsManagerItemsDidAddNotification[] = "GrabsManagerItemsDidAddNotification";
inline constexpr const char GrabsManagerItemsDidRemoveNotification[] = "GrabsManagerItemsDidRemoveNotification";
inline constexpr const char GrabsManagerSelectionDidChangeNotification[] = "GrabsManagerSelectionDidChangeNotification";
