#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/menu_text.hpp"
#include "golden.hpp"
#include "runtime/item_data.hpp"
#include "seam/pc_keys.hpp"
#include "sim_fixture.hpp"
#include "ui/panel.hpp"

namespace hv::test {
namespace {

constexpr std::uint8_t left = button_left, right = button_right;

// What the handler saw, one entry per call.
struct HandlerCall {
  std::int16_t index;
  std::int64_t when;
  std::vector<std::uint8_t> screen;
  std::uint8_t buttons;
};
std::vector<HandlerCall> calls;
SimHost* running_host = nullptr;

void record_choice() {
  calls.push_back(HandlerCall{menu_index(), running_host->now(), machine().fb.pixels(), machine().mouse_buttons});
}

// The left and right columns of the program's list panels in mode 16.
struct ListPanel {
  int lx, x2;
};
const ListPanel program_lists[] = {{16, 153}, {120, 289}, {240, 401}, {320, 409}};

class MenuBarTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    running_host = &host;
    calls.clear();
    set_screen_mode(16);
    fore_colour = 8;
    fill_box(0, 0, 639, 349);
    // The program's table, read as the program reads it.
    size_array(table, 21);
    set_item_data(menu_text);
    int i = -1;
    do {
      ++i;
      read_item(table[static_cast<std::size_t>(i)]);
    } while (table[static_cast<std::size_t>(i)] != "!!");
    table[static_cast<std::size_t>(i)] = "";
    menu_set_handler(record_choice);
    // Colours of the program's own that the bar must leave alone.
    fore_colour = 4;
    back_colour = 2;
  }
  void TearDown() override { running_host = nullptr; }

  void install() {
    menu_install(table);
    before = machine().fb.pixels();
  }

  // Input at increasing virtual instants, 10 ms apart.
  void key(std::uint8_t ch, std::uint8_t scan) { host.key_at(next(), ch, scan); }
  void mouse(int x, int y, std::uint8_t buttons) { host.mouse_at(next(), x, y, buttons); }
  void snapshot(std::vector<std::uint8_t>& into) {
    host.action_at(next(), [&into] { into = machine().fb.pixels(); });
  }
  std::int64_t next() { return script_t += SimHost::ns(0.01); }

  // Polls as the program's loop does until the script has run out; returns the
  // number of polls that came back.
  int serve() {
    script_t = next() + SimHost::ns(1);
    host.end_at(script_t);
    int polls = 0;
    try {
      for (;;) {
        menu_poll();
        ++polls;
        EXPECT_EQ(fore_colour, 4);
        EXPECT_EQ(back_colour, 2);
      }
    } catch (const SimEnd&) {
    }
    return polls;
  }

  // List k (0 to 3) is open with entry j (1 to n) highlighted: the committed picture
  // of the list as it opens (tests/golden/menu_list_<k+1>.png, entry 1 lit), its
  // highlight moved to entry j.
  static void expect_open(const std::vector<std::uint8_t>& s, std::size_t k, int j) {
    ASSERT_FALSE(s.empty());
    const std::string name = "menu_list_" + std::to_string(k + 1);
    if (j == 1) {
      EXPECT_TRUE(matches_golden(PixelView(s, 640), name));
      return;
    }
    const ListPanel p = program_lists[k];
    const auto move_highlight = [p, j](IndexedPicture& want) {
      // Entry e's highlight: x from lx + 5 to x2 - 6, the 16 rows from 16e + 13.
      for (const int e : {1, j})
        for (int y = 16 * e + 13; y <= 16 * e + 28; ++y)
          for (int x = p.lx + 5; x <= p.x2 - 6; ++x) want.at(x, y) ^= 15;
    };
    EXPECT_TRUE(matches_golden(PixelView(s, 640), name, move_highlight)) << "entry " << j << " lit";
  }

  TextArray table;
  std::vector<std::uint8_t> before;
  std::int64_t script_t = 0;
};

