// The whole program on the simulated host, from its start to "Programmende".
#include <gtest/gtest.h>

#include <vector>

#include "clock/settings.hpp"
#include "frame/menu_table.hpp"
#include "frame/menu_text.hpp"
#include "frame/program.hpp"
#include "program_fixture.hpp"
#include "runtime/item_data.hpp"
#include "seam/pc_keys.hpp"
#include "sim_fixture.hpp"

namespace hv::test {
namespace {

class ProgramTest : public ProgramRunTest {
 protected:
  // The settings panel is up once the curtain (about 10.4 s) has closed.
  void pass_title() { key(0.5, 'a', 30); }
};

// The table as start-up leaves it: the built-in text's items up to "!!", that one
// made empty, and empty entries after it (what the items say is seen in the
// menu's pictures, menu_bar_test).
std::vector<std::string> table_after_start_up() {
  std::vector<std::string> want(21);
  std::size_t pos = 0;
  for (std::string& item : want) {
    // pos carries the reading place from item to item. The text itself is the source here, so the
    // expected table follows any change of the menu's wording.
    read_item_from(menu_text, pos, item);
    if (item == "!!") {
      item.clear();
      break;
    }
  }
  return want;
}

TEST_F(ProgramTest, StartUpReadsTheWholeMenuTable) {
  std::vector<std::string> table;
  at(1, [&] { table = menu_table.items; });
  EXPECT_EQ(run_until(2), -1);
  EXPECT_EQ(table, table_after_start_up());
}

// title and entry count from 1, as choose takes them: {2, 2} is F1, one right, one down, Enter.
// row is the text row on the panel, and the member pointer lets one loop check a different setting
// each time.
struct OptionCase {
  int title, entry, row;
  const char* text;
  double Settings::*field;
};

const OptionCase option_cases[] = {
    {2, 1, 12, "* Uhrzeit mit eingeblendetem Datum   ", &Settings::show_date},
    {2, 2, 14, "* zus\x84tzliche Digitalanzeige aktiv   ", &Settings::show_digital},
    {3, 1, 16, "* Uhrticken (15 Sek.) ist aktiviert   ", &Settings::tick_on},
    {3, 2, 18, "* Analoguhr schl\x84gt zur vollen Stunde  ", &Settings::chime_on},
};

TEST_F(ProgramTest, EachOptionCommandReportsItsRowAndSetsItsField) {
  for (const OptionCase& c : option_cases) {
    new_host();
    shots_.clear();
    pass_title();
    choose(12, c.title, c.entry);
    Settings after_first{}, after_second{};
    at(13, [&] { after_first = settings; });
    // The reference is bound before the run and its picture is filled in during run_until, so it
    // may be compared only afterwards.
    const Framebuffer& first = shot_at(13);
    choose(14, c.title, c.entry);
    at(15, [&] { after_second = settings; });
    const Framebuffer& second = shot_at(15);
    run_until(15.5);
    EXPECT_EQ(after_first.*c.field, 1) << c.text;
    EXPECT_EQ(after_first.show_date + after_first.show_digital + after_first.tick_on + after_first.chime_on, 1);
    look_at(first);
    EXPECT_TRUE(row_shows(4, c.row, c.text, 4, 8)) << c.text;
    // Chosen twice: nothing changes further.
    EXPECT_EQ(second.pixels(), first.pixels()) << c.text;
    EXPECT_EQ(after_second.*c.field, 1);
  }
}

const char* const cleared[] = {
    "- Datum ist ausgeblendet.               ", "- Zus\x84tzliche Digitalanzeige aus.            ",
    "- Uhrticken (15 Sek.) ist abgestellt.         ", "- Stundenschlag ist abgeschaltet.            "};

TEST_F(ProgramTest, ClearingAllOptionsCoversEveryEarlierText) {
  pass_title();
  double t = 12;
  // t grows inside the call: the options are chosen at 12.5, 13, 13.5 and 14, the clearing at 14.5
  // with its shot at 14.9, and the date again at 15 with its shot at 15.4.
  for (const OptionCase& c : option_cases) choose(t += 0.5, c.title, c.entry);
  choose(t += 0.5, 1, 2);  // " Einst.löschen "
  Settings after{};
  at(t + 0.4, [&] { after = settings; });
  const Framebuffer& s = shot_at(t + 0.4);
  choose(t += 0.5, 2, 1);  // " Datum einblenden " again
  const Framebuffer& s2 = shot_at(t + 0.4);
  run_until(t + 0.5);
  EXPECT_EQ(after.show_date + after.show_digital + after.tick_on + after.chime_on, 0);
  look_at(s);
  for (int i = 0; i < 4; ++i) {
    const int row = 12 + 2 * i;
    EXPECT_TRUE(row_shows(4, row, cleared[i], 4, 8)) << row;
    // Right of the texts, up to the end of the widest earlier line, only grey.
    EXPECT_EQ(count(8, 8 * 3, 14 * (row - 1), 8 * 61 - 1, 14 * row - 1) + count(4, 8 * 3, 14 * (row - 1), 8 * 61 - 1, 14 * row - 1),
              58 * 8 * 14);
    // Texts start in column 4, at x 24, so one of n characters ends before x 8 * (3 + n); right of
    // that no pixel of text colour 4 may remain.
    const int text_end = 8 * (3 + static_cast<int>(std::string(cleared[i]).size()));
    EXPECT_EQ(count(4, text_end, 14 * (row - 1), 639, 14 * row - 1), 0) << row;
  }
  look_at(s2);
  EXPECT_TRUE(row_shows(4, 12, std::string(option_cases[0].text) + "   ", 4, 8));
  EXPECT_EQ(count(4, 8 * 43, 154, 639, 167), 0);
}

TEST_F(ProgramTest, ProgramStartShowsTheNoticeWithTheMenuDeadThenTheClock) {
  pass_title();
  choose(12, 1, 1);  // " Programmstart "
  const Framebuffer& early = shot_at(13);
  // A press on the menu bar, released 0.2 s later, between the two shots: a live menu would make
  // them differ.
  host.mouse_at(SimHost::ns(14), 30, 8, button_left);
  host.mouse_at(SimHost::ns(14.2), 30, 8, 0);
  const Framebuffer& later = shot_at(15);
  std::int64_t clock_from = -1;
  for (double t = 12; t < 22; t += 0.01) {
    at(t, [&] {
      if (clock_from < 0 && machine().mode == 18) clock_from = host.now();
    });
  }
  run_until(22);
  look_at(early);
  EXPECT_TRUE(row_shows(4, 20, "Programmende durch dr\x81" "cken einer beliebiegen Taste!", 14, 8));
  EXPECT_EQ(later.pixels(), early.pixels());  // no list opened, no highlight
  // Seven times two pauses of nine ticks: about 140 ticks after the choice.
  const double ticks = static_cast<double>(clock_from - SimHost::ns(12.01)) / 54925493.3;
  // The count runs from the Enter key, 0.01 s after F1. 140 ticks are about 7.7 s, so the clock is
  // expected near 19.7 s, before the run is cut at 22.
  EXPECT_NEAR(ticks, 140, 1.5);
}

TEST_F(ProgramTest, F1DuringTheNoticeOpensNothingButStaysQueuedForTheClock) {
  pass_title();
  choose(12, 1, 1);
  const Framebuffer& early = shot_at(13);
  key(13.5, no_char, scan::f1);
  const Framebuffer& later = shot_at(15);
  int mode_at_21 = 0;
  // The clock is due near 19.7 s, so at 21 s a lost F1 would leave mode 18 on the screen.
  at(21, [&] { mode_at_21 = machine().mode; });
  run_until(21);
  EXPECT_EQ(later.pixels(), early.pixels());
  // The clock's first key poll takes it and starts the program again.
  EXPECT_EQ(mode_at_21, 16);
  EXPECT_TRUE(row_shows(27, 18, "Start? bel.Taste dr\x81" "cken", 7, 8));
}

TEST_F(ProgramTest, OptionsChosenBeforeTheStartActInTheClock) {
  new_host(LocalTime{1995, 3, 5, 8, 30, 0, 0});
  pass_title();
  choose(12, 2, 1);
  choose(12.5, 2, 2);
  choose(13, 1, 1);
  const Framebuffer& s = shot_at(24.5);
  run_until(24.6);
  look_at(s);
  EXPECT_EQ(s.height(), 480);
  EXPECT_TRUE(row_shows(34, 20, "05.03.1995", 8, 0));
  EXPECT_TRUE(row_shows(33, 21, "Horavant 1,O", 8, 0));
  EXPECT_TRUE(cell_shows(35, 22, '0', 8, 0));
  EXPECT_TRUE(row_shows(37, 22, ":30:", 8, 0));
}

TEST_F(ProgramTest, KeyInTheClockRestartsWithAllOptionsOffAndTheMenuReadAfresh) {
  pass_title();
  choose(12, 2, 1);
  choose(12.5, 3, 2);
  choose(13, 1, 1);
  key(25, 'x', 45);
  Settings after{};
  std::vector<std::string> table;
  int mode = 0;
  // Two seconds after the key the restart is over, while the title still waits for the key at 28,
  // so settings and table are those of a fresh start.
  at(27, [&] {
    after = settings;
    table = menu_table.items;
    mode = machine().mode;
  });
  key(28, 'y', 21);
  const Framebuffer& panel = shot_at(40);
  run_until(40.1);
  EXPECT_EQ(after.show_date + after.show_digital + after.tick_on + after.chime_on, 0);
  EXPECT_EQ(table, table_after_start_up());
  EXPECT_EQ(mode, 16);
  look_at(panel);
  EXPECT_TRUE(row_shows(4, 12, "- Datum ist ausgeblendet.", 4, 8));
  EXPECT_TRUE(row_shows(4, 18, "- Stundenschlag ist abgeschaltet.", 4, 8));
}

TEST_F(ProgramTest, SecondKeyTypedInTheClockEndsTheTitleWaitAtOnce) {
  pass_title();
  choose(12, 1, 1);
  key(25, 'x', 45);
  key(25.1, 'y', 21);
  std::int64_t curtain_done = -1;
  for (double t = 25; t < 40; t += 0.05) {
    at(t, [&] {
      // The closed curtain is recognised by two grey pixels and the prompt in row 10; mode 16
      // rules out the clock's own screen.
      if (curtain_done < 0 && machine().mode == 16 && pixel(100, 234) == 8 && pixel(5, 140) == 8 &&
          row_shows(4, 10, "Bitte w\x84hlen Sie \x81" "ber die Men\x81zeile aus...", 7, 8)) {
        curtain_done = host.now();
      }
    });
  }
  run_until(40);
  // The restart comes at the next seconds step, the curtain right after it.
  ASSERT_GT(curtain_done, 0);
  // 25 s for the key, up to 1.1 s to the next seconds step, 10.5 s of curtain and 0.1 s to spare
  // give 36.7 s, which leaves no room for a wait for one more key.
  EXPECT_LT(static_cast<double>(curtain_done) / 1e9, 25 + 1.1 + 10.5 + 0.1);
}

TEST_F(ProgramTest, QuittingClearsTheScreenAndEndsWithZero) {
  pass_title();
  choose(12, 1, 3);  // " Programmende "
  EXPECT_EQ(run_until(20), 0);
  EXPECT_EQ(machine().mode, 16);
  EXPECT_EQ(count(0, 0, 0, 639, 349), 640 * 350);
}

TEST_F(ProgramTest, AChoiceMatchingNoCommandDoesNothing) {
  pass_title();
  // Swapped before the first shot, so that both shots are taken with the same table and title 1,
  // entry 2 then yields a text without a command.
  at(11.9, [] { menu_table[2] = " Unbekannt "; });
  const Framebuffer& before = shot_at(11.95);
  choose(12, 1, 2);
  Settings after{};
  at(13, [&] { after = settings; });
  const Framebuffer& s = shot_at(13);
  EXPECT_EQ(run_until(13.5), -1);
  EXPECT_EQ(s.pixels(), before.pixels());
  EXPECT_EQ(after.show_date + after.show_digital + after.tick_on + after.chime_on, 0);
}

}  // namespace
}  // namespace hv::test

