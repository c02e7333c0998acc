/*
 * Runs the text and number helpers over tables of input and expected result: cutting pieces out of
 * a string, reading a number off its front, rounding and narrowing. The tests share no state, and
 * a failing row does not stop the rows after it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "runtime/text.hpp"

namespace hv {
namespace {

TEST(TextParts, CutTheTimeText) {
  const std::string t = "09:05:07";
  struct Case {
    std::string got, want;
  };
  for (const Case& c : {
           Case{left_part(t, 2), "09"},
           Case{mid_part(t, 4, 2), "05"},
           Case{right_part(t, 2), "07"},
           Case{left_part("ab", 5), "ab"},
           Case{right_part("ab", 5), "ab"},
           Case{left_part(t, 0), ""},
           Case{right_part(t, 0), ""},
           Case{left_part(t, -1), t},  // a negative count is larger than any length
           Case{right_part(t, -1), t},
           Case{mid_part(t, 9, 2), ""},
           Case{mid_part(t, 0, 2), "09"},
           Case{mid_part(t, 7, 5), "07"},
           Case{mid_part(t, 4, -1), "05:07"},
       }) {
    EXPECT_EQ(c.got, c.want);
  }
}

TEST(TextValue, ReadsTheLeadingNumber) {
  struct Case {
    const char* text;
    double value;
  };
  // Leading blanks are skipped, a tab is not; d marks an exponent as E does, so 2d2 is 2 * 100,
  // and an exponent without digits is dropped. Plain strtod would differ on the tab and the d.
  for (const Case c : {Case{"59", 59}, Case{"00", 0}, Case{"05", 5}, Case{"08", 8}, Case{"", 0},
                       Case{"  12", 12}, Case{"12.5x", 12.5}, Case{".5", 0.5}, Case{"-3", -3},
                       Case{"+7", 7}, Case{"1E3", 1000}, Case{"2d2", 200}, Case{"1e", 1},
                       Case{"abc", 0}, Case{"1:2", 1}, Case{"-", 0}, Case{"\t5", 0},
                       Case{"1234567890123456", 1234567890123456.0}, Case{"12345678901234567890", 12345678901234567890.0},
                       Case{"-0042", -42}}) {
    EXPECT_DOUBLE_EQ(text_value(c.text), c.value) << '"' << c.text << '"';
  }
}

TEST(RoundWhole, HalvesGoToEven) {
  struct Case {
    double in, out;
  };
  // 90 - (330 + 29.5) is -269.5, halfway between two whole numbers, and goes to the even -270.
  for (const Case c : {Case{89.5, 90}, Case{88.5, 88}, Case{-0.5, 0}, Case{-1.5, -2},
                       Case{90 - (30 * 11 + 0.5 * 59), -270}, Case{-629.5, -630}, Case{2.4, 2},
                       Case{-2.6, -3}, Case{90, 90}}) {
    EXPECT_EQ(round_whole(c.in), c.out) << c.in;
  }
}

TEST(ToInt16, TruncatesTowardZero) {
  struct Case {
    double in;
    std::int16_t out;
  };
  // Here -269.5 becomes -269. Values out of range stop at the ends of the type and NaN gives 0; a
  // bare cast of these would be undefined.
  for (const Case c : {Case{2.9, 2}, Case{-2.9, -2}, Case{-269.5, -269}, Case{0.0, 0},
                       Case{40000.0, 32767}, Case{-40000.0, -32768}, Case{NAN, 0}}) {
    EXPECT_EQ(to_int16(c.in), c.out) << c.in;
  }
}

}  // namespace
}  // namespace hv
