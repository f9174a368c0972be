// A datafile as the authoring tools read it: the whole file, opened read-only (never
// created, never written), and walked line by line as the engine cuts it into entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

struct datafile_text {
    std::string name;
    std::FILE* stream = nullptr;  // open for reading; the engine's answering reads it too
    std::string_view bytes;       // the whole file, mapped
    void* mapping = nullptr;
    std::size_t mapped_size = 0;

    datafile_text() = default;
    datafile_text(const datafile_text&) = delete;
    datafile_text& operator=(const datafile_text&) = delete;
    ~datafile_text();
};

// Opens `name` for the tools: a regular file, read-only. When it cannot be read, says why on
// standard error after `program` ("quazzle: my.dat: No such file or directory") and returns
// false.
bool read_datafile_text(const char* program, const std::string& name, datafile_text& text);

// One physical line of the file: only "\n" ends a line, and a last line without one is a
// line too, as the engine reads them.
struct datafile_line {
    std::size_t number;     // from 1
    std::uint64_t offset;   // of its first byte in the file
    std::string_view text;  // without its "\n"
};

// Calls on_line(line) for every line of `bytes`, in order.
template <class OnLine>
void for_each_datafile_line(std::string_view bytes, OnLine&& on_line) {
    std::size_t number = 0;
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t end = bytes.find('\n', at);
        if (end == std::string_view::npos) end = bytes.size();
        on_line(datafile_line{++number, at, bytes.substr(at, end - at)});
        at = end + 1;
    }
}

// A text as the tools quote it: in double quotes, with control bytes, bytes that are not
// valid UTF-8, the quote and the backslash escaped (\r, \t, \x01, \xe4...), so that what
// cannot be seen is shown.
std::string quoted(std::string_view text);
