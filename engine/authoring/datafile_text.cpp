/*
 * Opens a datafile and maps it whole into memory, and writes pieces of text in a printable quoted
 * form. The stream and the mapping belong to datafile_text, so views into its bytes hold just as
 * long as that object lives.
 */
#include "datafile_text.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "regular_file.h"
#include "start_and_end.h"
#include "utf8_text.h"

datafile_text::~datafile_text() {
    if (mapping) munmap(mapping, mapped_size);
    if (stream) std::fclose(stream);
}

bool read_datafile_text(const char* program, const std::string& name, datafile_text& text) {
    text.name = name;
    errno = 0;
    text.stream = open_regular_file(name.c_str(), O_RDONLY, "r");
    struct stat status;
    if (!text.stream || fstat(fileno(text.stream), &status) != 0) {
        // A directory opens for reading, and is then refused: no errno says why.
        const bool directory = stat(name.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
        report_open_failure(program, name.c_str(), directory ? EISDIR : errno);
        return false;
    }
    text.mapped_size = static_cast<std::size_t>(status.st_size);
    // mmap refuses a length of 0, so an empty file succeeds here with empty bytes and no mapping.
    if (text.mapped_size == 0) return true;
    void* mapped = mmap(nullptr, text.mapped_size, PROT_READ, MAP_PRIVATE, fileno(text.stream), 0);
    if (mapped == MAP_FAILED) {
        report_open_failure(program, name.c_str(), errno);
        return false;
    }
    madvise(mapped, text.mapped_size, MADV_SEQUENTIAL);
    // Set after the check for MAP_FAILED, which is not null: the destructor would otherwise try to
    // unmap it.
    text.mapping = mapped;
    text.bytes = std::string_view(static_cast<const char*>(mapped), text.mapped_size);
    return true;
}

std::string quoted(std::string_view text) {
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out = "\"";
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            const std::size_t length = utf8_sequence_length(text, at);
            // Length 0 means no valid sequence starts here, and the byte falls through to the hex
            // escape: a lone 0xE4 becomes \xe4.
            if (length > 0) {
                out += text.substr(at, length);
                // One less than the length, as the loop's own ++at steps over the last byte.
                at += length - 1;
                continue;
            }
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte >= 0x7f) {
            out += "\\x";
            out += HEX[byte >> 4];
            out += HEX[byte & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
}
