// Datafiles made to flood the candidate index: every answer of one shape hashes alike under
// a given key, because the second 8 bytes of each answer equal the key word that the hash
// multiplies them with (so the product, and what came before it, is lost). Against the
// constants the hash had before it was keyed, against a fixed key, and answers of the same
// shape drawn at random, to compare them with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The word that reports every flooding entry.
inline constexpr const char* FLOOD_WORD = "flood";

// The second multiplier of the hash before it was keyed.
inline constexpr std::uint64_t OLD_CONSTANTS_SECOND = 0xE7037ED1A0B428DBull;
// The fixed key's second word (its bytes hold no "|" and no line end).
inline constexpr std::uint64_t FIXED_KEY_SECOND = 0x0123456789ABCDEFull;

enum class flood_kind { old_constants, fixed_key, random_same_shape };

// Writes `entries` entries "ANSWER|flood\n" with answers of 32 bytes, all distinct.
void write_flood_datafile(std::FILE* out, flood_kind kind, std::size_t entries);
