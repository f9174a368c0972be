#pragma once

// Shown in the splash and in the status bar.
inline constexpr const char* FULLSCREEN_VERSION = "0.8l";