TEST(BevelFrame, RaisedFrameTwoPixelsWide) {
  SimHost h;
  attach_host(h);
  set_screen_mode(16);
  fore_colour = 3;
  draw_panel(2, 1, 9, 7);
  const char* want[] = {
      "............",
      "..WWWWWWWB..",
      "..WWWWWWWB..",
      "..WWggggBB..",
      "..WWggggBB..",
      "..WWggggBB..",
      "..WBBBBBBB..",
      "..BBBBBBBB..",
      "............",
  };
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 12; ++x) {
      const char c = want[y][x];
      const int colour = c == 'W' ? 15 : c == 'B' ? 0 : c == 'g' ? 7 : 0;
      EXPECT_EQ(machine().fb.at(x, y), colour) << x << "," << y;
    }
  EXPECT_EQ(fore_colour, 3);
}

TEST_F(MenuBarTest, InstallDrawsTheBar) {
  // Column 639 keeps what it had, whatever that is.
  machine().fb.fill(639, 0, 639, 349, 5);
  install();
  EXPECT_TRUE(matches_golden(machine().fb, "menu_bar"));
  EXPECT_EQ(count(5, 639, 0, 639, 349), 350);
  EXPECT_TRUE(machine().pointer_shown);
  EXPECT_EQ(fore_colour, 4);
  EXPECT_EQ(back_colour, 2);
}

TEST_F(MenuBarTest, InstallStopsWhenEntryZeroIsEmpty) {
  TextArray tables[2];  // entry 0 empty, and never sized
  size_array(tables[0], 21);
  tables[0][1] = " x ";
  for (const TextArray& t : tables) {
    try {
      menu_install(t);
      ADD_FAILURE() << "installed";
    } catch (const RuntimeErrorStop& stop) {
      EXPECT_EQ(stop.number, 3);
    }
  }
}

TEST_F(MenuBarTest, F1AndEnterChooseTheFirstEntry) {
  install();
  std::vector<std::uint8_t> open;
  key(0, scan::f1);
  snapshot(open);
  key(13, scan::enter);
  serve();
  expect_open(open, 0, 1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].index, 1);
  EXPECT_EQ(trim_blanks(table[static_cast<std::size_t>(calls[0].index)]), "Programmstart");
  // By the time the handler runs, highlight and list are gone.
  EXPECT_EQ(calls[0].screen, before);
  // The next poll forgets the choice.
  EXPECT_EQ(menu_index(), 0);
}

TEST_F(MenuBarTest, EveryListAsItOpens) {
  install();
  std::vector<std::vector<std::uint8_t>> open(4);
  key(0, scan::f1);
  for (std::size_t k = 0; k < 4; ++k) {
    if (k > 0) key(0, scan::right);
    snapshot(open[k]);
  }
  key(27, scan::esc);
  serve();
  for (std::size_t k = 0; k < 4; ++k) expect_open(open[k], k, 1);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(machine().fb.pixels(), before);
}

TEST_F(MenuBarTest, KeysMoveAndWrapAround) {
  struct Case {
    std::vector<std::uint8_t> scans;  // after F1
    std::size_t list;
    int entry;
    std::int16_t chosen;
  };
  const std::vector<Case> cases = {
      {{scan::left}, 3, 1, 14},
      {{scan::left, scan::right}, 0, 1, 1},
      {{scan::right, scan::right, scan::right, scan::right}, 0, 1, 1},
      {{scan::up}, 0, 3, 3},
      {{scan::up, scan::down}, 0, 1, 1},
      {{scan::down, scan::down}, 0, 3, 3},
      {{scan::down, scan::down, scan::down}, 0, 1, 1},
      {{scan::down, scan::right}, 1, 1, 6},  // a new list starts at its first entry
      {{scan::right, scan::up}, 1, 2, 7},
      {{scan::right, scan::right, scan::down}, 2, 2, 11},
      {{scan::left, scan::up}, 3, 1, 14},
      {{scan::left, scan::down}, 3, 1, 14},
  };
  install();
  for (const Case& c : cases) {
    calls.clear();
    std::vector<std::uint8_t> shot;
    key(0, scan::f1);
    for (const std::uint8_t s : c.scans) key(0, s);
    snapshot(shot);
    key(13, scan::enter);
    serve();
    expect_open(shot, c.list, c.entry);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].index, c.chosen);
    EXPECT_EQ(machine().fb.pixels(), before);
  }
}

