#include "flood_datafile.h"

#include <random>
#include <string>

namespace {

// 8 bytes that spell `n` in letters: distinct for every n below 16^8.
void put_number(std::string& answer, std::size_t n) {
    for (int i = 0; i < 8; ++i)
        answer += static_cast<char>('a' + ((n >> (4 * i)) & 15));
}

void put_word(std::string& answer, std::uint64_t word) {
    for (int i = 0; i < 8; ++i)
        answer += static_cast<char>((word >> (8 * i)) & 0xFF);
}

// A byte of an answer at random: anything but "|", the line end and the zero byte.
char random_byte(std::mt19937_64& random) {
    for (;;) {
        const auto c = static_cast<unsigned char>(random() & 0xFF);
        if (c != '|' && c != '\n' && c != 0) return static_cast<char>(c);
    }
}

}  // namespace

void write_flood_datafile(std::FILE* out, flood_kind kind, std::size_t entries) {
    std::mt19937_64 random(7);
    const std::string tail = "-the same sixteen";  // bytes 16 to 31 (17 with the "-")
    for (std::size_t n = 0; n < entries; ++n) {
        std::string answer;
        put_number(answer, n);
        switch (kind) {
            case flood_kind::old_constants:
                put_word(answer, OLD_CONSTANTS_SECOND);
                break;
            case flood_kind::fixed_key:
                put_word(answer, FIXED_KEY_SECOND);
                break;
            case flood_kind::random_same_shape:
                for (int i = 0; i < 8; ++i)
                    answer += random_byte(random);
                break;
        }
        answer += tail.substr(1);
        std::fprintf(out, "%s|%s\n", answer.c_str(), FLOOD_WORD);
    }
}
