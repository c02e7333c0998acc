#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/menu_text.hpp"
#include "runtime/item_data.hpp"
#include "sim_fixture.hpp"

namespace hv::test {
namespace {

// Reads the text to its end and gives the items and the error that stopped it.
std::vector<std::string> all_items(const std::string& text, int& error) {
  std::vector<std::string> items;
  error = 0;
  try {
    std::size_t pos = 0;
    for (int i = 0; i < 100; ++i) {
      std::string item = "old";
      read_item_from(text, pos, item);
      items.push_back(item);
    }
  } catch (const RuntimeErrorStop& stop) {
    error = stop.number;
  }
  return items;
}

// What the items say is seen in the menu's pictures (menu_bar_test); here the
// reading itself: sixteen items, the quotes taken off, "!!" last, then error 46.
TEST(MenuText, ProgramsTextGivesTheSixteenEntriesThenError46) {
  set_item_data(menu_text);
  std::vector<std::string> items(16, "old");
  for (std::string& item : items) read_item(item);
  EXPECT_EQ(items.back(), "!!");
  for (std::size_t i = 0; i + 1 < items.size(); ++i) {
    EXPECT_NE(items[i], "!!") << "entry " << i;
    EXPECT_EQ(items[i].find('"'), std::string::npos) << "entry " << i;
  }
  std::string item;
  try {
    read_item(item);
    ADD_FAILURE() << "read past the end";
  } catch (const RuntimeErrorStop& stop) {
    EXPECT_EQ(stop.number, 46);
  }
  // A restart reads from the first item again.
  restore_items();
  read_item(item);
  EXPECT_EQ(item, items.front());
}

TEST(MenuText, OddItems) {
  struct Case {
    const char* text;
    std::vector<std::string> items;
  };
  const std::vector<Case> cases = {
      {"\"a,b\",c\n", {"a,b", "c"}},                // commas inside quotes belong to the item
      {"\"a\"b,c\nd\n", {"a\"b,c", "d"}},           // a quote before another character belongs too
      {"\"x\"\"y\",z\n", {"x\"\"y", "z"}},
      {"\"ab\ncd\n", {"ab", "cd"}},                 // a line end before the closing quote ends it
      {"a,,b\n", {"a", "", "b"}},                   // two commas in a row
      {"\"\",x\n\"\"\n", {"", "x", ""}},            // two quotes are the empty item
      {"\"\nq\n", {"\"", "q"}},                     // a quote right before a line end is plain
      {"  x  , y\n", {"  x  ", " y"}},              // plain items keep their blanks
      {"a,\n", {"a", ""}},
      {"\n\n", {"", ""}},
      {"a,", {"a"}},                                // a separator at the very end adds no item
      {"abc", {"abc"}},                             // the end of the text ends an item
      {"\"abc", {"abc"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    int error = 0;
    EXPECT_EQ(all_items(c.text, error), c.items) << c.text;
    EXPECT_EQ(error, 46) << c.text;
  }
}

TEST(MenuText, TrimBlanks) {
  struct Case {
    const char* in;
    const char* out;
  };
  for (const Case c : {Case{" Programmstart ", "Programmstart"}, Case{"   ", ""}, Case{"", ""},
                       Case{"ab", "ab"}, Case{"  a b  ", "a b"}, Case{"\t a \t", "\t a \t"},
                       Case{" \tx\t ", "\tx\t"}}) {
    EXPECT_EQ(trim_blanks(c.in), c.out) << '"' << c.in << '"';
  }
}

TEST(TextArray, SizedOnceWithEmptyEntries) {
  TextArray a;
  size_array(a, 21);
  ASSERT_EQ(a.items.size(), 21u);
  for (const std::string& s : a.items) EXPECT_EQ(s, "");
  a[20] = "x";
  try {
    size_array(a, 21);
    ADD_FAILURE() << "sized twice";
  } catch (const RuntimeErrorStop& stop) {
    EXPECT_EQ(stop.number, 7);
  }
  EXPECT_EQ(a[20], "x");
  remove_array(a);
  size_array(a, 5);
  EXPECT_EQ(a.items.size(), 5u);
  EXPECT_EQ(a[4], "");
  // Past the end is run-time error 9, not a write elsewhere.
  try {
    a[5] = "y";
    ADD_FAILURE() << "wrote past the end";
  } catch (const RuntimeErrorStop& stop) {
    EXPECT_EQ(stop.number, 9);
  }
}

}  // namespace
}  // namespace hv::test
