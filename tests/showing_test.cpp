// What the program tells its host of its screen: each scene as it comes, the menu's
// open entry, and in the clock the time once a minute.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "frame/command_line.hpp"
#include "program_fixture.hpp"

namespace hv::test {
namespace {

// Runs the program on a simulated host with keys queued at given seconds, and checks what it told
// that host about its screen. The fixture switches on the host's record of tellings; told()
// flattens the record to lines of scene, label and time, and when() finds the moment of one. One
// test compares complete lists for several walks through the menus, one holds the moments against
// the picture, and one starts straight at the clock. Input has to be queued after new_host, which
// replaces the host, and before run_until.
const char* scene_name(Scene s) {
  switch (s) {
    case Scene::starting: return "starting";
    case Scene::title: return "title";
    case Scene::panel: return "panel";
    case Scene::menu: return "menu";
    case Scene::dialog: return "dialog";
    case Scene::notice: return "notice";
    case Scene::clock: return "clock";
  }
  return "?";
}

const std::string title = "title Horavant, Titelbild. Start? Beliebige Taste drücken.";
// Has to stay above the two panel texts: strings at namespace scope are initialised in the order
// of their definition, and both append this one.
const std::string menu_hint = ". Auswahl über die Menüzeile, F1 öffnet sie.";
const std::string all_off =
    "panel Einstellungen: Datum ausgeblendet, Digitalanzeige aus, Uhrticken aus, Stundenschlag aus" + menu_hint;
const std::string date_on =
    "panel Einstellungen: Datum eingeblendet, Digitalanzeige aus, Uhrticken aus, Stundenschlag aus" + menu_hint;
const std::string notice = "notice Die Uhr startet. Programmende durch Drücken einer beliebigen Taste.";

class ShowingTest : public ProgramRunTest {
 protected:
  // 3 January 2027, 10:09:30: the clock started at about 20 s sees 10:10 come.
  ShowingTest() : ProgramRunTest(LocalTime{2027, 1, 3, 10, 9, 30, 0}) { host.keep_told(true); }
  // The record is switched on in the host object, not in the fixture, so each replacement host has
  // to be asked for it again.
  void new_host(const LocalTime& start) {
    ProgramRunTest::new_host(start);
    host.keep_told(true);
  }
  // The straight-to-the-clock test changes these options; with the defaults back, no later test
  // starts with them.
  void TearDown() override { start_options = StartOptions{}; }

