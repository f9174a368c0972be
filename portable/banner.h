// Start-up texts shown by both programs: the splash and the banner file.
#pragma once

#include <string_view>

// Writes the splash through ui_write: version, tagline, notice and "Press any key...".
void show_splash(std::string_view version);

// Writes the banner file quazzle.ban through ui_write, byte for byte; nothing when absent.
// Returns whether it wrote anything.
bool show_banner();