TEST_F(MenuBarTest, EscDelAndTheRightButtonEndWithoutAChoice) {
  enum class End { esc, del, right_off_bar, right_in_list };
  install();
  for (const End e : {End::esc, End::del, End::right_off_bar, End::right_in_list}) {
    key(0, scan::f1);
    key(0, scan::down);
    switch (e) {
      case End::esc: key(27, scan::esc); break;
      case End::del: key(0, scan::del); break;
      case End::right_off_bar:
        mouse(500, 200, right);
        mouse(500, 200, 0);
        break;
      case End::right_in_list:
        mouse(40, 45, right);
        mouse(40, 45, 0);
        break;
    }
    const int polls = serve();
    EXPECT_GE(polls, 1) << static_cast<int>(e);  // the interaction came back
    EXPECT_TRUE(calls.empty()) << static_cast<int>(e);
    EXPECT_EQ(machine().fb.pixels(), before) << static_cast<int>(e);
  }
}

TEST_F(MenuBarTest, PressOnATitleAndDragDownChoosesOnReachingTheRow) {
  install();
  std::vector<std::uint8_t> dragging, chosen;
  mouse(50, 5, left);
  mouse(50, 18, left);  // the top row of the list still counts as the title
  mouse(50, 25, left);  // row 0 of the list: nothing yet
  snapshot(dragging);
  mouse(50, 26, left);  // entry 1's row
  snapshot(chosen);
  const std::int64_t release = next();
  host.mouse_at(release, 50, 26, 0);
  serve();
  expect_open(dragging, 0, 1);
  // Chosen at py 26: the list is closed while the button is still held, and the
  // handler waits for its release.
  EXPECT_EQ(chosen, before);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].index, 1);
  EXPECT_GE(calls[0].when, release);
  EXPECT_EQ(calls[0].buttons, 0);
}

TEST_F(MenuBarTest, MouseChoices) {
  struct Move {
    int x, y;
    std::uint8_t buttons;
  };
  struct Case {
    const char* what;
    std::vector<Move> moves;
    std::int16_t chosen;  // 0: none
  };
  const std::vector<Case> cases = {
      {"click title, release, onto entry 2, click", {{50, 5, left}, {50, 5, 0}, {50, 42, 0}, {50, 42, left}, {50, 42, 0}}, 2},
      {"a move and a press together choose the entry under the pointer",
       {{50, 5, left}, {50, 5, 0}, {50, 42, left}, {50, 42, 0}, {50, 42, left}, {50, 42, 0}}, 2},
      {"dragging straight to entry 3", {{50, 5, left}, {50, 73, left}, {50, 73, 0}}, 1},
      {"row 2 ends at py 57", {{50, 5, left}, {50, 5, 0}, {50, 57, 0}, {50, 57, left}, {50, 57, 0}}, 2},
      {"row 3 begins at py 58", {{50, 5, left}, {50, 5, 0}, {50, 58, 0}, {50, 58, left}, {50, 58, 0}}, 3},
      {"row 3 ends at py 73", {{50, 5, left}, {50, 5, 0}, {50, 73, 0}, {50, 73, left}, {50, 73, 0}}, 3},
      {"below the first list", {{50, 5, left}, {50, 5, 0}, {50, 74, 0}, {50, 74, left}, {50, 74, 0}}, 0},
      {"hover switches titles", {{50, 5, left}, {50, 5, 0}, {250, 10, 0}, {250, 42, 0}, {250, 42, left}, {250, 42, 0}}, 11},
      {"left edge of the list", {{130, 5, left}, {130, 5, 0}, {118, 30, 0}, {118, 30, left}, {118, 30, 0}}, 6},
      {"right edge of the list", {{330, 5, left}, {330, 5, 0}, {390, 30, 0}, {390, 30, left}, {390, 30, 0}}, 14},
      {"off the right edge", {{330, 5, left}, {330, 5, 0}, {391, 30, 0}, {391, 30, left}, {391, 30, 0}}, 0},
      {"below the last entry", {{330, 5, left}, {330, 5, 0}, {350, 50, 0}, {350, 50, left}, {350, 50, 0}}, 0},
      {"right button on a title goes on", {{50, 5, right}, {50, 5, 0}, {50, 30, left}, {50, 30, 0}}, 1},
  };
  install();
  for (const Case& c : cases) {
    calls.clear();
    for (const Move& m : c.moves) mouse(m.x, m.y, m.buttons);
    key(27, scan::esc);  // ends what is still open
    serve();
    if (c.chosen == 0) {
      EXPECT_TRUE(calls.empty()) << c.what;
    } else {
      EXPECT_EQ(calls.size(), 1u) << c.what;
      if (!calls.empty()) {
        EXPECT_EQ(calls[0].index, c.chosen) << c.what;
      }
    }
    EXPECT_EQ(machine().fb.pixels(), before) << c.what;
  }
}