  // Each thing told as "scene label | time", the time only where there is one.
  std::vector<std::string> told() const {
    std::vector<std::string> out;
    for (const SimHost::Told& t : host.told()) {
      std::string line = std::string(scene_name(t.showing.scene)) + " " + t.showing.label;
      if (!t.showing.time.empty()) line += " | " + t.showing.time;
      out.push_back(line);
    }
    return out;
  }
  // When the first thing told that begins with the text was told, in seconds; -1 when never.
  double when(const std::string& begins) const {
    for (const SimHost::Told& t : host.told()) {
      const std::string line = std::string(scene_name(t.showing.scene)) + " " + t.showing.label;
      // rfind from position 0 can match only at the start of the line, so this is a prefix test.
      // The time is not part of the line searched.
      if (line.rfind(begins, 0) == 0) return static_cast<double>(t.at) / 1e9;
    }
    return -1;
  }
};

// One run: steps queues the input, until is the second at which the run stops, and want is the
// complete list, so an extra or repeated telling fails too.
struct Walk {
  const char* what;
  std::function<void()> steps;
  double until;
  std::vector<std::string> want;
};

TEST_F(ShowingTest, EachSceneIsToldAsItComes) {
  const std::vector<Walk> walks = {
      {"the title, then the panel with every option off", [this] { key(0.5, 'a', 30); }, 11.5,
       {title, all_off}},
      {"an option chosen in the menu",
       [this] {
         key(0.5, 'a', 30);
         choose(12, 2, 1);
       },
       13,
       {title, all_off, "menu Menü Horavant: Programmstart", "menu Menü Einstellung: Datum einblenden", all_off,
        date_on}},
      {"the entries as the highlight moves, and Esc",
       [this] {
         key(0.5, 'a', 30);
         // F1 opens the first menu at its first entry. Two steps down pass Einst.löschen and reach
         // Programmende; left from this first menu wraps round to the last one, Infos.
         key(12, no_char, scan::f1);
         key(12.1, no_char, scan::down);
         key(12.2, no_char, scan::down);
         key(12.3, no_char, scan::left);
         key(12.4, 27, scan::esc);
       },
       13,
       {title, all_off, "menu Menü Horavant: Programmstart", "menu Menü Horavant: Einst.löschen",
        "menu Menü Horavant: Programmende", "menu Menü Infos: Version", all_off}},
      {"the about box and back",
       [this] {
         key(0.5, 'a', 30);
         choose(12, 4, 1);
         key(13, 13, scan::enter);
       },
       14,
       {title, all_off, "menu Menü Horavant: Programmstart", "menu Menü Einstellung: Datum einblenden",
        "menu Menü Sound: Ticken an", "menu Menü Infos: Version", all_off,
        "dialog Horavant Ein Programm von Marvola Software Copyright (C) 1994 Marvola Software, Version 1,00 für "
        "DOS ab der Version 5.x und 386ger PC. (OK)",
        all_off, all_off}},
      {"the notice, the clock each minute, and a key back to the title",
       [this] {
         key(0.5, 'a', 30);
         choose(12, 2, 1);
         choose(12.5, 1, 1);
         // At 45 s the clock reads 10:10:15. It came up at about 20 s, or 10:09:50, so exactly one
         // change of minute lies between and two clock lines are wanted.
         key(45, 'x', 45);
       },
       46,
       {title, all_off, "menu Menü Horavant: Programmstart", "menu Menü Einstellung: Datum einblenden", all_off,
        date_on, "menu Menü Horavant: Programmstart", date_on, notice,
        "clock Analoguhr mit Datum, 10:09 Uhr, 3. Januar 2027 | 10:09 Uhr, 3. Januar 2027",
        "clock Analoguhr mit Datum, 10:10 Uhr, 3. Januar 2027 | 10:10 Uhr, 3. Januar 2027",
        title}},
  };
  for (const Walk& w : walks) {
    SCOPED_TRACE(w.what);
    new_host(LocalTime{2027, 1, 3, 10, 9, 30, 0});
    // The steps are stored as functions so that they run only now: keys queued before new_host
    // would have gone to the host it replaced.
    w.steps();
    run_until(w.until);
    EXPECT_EQ(told(), w.want);
  }
}

// The moments: the panel once the curtain has closed, the clock with its first
// picture, each minute within the pass that first reads it.
TEST_F(ShowingTest, EachIsToldWhenTheScreenShowsIt) {
  key(0.5, 'a', 30);
  choose(12, 1, 1);
  double panel_drawn = -1;
  for (double t = 0.5; t < 12; t += 0.05) {
    // The check runs later, inside run_until, so t is copied while panel_drawn is shared by
    // reference. Only the first check that finds the text sets it.
    at(t, [&, t] {
      // The screen text is in code page 437, where 84 is ä and 81 is ü. The literal is split after
      // \x81 because the b and e that follow would be read as further hex digits.
      const bool drawn = row_shows(4, 10, "Bitte w\x84hlen Sie \x81" "ber die Men\x81zeile aus...", 7, 8);
      if (panel_drawn < 0 && drawn) panel_drawn = t;
    });
  }
  run_until(60);
  const double panel = when("panel"), clock = when("clock");
  ASSERT_GT(panel_drawn, 0);
  EXPECT_LE(panel, panel_drawn);
  // The checks are 0.05 s apart, so the text may have stood nearly that long before panel_drawn;
  // 0.1 s leaves room for it. A panel never told gives -1 and fails here.
  EXPECT_GT(panel, panel_drawn - 0.1);
  ASSERT_GT(clock, 0);
  // Seven times two pauses of nine ticks after the choice: the clock comes then.
  EXPECT_NEAR(clock, 12.01 + 140 * 0.0549, 0.2);
  std::vector<double> minutes;
  for (const SimHost::Told& t : host.told()) {
    if (t.showing.scene == Scene::clock) minutes.push_back(static_cast<double>(t.at) / 1e9);
  }
  // 10:09:30 + 19.7 s, then 10:10:00 and 10:11:00 come at 30 s and 90 s: by 60 s one.
  ASSERT_EQ(minutes.size(), 2u);
  // minutes[0] is the clock's first picture, minutes[1] the change to 10:10, which is due 30 s
  // after the start at 10:09:30 and may not be told early.
  EXPECT_GE(minutes[1], 30);
  EXPECT_LT(minutes[1], 31.1);
}

struct Straight {
  const char* what;
  bool date, digital;
  LocalTime start;
  std::string want;
};

// Every start time is 10 s into its minute and the run lasts 2 s, so no minute changes and a
// single telling is right. That also shows that no title, panel or notice is told on the way.
TEST_F(ShowingTest, StraightToTheClockTellsTheClockFirstWithItsOptions) {
  const Straight cases[] = {
      {"no options", false, false, {2027, 1, 3, 9, 5, 10, 0}, "clock Analoguhr, 9:05 Uhr | 9:05 Uhr"},
      {"the date", true, false, {2027, 3, 31, 23, 59, 10, 0},
       "clock Analoguhr mit Datum, 23:59 Uhr, 31. März 2027 | 23:59 Uhr, 31. März 2027"},
      {"the digital time", false, true, {2027, 1, 3, 0, 0, 10, 0},
       "clock Analoguhr mit Digitalzeit, 0:00 Uhr | 0:00 Uhr"},
      {"both", true, true, {1999, 12, 1, 12, 30, 10, 0},
       "clock Analoguhr mit Datum und Digitalzeit, 12:30 Uhr, 1. Dezember 1999 | 12:30 Uhr, 1. Dezember 1999"},
  };
  for (const Straight& c : cases) {
    SCOPED_TRACE(c.what);
    new_host(c.start);
    start_options = StartOptions{};
    start_options.straight_to_clock = true;
    start_options.show_date = c.date;
    start_options.show_digital = c.digital;
    run_until(2);
    // Stops the test on an empty list, since front() on an empty vector is undefined.
    ASSERT_FALSE(told().empty());
    EXPECT_EQ(told().front(), c.want);
    EXPECT_EQ(told().size(), 1u);
  }
}

}  // namespace
}  // namespace hv::test
