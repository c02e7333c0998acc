/*
 * Checks how typed text becomes code page 437 bytes: utf8_characters splits UTF-8 into code
 * points, and cp437_from_unicode turns one code point into its byte, or 0 if it yields none.
 */
#include <gtest/gtest.h>

#include "seam/cp437.hpp"

namespace hv::test {
namespace {

TEST(Cp437, TypedCharactersGiveTheirCodePageByte) {
  struct Case {
    const char* utf8;
    std::uint8_t byte;
  };
  for (const Case c : {Case{"a", 97}, Case{"Z", 90}, Case{" ", 32}, Case{"~", 126}, Case{"\xc3\xa4", 132},
                       Case{"\xc3\xb6", 148}, Case{"\xc3\xbc", 129}, Case{"\xc3\x84", 142}, Case{"\xc3\x96", 153},
                       Case{"\xc3\x9c", 154}, Case{"\xc3\x9f", 225}, Case{"\xc3\xa9", 130}, Case{"\xc2\xa7", 0},
                       Case{"\xe2\x82\xac", 0}, Case{"\xc2\xb0", 248}, Case{"\xc2\xb5", 230}}) {
    const auto chars = utf8_characters(c.utf8);
    // Guards the chars[0] below, which needs at least one element.
    ASSERT_EQ(chars.size(), 1u) << c.utf8;
    EXPECT_EQ(cp437_from_unicode(chars[0]), c.byte) << c.utf8;
  }
  EXPECT_EQ(cp437_from_unicode(0x7F), 0);
  EXPECT_EQ(cp437_from_unicode(13), 0);
}

TEST(Cp437, Utf8TextSplitsIntoCharacters) {
  EXPECT_EQ(utf8_characters("a\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80"), (std::vector<char32_t>{'a', 0xE4, 0x20AC, 0x1F600}));
  // A lead byte without its continuation gives one replacement character; a stray continuation
  // byte does too, and the x after it survives.
  EXPECT_EQ(utf8_characters("\xc3"), (std::vector<char32_t>{0xFFFD}));  // cut short
  EXPECT_EQ(utf8_characters("\x80x"), (std::vector<char32_t>{0xFFFD, 'x'}));
  EXPECT_TRUE(utf8_characters("").empty());
}

}  // namespace
}  // namespace hv::test