// Input for the pointer cases: a key, or the pointer at (x, y) with the buttons;
// `with_last` comes at the same instant as the step before, in the same pass.
struct Step {
  int x = 0, y = 0;
  std::uint8_t buttons = 0;
  std::uint8_t scan = 0;  // a key when not 0
  bool with_last = false;
};
Step point(int x, int y, std::uint8_t buttons = 0) { return Step{x, y, buttons, 0, false}; }
Step point_along(int x, int y, std::uint8_t buttons) { return Step{x, y, buttons, 0, true}; }
Step tap(std::uint8_t scan) { return Step{0, 0, 0, scan, false}; }

struct PointerCase {
  const char* what;
  std::vector<Step> steps;
  std::int16_t chosen;
};

class MenuPointerTest : public MenuBarTest {
 protected:
  void run_cases(const std::vector<PointerCase>& cases) {
    install();
    for (const PointerCase& c : cases) {
      calls.clear();
      std::int64_t t = 0;
      for (const Step& st : c.steps) {
        if (!st.with_last) t = next();
        if (st.scan != 0) {
          host.key_at(t, st.scan == scan::enter ? 13 : 0, st.scan);
        } else {
          host.mouse_at(t, st.x, st.y, st.buttons);
        }
      }
      key(27, scan::esc);  // ends what is still open
      mouse(600, 300, 0);  // and leaves the pointer off the menu for the next case
      serve();
      ASSERT_EQ(calls.size(), c.chosen == 0 ? 0u : 1u) << c.what;
      if (c.chosen != 0) {
        EXPECT_EQ(calls[0].index, c.chosen) << c.what;
      }
      EXPECT_EQ(machine().fb.pixels(), before) << c.what;
    }
  }
};

// A press and its release at the same instant (a quick click that one poll takes in
// whole) count as a slower click does.
TEST_F(MenuPointerTest, QuickClicksCount) {
  run_cases({
      {"on a title, then on entry 2", {point(50, 5, left), point_along(50, 5, 0), point(50, 42, left),
                                       point_along(50, 42, 0)}, 2},
      {"on an entry after F1", {tap(scan::f1), point(50, 73, left), point_along(50, 73, 0)}, 3},
      {"the right button closes the list", {tap(scan::f1), point(500, 200, right), point_along(500, 200, 0),
                                            tap(scan::enter)}, 0},
  });
}

