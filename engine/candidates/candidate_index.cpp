#include "candidate_index.h"

#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace {

// From the system's random source; should it have none, from the clock, the process number
// and where the program was loaded, which differ from run to run at least.
answer_hash_key drawn_key() {
    answer_hash_key key{};
    auto* const bytes = reinterpret_cast<unsigned char*>(&key);
    std::size_t got = 0;
    while (got < sizeof key) {
        const ssize_t n = getrandom(bytes + got, sizeof key - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got < sizeof key) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        key.seed ^=
            static_cast<std::uint64_t>(now.tv_nsec) << 32 ^ static_cast<std::uint64_t>(now.tv_sec);
        key.first ^= static_cast<std::uint64_t>(getpid()) * 0x9E3779B97F4A7C15ull;
        key.second ^= reinterpret_cast<std::uintptr_t>(&key) * 0xC2B2AE3D27D4EB4Full;
    }
    return key;
}

}  // namespace

answer_hash_key answer_key = drawn_key();

void use_answer_hash_key(const answer_hash_key& key) {
    answer_key = key;
}
