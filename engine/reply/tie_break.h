// The random draw: one number from rand() for each choice among tied answers. The programs
// never seed the generator; the full-screen splash draws while it waits, which is its only
// seeding.
#pragma once

#include <cstddef>

// A random whole number from 0 to n: n x rand() / RAND_MAX (2147483647), rounded down, in
// arithmetic wide enough for the product; n only when rand() gives its maximum.
long long random_up_to(long long n);

// Which of `ties` (two or more) answers tied at the highest count is chosen: a number from
// 0 to ties - 1, from one draw.
std::size_t draw_tie(std::size_t ties);
