#pragma once

// The uniform type identifiers of the image encodings that image sources and destinations
// know. Sources recognise their data by content, not by these names.
inline constexpr const char* kUTTypePNG = "public.png";
inline constexpr const char* kUTTypeJPEG = "public.jpeg";
inline constexpr const char* kUTTypeTIFF = "public.tiff";