// A pointer that stands still leaves the keys in charge; once it moves, it takes
// the title or the highlight as before.
TEST_F(MenuPointerTest, RestingPointerLeavesTheKeysInCharge) {
  run_cases({
      {"resting where the third entry opens", {point(50, 70), tap(scan::f1), tap(scan::enter)}, 1},
      {"resting inside the list, keys move on", {point(50, 42), tap(scan::f1), tap(scan::down), tap(scan::down),
                                                tap(scan::enter)}, 3},
      {"resting on a title, Right leaves it", {point(250, 10), tap(scan::f1), tap(scan::right), tap(scan::enter)}, 6},
      {"resting on a title, Left leaves it", {point(250, 10), tap(scan::f1), tap(scan::left), tap(scan::enter)}, 14},
      {"moved onto an entry, then Up", {tap(scan::f1), point(50, 58), tap(scan::up), tap(scan::enter)}, 2},
      {"moved onto a title, then Right", {tap(scan::f1), point(250, 10), tap(scan::right), tap(scan::enter)}, 14},
      {"a move switches to the title under it", {point(250, 10), tap(scan::f1), point(251, 10), tap(scan::enter)}, 10},
      {"a move highlights the entry under it", {point(50, 70), tap(scan::f1), point(51, 70), tap(scan::enter)}, 3},
  });
}

// A press chooses the entry under the pointer, also when the pointer got there in
// the same pass; a button held since the press on the title chooses as before.
TEST_F(MenuPointerTest, PressChoosesTheEntryUnderThePointer) {
  run_cases({
      {"move and press in one event", {point(50, 5, left), point(50, 5), point(50, 73, left), point(50, 73)}, 3},
      {"move, then press, in one pass", {point(50, 5, left), point(50, 5), point(50, 73), point_along(50, 73, left), point(50, 73)}, 3},
      {"after F1", {tap(scan::f1), point(50, 42, left), point(50, 42)}, 2},
      {"after F1, resting", {point(50, 60), tap(scan::f1), point(50, 60, left), point(50, 60)}, 3},
      {"dragged down from the title", {point(50, 5, left), point(50, 73, left), point(50, 73)}, 1},
      {"dragged down, released, pressed", {point(50, 5, left), point(50, 80, left), point(50, 80), point(50, 57, left),
                                          point(50, 57)}, 2},
  });
}

TEST_F(MenuBarTest, TitleZones) {
  struct Case {
    int x, y;
    std::int16_t first_entry;  // 0: no interaction
  };
  install();
  for (const Case c : {Case{16, 0, 1}, Case{15, 5, 0}, Case{112, 18, 1}, Case{113, 5, 0}, Case{112, 19, 0},
                       Case{119, 10, 0}, Case{120, 18, 6}, Case{232, 10, 6}, Case{240, 3, 10}, Case{392, 10, 14},
                       Case{393, 10, 0}, Case{600, 5, 0}}) {
    calls.clear();
    mouse(c.x, c.y, left);
    mouse(c.x, c.y, 0);
    key(13, scan::enter);
    serve();
    if (c.first_entry == 0) {
      EXPECT_TRUE(calls.empty()) << c.x << "," << c.y;
    } else {
      ASSERT_EQ(calls.size(), 1u) << c.x << "," << c.y;
      EXPECT_EQ(calls[0].index, c.first_entry) << c.x << "," << c.y;
    }
  }
}

TEST_F(MenuBarTest, LeftClickOutsideBarAndListDoesNothing) {
  install();
  std::vector<std::uint8_t> after_click;
  key(0, scan::f1);
  mouse(500, 200, left);
  mouse(500, 200, 0);
  mouse(200, 60, left);  // right of the list, at an entry's height
  mouse(200, 60, 0);
  snapshot(after_click);
  key(13, scan::enter);
  serve();
  expect_open(after_click, 0, 1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].index, 1);
}

TEST_F(MenuBarTest, OtherKeysInThePollAreDropped) {
  install();
  key('a', 30);
  key(13, scan::enter);
  key(0, 60);             // F2
  key(59, scan::f1);      // a character on F1's key is not F1
  key(0, scan::down);
  serve();
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(machine().keys.empty());
  EXPECT_EQ(machine().fb.pixels(), before);
}

