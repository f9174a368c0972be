// A fresh directory under the system's temporary directory, removed with its contents.
#pragma once

#include <filesystem>
#include <string>

struct temporary_directory {
    std::filesystem::path path;

    temporary_directory();
    ~temporary_directory();
    temporary_directory(const temporary_directory&) = delete;
    temporary_directory& operator=(const temporary_directory&) = delete;

    std::string file(const std::string& name) const { return (path / name).string(); }
};

// Whole-file helpers for fixtures.
void write_file(const std::string& path, const std::string& content);
std::string read_file(const std::string& path);
