#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "frame/menu_text.hpp"
#include "host/png.hpp"
#include "machine/fonts.hpp"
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

// The list panels of the program's table in mode 16.
struct ListPanel {
  int lx, x2, y2;
  std::vector<std::string> entries;
};
const std::vector<ListPanel> program_lists = {
    {16, 153, 83, {" Programmstart ", " Einst.l\x94schen ", " Programmende "}},
    {120, 289, 67, {" Datum einblenden ", " Digitalzeit aktiv "}},
    {240, 401, 67, {" Ticken an ", " Stundenschlag an "}},
    {320, 409, 51, {" Version "}},
};
const int title_x[] = {16, 120, 240, 320};
const int title_end_x[] = {111, 231, 311, 391};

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
  void TearDown() override {
    menu_set_handler(nullptr);
    menu_remove();
    running_host = nullptr;
  }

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

  static std::uint8_t at(const std::vector<std::uint8_t>& screen, int x, int y) {
    return screen[static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x)];
  }

  // The text's cells in ink on face, with the rows y0 to y1 combined with 15.
  static bool shows_text(const std::vector<std::uint8_t>& screen, int x, int bottom, const std::string& text,
                         int xor_y0 = 1, int xor_y1 = 0) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      for (int r = 0; r < 14; ++r) {
        const std::uint8_t bits = font_8x14[static_cast<std::uint8_t>(text[i])][r];
        const int y = bottom - 13 + r;
        for (int c = 0; c < 8; ++c) {
          std::uint8_t want = (bits & (0x80 >> c)) ? 0 : 7;
          if (y >= xor_y0 && y <= xor_y1) want ^= 15;
          if (at(screen, x + 8 * static_cast<int>(i) + c, y) != want) return false;
        }
      }
    }
    return true;
  }

  // List k (0 to 3) is open with entry j highlighted (1 to n); title k alone is
  // highlighted and the screen off the bar and the list is as before.
  void expect_open(const std::vector<std::uint8_t>& s, std::size_t k, int j) const {
    ASSERT_FALSE(s.empty());
    const ListPanel& p = program_lists[k];
    for (std::size_t t = 0; t < 4; ++t) {
      // Row 2 of a title is the blank top row of its glyphs: 7, or 8 when highlighted.
      EXPECT_EQ(at(s, title_x[t], 2), t == k ? 8 : 7) << "title " << t;
      EXPECT_EQ(at(s, title_end_x[t], 14), t == k ? 8 : 7) << "title " << t;
      EXPECT_EQ(at(s, title_end_x[t], 15), 7) << "title " << t;
    }
    // The frame: white top-left, black bottom-right and outer corners.
    EXPECT_EQ(at(s, p.lx, 18), 15);
    EXPECT_EQ(at(s, p.lx + 1, 19), 15);
    EXPECT_EQ(at(s, p.x2, 18), 0);
    EXPECT_EQ(at(s, p.lx, p.y2), 0);
    EXPECT_EQ(at(s, p.x2, p.y2), 0);
    EXPECT_EQ(at(s, p.x2 - 1, p.y2 - 1), 0);
    EXPECT_EQ(at(s, p.x2 - 1, 19), 15);
    EXPECT_EQ(at(s, p.lx + 2, 20), 7);
    const int w = p.x2 - p.lx - 1;
    for (std::size_t e = 1; e <= p.entries.size(); ++e) {
      const int row = static_cast<int>(e);
      const bool lit = row == j;
      const int y0 = 13 + 16 * row, y1 = 28 + 16 * row;
      // The highlight reaches the top row of the next entry's cells.
      EXPECT_TRUE(shows_text(s, p.lx + 8, 25 + 16 * row, p.entries[e - 1], 13 + 16 * j, 28 + 16 * j))
          << "list " << k << " entry " << e;
      // The highlight's corners, just inside and just outside it.
      EXPECT_EQ(at(s, p.lx + 5, y0), lit ? 8 : 7);
      EXPECT_EQ(at(s, p.lx + w - 5, y1), lit ? 8 : 7);
      EXPECT_EQ(at(s, p.lx + 4, y0), 7);
      EXPECT_EQ(at(s, p.lx + w - 4, y1), 7);
    }
    // Outside the bar and the list nothing changed.
    int changed = 0;
    for (int y = 18; y < 350; ++y)
      for (int x = 0; x < 640; ++x) {
        const bool in_list = x >= p.lx && x <= p.x2 && y <= p.y2;
        if (!in_list && at(s, x, y) != at(before, x, y)) ++changed;
      }
    EXPECT_EQ(changed, 0);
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
  const auto& s = before;
  for (int x = 0; x <= 637; ++x) EXPECT_EQ(at(s, x, 0), 15) << x;
  for (int x = 0; x <= 638; ++x) EXPECT_EQ(at(s, x, 17), 0) << x;
  for (int y = 0; y <= 17; ++y) {
    EXPECT_EQ(at(s, 638, y), 0) << y;
    EXPECT_EQ(at(s, 639, y), 5) << y;
    if (y <= 16) {
      EXPECT_EQ(at(s, 0, y), 15) << y;
    }
  }
  EXPECT_EQ(at(s, 637, 1), 15);
  EXPECT_EQ(at(s, 1, 16), 0);
  EXPECT_EQ(at(s, 637, 15), 0);
  EXPECT_EQ(count(7, 2, 2, 15, 15), 14 * 14);    // before the first title
  EXPECT_EQ(count(7, 112, 2, 119, 15), 8 * 14);  // the empty column between titles
  EXPECT_EQ(count(7, 392, 2, 636, 15), 245 * 14);
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_TRUE(shows_text(s, title_x[k], 15, table[k == 0 ? 0 : k == 1 ? 5 : k == 2 ? 9 : 13])) << k;
  }
  EXPECT_EQ(count(8, 0, 18, 638, 349), 639 * 332);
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
  const char* dir = std::getenv("HV_SNAPSHOT_DIR");
  install();
  std::vector<std::vector<std::uint8_t>> open(4);
  key(0, scan::f1);
  for (std::size_t k = 0; k < 4; ++k) {
    if (k > 0) key(0, scan::right);
    snapshot(open[k]);
    if (dir != nullptr) {
      host.action_at(next(), [dir, k] {
        write_png(std::string(dir) + "/menu_list_" + std::to_string(k + 1) + ".png", machine().fb);
      });
    }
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
      {"the press chooses what was lit when the pass began",
       {{50, 5, left}, {50, 5, 0}, {50, 42, left}, {50, 42, 0}, {50, 42, left}, {50, 42, 0}}, 1},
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
