// The console's pure rules: window rectangles, the information record's window fields,
// PC colours and the curses attribute word of an attribute byte.
#include <gtest/gtest.h>

#include "console_carried.h"

namespace {

struct rectangle_case {
    int left, top, right, bottom;
    int width, height;
};

class RectangleRule : public ::testing::TestWithParam<rectangle_case> {};

// The far edge counts only when the near edge is 1: columns 1 to 80 give a width of 80, but 23 to
// 60 give 60 - 23 = 37, and rows 24 to 25 give a single row.
TEST_P(RectangleRule, CountsTheFarEdgeOnlyFromRowOrColumnOne) {
    const rectangle_case& c = GetParam();
    const console_window_size size = console_rectangle(c.left, c.top, c.right, c.bottom);
    EXPECT_EQ(size.width, c.width);
    EXPECT_EQ(size.height, c.height);
}

// Equal edges away from 1, such as columns 5 to 5, come back as size 0 and are not raised to 1.
INSTANTIATE_TEST_SUITE_P(Requests, RectangleRule,
                         ::testing::Values(rectangle_case{1, 1, 80, 25, 80, 25},    // whole screen
                                           rectangle_case{1, 1, 80, 22, 80, 22},    // conversation
                                           rectangle_case{1, 24, 80, 25, 80, 1},    // input row
                                           rectangle_case{23, 6, 60, 19, 37, 13},   // splash
                                           rectangle_case{5, 5, 5, 9, 0, 4},        // no width
                                           rectangle_case{10, 10, 20, 10, 10, 0}),  // no height
                         [](const auto& param_info) {
                             // GoogleTest needs unique names without spaces or punctuation, so
                             // each name is built from the four edges, as in From1_24To80_25. Two
                             // cases with the same edges would clash.
                             const rectangle_case& c = param_info.param;
                             return "From" + std::to_string(c.left) + "_" + std::to_string(c.top) +
                                    "To" + std::to_string(c.right) + "_" + std::to_string(c.bottom);
                         });

struct info_case {
    const char* name;
    int left, top, width, height;  // the real window
    int right, bottom;             // the edges that requested it
    int record_width, record_height;
};

class WindowInfo : public ::testing::TestWithParam<info_case> {};

// The record's size is right - left + 1, which can exceed the real size by one: 37 columns from
// column 23 were requested with edge 60, so the record says 60 - 23 + 1 = 38. For a window
// starting at 1 the two sizes agree.
TEST_P(WindowInfo, GivesBackTheRequestAndItsInclusiveSize) {
    const info_case& c = GetParam();
    const console_info record = console_window_info(c.left, c.top, c.width, c.height);
    EXPECT_EQ(record.left, c.left);
    EXPECT_EQ(record.top, c.top);
    EXPECT_EQ(record.right, c.right);
    EXPECT_EQ(record.bottom, c.bottom);
    EXPECT_EQ(record.mode, 3);
    EXPECT_EQ(record.width, c.record_width);
    EXPECT_EQ(record.height, c.record_height);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, WindowInfo,
    ::testing::Values(info_case{"WholeScreen", 1, 1, 80, 25, 80, 25, 80, 25},
                      info_case{"Conversation", 1, 1, 80, 22, 80, 22, 80, 22},
                      info_case{"InputRowReportsTwoRows", 1, 24, 80, 1, 80, 25, 80, 2},
                      info_case{"SplashReportsOneMoreEachWay", 23, 6, 37, 13, 60, 19, 38, 14},
                      info_case{"OneCellAwayFromTheEdges", 2, 2, 1, 1, 3, 3, 2, 2}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Here right is 300 % 256 = 44, which lies below left = 200. The width is then 44 - 200 + 1 =
// -155, or 101 modulo 256; 256 is added first because % keeps a negative sign in C++.
TEST(WindowInfo, ComputesEveryFieldModulo256) {
    const console_info record = console_window_info(200, 1, 100, 300);
    EXPECT_EQ(record.right, (200 + 100) % 256);
    EXPECT_EQ(record.bottom, 300 % 256);
    EXPECT_EQ(record.width, (record.right - record.left + 1 + 256) % 256);
}

// PC numbers hold blue in bit 0 and red in bit 2, while curses has them the other way round. So 1
// swaps with 4 and 3 with 6; 0, 2, 5 and 7 keep their numbers.
TEST(Colours, MapPcNumbersOntoCursesColours) {
    const int expected[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                             COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
    for (int pc = 0; pc < 8; ++pc)
        EXPECT_EQ(console_curses_colour(pc), expected[pc]) << pc;
}

// The mapping covers 0 to 7 only; the values on both sides of that range must come back unchanged,
// not masked or clamped.
TEST(Colours, PassOtherNumbersThrough) {
    for (int value : {-1, 8, 15, 255})
        EXPECT_EQ(console_curses_colour(value), value);
}

// The pair is background * 8 + foreground + 1, so 6 on 1 is 8 + 6 + 1 = 15. The 1 keeps clear of
// pair 0, which curses reserves for the terminal's default colours.
TEST(Colours, NumberThePairsFromBackgroundThenForeground) {
    struct pair_case {
        int foreground, background, pair;
    };
    for (pair_case c : {pair_case{0, 0, 1}, pair_case{7, 0, 8}, pair_case{0, 7, 57},
                        pair_case{7, 7, 64}, pair_case{6, 1, 15}}) {
        EXPECT_EQ(console_colour_pair(c.foreground, c.background), c.pair)
            << c.foreground << " on " << c.background;
    }
}

TEST(Colours, GiveEveryCombinationItsOwnPair) {
    // Indexed by pair number, so 65 entries are needed for index 64; entry 0 stays unused.
    bool seen[65] = {};
    for (int background = 0; background < 8; ++background) {
        for (int foreground = 0; foreground < 8; ++foreground) {
            const int pair = console_colour_pair(foreground, background);
            // These bounds are fatal checks because pair is used as an index into seen just below.
            ASSERT_GE(pair, 1);
            ASSERT_LE(pair, 64);
            EXPECT_FALSE(seen[pair]) << pair;
            seen[pair] = true;
        }
    }
}

struct attribute_case {
    int attribute;
    attr_t word;
};

class AttributeWord : public ::testing::TestWithParam<attribute_case> {};

// Bits 0-2 give the foreground and bits 4-6 the background; bit 3 asks for standout and bit 7 for
// blink. 0x9F is foreground 7 on background 1, pair 16, with both modes.
TEST_P(AttributeWord, IsTheModesPlusTheColourPair) {
    const attribute_case& c = GetParam();
    EXPECT_EQ(console_attribute_word(c.attribute), c.word);
}

std::string hex_name(int attribute) {
    char name[16];
    std::snprintf(name, sizeof name, "Byte%02X", static_cast<unsigned>(attribute) & 0xFFFF);
    return name;
}

// Foreground 7 on background 0 or 7 gets neither mode, whatever bits 3 and 7 say: 0x0F and 0x87
// are both plain pair 8. On background 1 the same foreground keeps them, as 0x1F shows.
INSTANTIATE_TEST_SUITE_P(
    WorkedValues, AttributeWord,
    ::testing::Values(attribute_case{0x00, COLOR_PAIR(1)}, attribute_case{0x07, COLOR_PAIR(8)},
                      attribute_case{0x0F, COLOR_PAIR(8)},
                      attribute_case{0x08, A_STANDOUT | COLOR_PAIR(1)},
                      attribute_case{0x0E, A_STANDOUT | COLOR_PAIR(7)},
                      attribute_case{0x1F, A_STANDOUT | COLOR_PAIR(16)},
                      attribute_case{0x70, COLOR_PAIR(57)}, attribute_case{0x77, COLOR_PAIR(64)},
                      attribute_case{0x7F, COLOR_PAIR(64)}, attribute_case{0xF7, COLOR_PAIR(64)},
                      attribute_case{0xFF, COLOR_PAIR(64)}, attribute_case{0x87, COLOR_PAIR(8)},
                      attribute_case{0x8F, COLOR_PAIR(8)},
                      attribute_case{0xF0, A_BLINK | COLOR_PAIR(57)},
                      attribute_case{0x9F, A_BLINK | A_STANDOUT | COLOR_PAIR(16)}),
    [](const auto& param_info) { return hex_name(param_info.param.attribute); });

// Only the low 8 bits count: a sum of stored colours that overflows a byte, or a negative
// colour, still names one of the 64 pairs.
INSTANTIATE_TEST_SUITE_P(
    BeyondOneByte, AttributeWord,
    ::testing::Values(attribute_case{0x1F0, A_BLINK | COLOR_PAIR(57)},
                      attribute_case{0x10, COLOR_PAIR(9)},  // foreground 16 spills into blue
                      attribute_case{-1, COLOR_PAIR(64)}),
    [](const auto& param_info) {
        // hex_name would turn -1 into ByteFFFF, which hides the sign. Its low 8 bits are 0xFF,
        // hence pair 64 without modes.
        return param_info.param.attribute < 0 ? std::string("Minus1")
                                              : hex_name(param_info.param.attribute);
    });

}  // namespace
