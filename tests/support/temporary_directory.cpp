/*
 * Gives each test its own directory for as long as the object lives, and reads and writes whole
 * fixture files, throwing when that fails.
 */
#include "temporary_directory.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

temporary_directory::temporary_directory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quazzle-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real name afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path = pattern;
}

temporary_directory::~temporary_directory() {
    std::error_code ignored;
    // A test may have taken away its own access, without which remove_all could not empty the
    // directory. Errors go to ignored, since a destructor must not throw.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path, ignored);
}

void write_file(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
