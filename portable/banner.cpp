/*
 * Feeds the start-up texts to ui_write piece by piece, the banner in blocks with their lengths, so
 * that a NUL byte in it does not end the text.
 */
#include "banner.h"

#include <fcntl.h>

#include <cstdio>
#include <string>

#include "edition_io.h"
#include "regular_file.h"

void show_splash(std::string_view version) {
    ui_write("Quazzle version ");
    ui_write(version);
    ui_write("\n");
    ui_write("The do-it-yourself-offline IRC\n");
    ui_write("\n\n\n");
    // Each notice line fits the 37-column splash box of the full-screen program.
    ui_write("(c) 2026 The Quazzle developers\n");
    ui_write("Free software, MIT licence\n");
    ui_write("\n\n\n\n");
    ui_write("Press any key...\n");
}

bool show_banner() {
    std::FILE* banner = open_regular_file("quazzle.ban", O_RDONLY, "r");
    if (!banner) return false;
    char piece[4096];
    std::size_t got;
    // Stays false for an empty file, which therefore counts as no banner, just like a missing one.
    bool shown = false;
    while ((got = std::fread(piece, 1, sizeof piece, banner)) > 0) {
        ui_write(std::string_view(piece, got));
        shown = true;
    }
    std::fclose(banner);
    return shown;
}