TEST_F(MenuBarTest, AfterRemoveTheBarStaysButIsDead) {
  install();
  menu_remove();
  key(0, scan::f1);
  key(13, scan::enter);
  mouse(50, 5, left);
  mouse(50, 5, 0);
  key(13, scan::enter);
  serve();
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(machine().fb.pixels(), before);
  // A mode change forgets the bar as well.
  install();
  set_screen_mode(16);
  fore_colour = 4;
  back_colour = 2;
  key(0, scan::f1);
  key(13, scan::enter);
  serve();
  EXPECT_TRUE(calls.empty());
}

TEST_F(MenuBarTest, WithoutHandlerTheChoiceIsDropped) {
  install();
  menu_set_handler(nullptr);
  key(0, scan::f1);
  key(13, scan::enter);
  serve();
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(machine().fb.pixels(), before);
}

TEST_F(MenuBarTest, IdleWaitsLetTheHostSleep) {
  install();
  // Sixty seconds in an open list, then sixty with the choosing button held.
  key(0, scan::f1);
  host.mouse_at(SimHost::ns(60), 50, 26, left);
  host.mouse_at(SimHost::ns(120), 50, 26, 0);
  script_t = SimHost::ns(120);
  serve();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_LT(host.yields(), 40u);
  EXPECT_GE(host.blocking_yields(), 2u);
}

TEST_F(MenuBarTest, PointerIsShownInPollsAndPasses) {
  install();
  hide_pointer();
  bool shown_in_pass = false;
  key(0, scan::f1);
  host.action_at(next(), [&] { shown_in_pass = machine().pointer_shown; });
  key(27, scan::esc);
  serve();
  EXPECT_TRUE(shown_in_pass);
  EXPECT_TRUE(machine().pointer_shown);
}

// Lists that do not fit on the screen are not opened: the title is lit alone,
// Enter does nothing and Up or Down end the interaction.
TEST_F(MenuBarTest, ListTooLargeIsNotOpened) {
  struct Case {
    const char* what;
    std::vector<std::string> items;
  };
  const std::vector<Case> cases = {
      {"too wide", {"Wide ", std::string(76, 'w'), "", "Next ", " n ", ""}},  // 8 x 78 = 624 > 623
      {"too high", {"High ", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16",
                    "17", "18", "19", "", "Next ", " n ", ""}},  // 20 x 16 = 320 > 317
  };
  for (const Case& c : cases) {
    TextArray t;
    size_array(t, static_cast<std::int16_t>(c.items.size() + 2));
    for (std::size_t i = 0; i < c.items.size(); ++i) t[i] = c.items[i];
    set_screen_mode(16);
    fore_colour = 8;
    fill_box(0, 0, 639, 349);
    menu_install(t);
    before = machine().fb.pixels();
    fore_colour = 4;
    back_colour = 2;
    std::vector<std::uint8_t> lit;
    for (const std::uint8_t end : {scan::up, scan::down}) {
      calls.clear();
      key(0, scan::f1);
      key(13, scan::enter);
      snapshot(lit);
      key(0, end);
      serve();
      EXPECT_TRUE(calls.empty()) << c.what;
      EXPECT_EQ(machine().fb.pixels(), before) << c.what;
      int changed = 0;
      for (std::size_t i = 0; i < lit.size(); ++i) changed += lit[i] != before[i] ? 1 : 0;
      EXPECT_EQ(changed, 40 * 13) << c.what;  // the title's highlight alone
    }
    // The next title's list opens and can be chosen from.
    calls.clear();
    key(0, scan::f1);
    key(0, scan::right);
    key(13, scan::enter);
    serve();
    ASSERT_EQ(calls.size(), 1u) << c.what;
    EXPECT_EQ(calls[0].index, static_cast<std::int16_t>(c.items.size() - 2)) << c.what;
  }
}

}  // namespace
}  // namespace hv::test