namespace hv::test {
namespace {

TEST_F(ProgramTest, VersionShowsTheAboutBoxAnyNumberOfTimes) {
  pass_title();
  const Framebuffer& before = shot_at(11.9);
  // Pointers into shots_ stay good while more shots are added, because a deque does not move its
  // elements when it grows at the end.
  std::vector<const Framebuffer*> shown, after;
  for (int i = 0; i < 3; ++i) {
    const double t = 12 + 2 * i;
    choose(t, 4, 1);  // " Version "
    shown.push_back(&shot_at(t + 0.5));
    // The box is closed by Enter, Esc and Enter in turn, each time 0.5 s after its shot and 0.5 s
    // before the shot that must equal the first screen.
    key(t + 1, i == 1 ? 27 : 13, i == 1 ? scan::esc : scan::enter);
    after.push_back(&shot_at(t + 1.5));
  }
  EXPECT_EQ(run_until(18), -1);
  for (int i = 0; i < 3; ++i) {
    const Framebuffer& box = *shown[static_cast<std::size_t>(i)];
    look_at(box);
    // The box's panel, centred on the screen, with the stop sign's top edge.
    EXPECT_EQ(pixel(300, 125), 7);
    EXPECT_EQ(pixel(83, 121), 7);
    EXPECT_EQ(pixel(91, 121), 0);
    EXPECT_EQ(after[static_cast<std::size_t>(i)]->pixels(), before.pixels()) << i;
  }
}

}  // namespace
}  // namespace hv::test
