#include "tie_break.h"

#include <cstdlib>

#include "edition_io.h"

long long random_up_to(long long n) {
    return n * std::rand() / 2147483647LL;
}

std::size_t draw_tie(std::size_t ties) {
    const auto k = static_cast<std::size_t>(random_up_to(static_cast<long long>(ties)));
    return k < ties ? k : ties - 1;  // k reaches `ties` only at rand()'s maximum
}

// The same in every edition, so it is defined here once.
double ui_random(int n) {
    return static_cast<double>(random_up_to(n));
}
