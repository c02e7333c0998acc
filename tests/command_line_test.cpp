// The command line: what each argument asks for, and how the program's starts and
// restarts follow it on the simulated host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "clock/settings.hpp"
#include "frame/command_line.hpp"
#include "frame/menu_table.hpp"
#include "frame/program.hpp"
#include "program_fixture.hpp"
#include "sim_fixture.hpp"

namespace hv::test {
namespace {

using Action = CommandLine::Action;

// The flag comes in as a pointer to member, so a table row can name the one option it expects. The
// rest keep their defaults, and so a row also fails when an argument switches on something besides
// its own flag.
StartOptions with(bool StartOptions::*flag) {
  StartOptions o;
  o.*flag = true;
  return o;
}

// One command line and what parsing it must give. The error is empty where the arguments are
// accepted; where the action is error, the options are not compared and a row leaves them at {}.
struct ParseCase {
  std::vector<std::string> args;
  Action action;
  StartOptions options;
  std::string error;
};

// Compared field by field, so a field added to StartOptions has to be added here too. Until then,
// two sets of options that differ only in that field count as the same, and the tables below
// cannot notice it.
bool same(const StartOptions& a, const StartOptions& b) {
  return a.straight_to_clock == b.straight_to_clock && a.show_date == b.show_date &&
         a.show_digital == b.show_digital && a.tick_on == b.tick_on && a.chime_on == b.chime_on &&
         a.full_screen == b.full_screen && a.time_zone == b.time_zone && a.geometry.sized == b.geometry.sized &&
         a.geometry.placed == b.geometry.placed && a.geometry.w == b.geometry.w && a.geometry.h == b.geometry.h &&
         a.geometry.x == b.geometry.x && a.geometry.y == b.geometry.y &&
         a.geometry.from_right == b.geometry.from_right && a.geometry.from_bottom == b.geometry.from_bottom &&
         a.on_top == b.on_top && a.frameless == b.frameless && a.monitor == b.monitor &&
         a.window_id == b.window_id && a.saver_window == b.saver_window;
}

// A width of 0 stands for no size and a negative x for no place, and the numbers left out become
// 0. So placed(320, 240, -1, 0) is sized but not placed, while placed(0, 0, 0, 0) is placed but
// not sized. The offsets themselves are not negative: "-10+5" is x 10 and y 5 with right set.
StartOptions placed(int w, int h, int x, int y, bool right = false, bool bottom = false) {
  StartOptions o;
  o.geometry = {w > 0, x >= 0, w > 0 ? w : 0, w > 0 ? h : 0, x >= 0 ? x : 0, x >= 0 ? y : 0, right, bottom};
  return o;
}

StartOptions with_value(std::string StartOptions::*field, const char* value) {
  StartOptions o;
  o.*field = value;
  return o;
}

// A zone check as a host's, which knows two zones.
std::string two_zones(const std::string& zone) {
  // An empty answer accepts the zone. Any other text is the reason, which the error line carries
  // in brackets after the refused name.
  return zone == "Asia/Tokyo" || zone == "UTC" ? "" : "no such zone here";
}

// The options with a value, each way of giving it, and each bad value's line.
TEST(CommandLineTest, OptionsWithAValue) {
  // Both window numbers are the same, since 0x2a00007 is 44040192 + 7 = 44040199. One row reaches
  // it in decimal and the other in hexadecimal, there with a capital A.
  StartOptions monitor2, window, window_hex, root;
  monitor2.monitor = 2;
  window.window_id = 44040199;
  window_hex.window_id = 0x2a00007;
  root.saver_window = true;
  const std::string see = "; see 'horavant --help'";
  // Text that does not have the form of a geometry gets this hint, while a well-formed one with a
  // number out of range names the limit it broke. 99999999999x480 gets the hint and not the limit
  // of 16384.
  const std::string geometry_form = " (WxH+X+Y, WxH or +X+Y, such as 640x480+20+20)" + see;
  // The size limits are tried one step beyond: 319 against the least width of 320, and 16385
  // against the greatest of 16384. Error lines are compared whole, so rewording a message means
  // changing its rows here.
  const ParseCase cases[] = {
      {{"--tz", "Asia/Tokyo"}, Action::run, with_value(&StartOptions::time_zone, "Asia/Tokyo"), ""},
      {{"--tz=UTC"}, Action::run, with_value(&StartOptions::time_zone, "UTC"), ""},
      {{"--tz", "Mars/Olympus"}, Action::error, {}, "horavant: unknown time zone 'Mars/Olympus' (no such zone here)" + see},
      {{"--tz="}, Action::error, {}, "horavant: unknown time zone '' (no such zone here)" + see},
      {{"--tz"}, Action::error, {}, "horavant: --tz needs a value" + see},
      {{"--geometry", "640x480+20+30"}, Action::run, placed(640, 480, 20, 30), ""},
      {{"--geometry=320x240"}, Action::run, placed(320, 240, -1, 0), ""},
      {{"--geometry", "+0+0"}, Action::run, placed(0, 0, 0, 0), ""},
      {{"--geometry", "-0-0"}, Action::run, placed(0, 0, 0, 0, true, true), ""},
      {{"--geometry", "800X600-10+5"}, Action::run, placed(800, 600, 10, 5, true, false), ""},
      {{"--geometry", "319x240"}, Action::error, {}, "horavant: bad geometry '319x240' (the window is at least 320x240)" + see},
      {{"--geometry", "16385x300"}, Action::error, {},
       "horavant: bad geometry '16385x300' (the window is at most 16384x16384)" + see},
      {{"--geometry", "+40000+0"}, Action::error, {},
       "horavant: bad geometry '+40000+0' (a place is at most 32767 pixels from the edge)" + see},
      {{"--geometry", "640x480+20"}, Action::error, {}, "horavant: bad geometry '640x480+20'" + geometry_form},
      {{"--geometry", "640x"}, Action::error, {}, "horavant: bad geometry '640x'" + geometry_form},
      {{"--geometry", "x480"}, Action::error, {}, "horavant: bad geometry 'x480'" + geometry_form},
      {{"--geometry", "640x480+1+2+3"}, Action::error, {}, "horavant: bad geometry '640x480+1+2+3'" + geometry_form},
      {{"--geometry", ""}, Action::error, {}, "horavant: bad geometry ''" + geometry_form},
      {{"--geometry", "99999999999x480"}, Action::error, {}, "horavant: bad geometry '99999999999x480'" + geometry_form},
      {{"--monitor", "2"}, Action::run, monitor2, ""},
      {{"--monitor", "0"}, Action::error, {}, "horavant: bad monitor '0' (1 is the first)" + see},
      {{"--monitor", "-1"}, Action::error, {}, "horavant: bad monitor '-1' (1 is the first)" + see},
      {{"--monitor", "two"}, Action::error, {}, "horavant: bad monitor 'two' (1 is the first)" + see},
      {{"--window-id", "44040199"}, Action::run, window, ""},
      {{"--window-id=0x2A00007"}, Action::run, window_hex, ""},
      {{"--root"}, Action::run, root, ""},
      {{"--window-id", "0"}, Action::error, {},
       "horavant: bad window id '0' (a window's number, such as 0x2a00007 or 44040199)" + see},
      {{"--window-id", "0x"}, Action::error, {},
       "horavant: bad window id '0x' (a window's number, such as 0x2a00007 or 44040199)" + see},
      {{"--window-id", "0x20000000"}, Action::error, {},
       "horavant: bad window id '0x20000000' (a window's number, such as 0x2a00007 or 44040199)" + see},
      {{"--window-id", "12a"}, Action::error, {},
       "horavant: bad window id '12a' (a window's number, such as 0x2a00007 or 44040199)" + see},
      // Another program's window has its own place, size and frame.
      {{"--window-id", "5", "--geometry", "640x480"}, Action::error, {},
       "horavant: --window-id draws into another program's window: no --fullscreen, --geometry, --on-top, "
       "--frameless or --monitor with it" + see},
      {{"--root", "--fullscreen"}, Action::error, {},
       "horavant: --root draws into another program's window: no --fullscreen, --geometry, --on-top, "
       "--frameless or --monitor with it" + see},
      {{"--root", "--window-id", "5"}, Action::error, {}, "horavant: --window-id and --root name two windows" + see},
      // A value is taken as it is, though it begins with "-"; after "--" nothing is an option.
      {{"--", "--tz", "UTC"}, Action::error, {}, "horavant: unexpected argument '--tz'" + see},
      {{"--tzx=UTC"}, Action::error, {}, "horavant: unknown option '--tzx=UTC'" + see},
  };
  for (const ParseCase& c : cases) {
    std::string shown;
    // Each argument stands in its own brackets, so that an empty one, [], can be told from none at
    // all, and a blank inside an argument from the gap between two.
    for (const std::string& a : c.args) shown += "[" + a + "]";
    SCOPED_TRACE(shown);
    // With two_zones as the check, the result does not depend on the zones installed on the
    // machine that runs the tests.
    const CommandLine line = parse_command_line(c.args, two_zones);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.error, c.error);
    // After an error the options are not looked at, so these tests do not fix how much of the line
    // has been taken in by the time it is refused.
    if (c.action != Action::error) {
      EXPECT_TRUE(same(line.options, c.options));
    }
  }
  // These two flags stand in neither table, so they are tried here, both at once.
  StartOptions flags;
  flags.on_top = flags.frameless = true;
  EXPECT_TRUE(same(parse_command_line({"--on-top", "--frameless"}).options, flags));
}

TEST(CommandLineTest, EachArgumentAsksForItsOwnThing) {
  StartOptions all;
  all.straight_to_clock = all.show_date = all.show_digital = all.tick_on = all.chime_on = all.full_screen = true;
  // Options are compared for help too: a --clock before --help stays set. In the row with control
  // characters, 0x1b and 0x07 must come out as visible text, four characters each, while the [2J
  // between them stays as it is. Of the 100000 letters, 60 are left in the message.
  const ParseCase cases[] = {
      {{}, Action::run, {}, ""},
      {{"--clock"}, Action::run, with(&StartOptions::straight_to_clock), ""},
      {{"--date"}, Action::run, with(&StartOptions::show_date), ""},
      {{"--digital"}, Action::run, with(&StartOptions::show_digital), ""},
      {{"--tick"}, Action::run, with(&StartOptions::tick_on), ""},
      {{"--chime"}, Action::run, with(&StartOptions::chime_on), ""},
      {{"--fullscreen"}, Action::run, with(&StartOptions::full_screen), ""},
      {{"--fullscreen", "--chime", "--tick", "--digital", "--date", "--clock"}, Action::run, all, ""},
      {{"--date", "--date"}, Action::run, with(&StartOptions::show_date), ""},
      {{"--help"}, Action::help, {}, ""},
      {{"-h"}, Action::help, {}, ""},
      {{"--version"}, Action::version, {}, ""},
      // Help wins, wherever it stands.
      {{"--version", "--help"}, Action::help, {}, ""},
      {{"--clock", "--help"}, Action::help, with(&StartOptions::straight_to_clock), ""},
      // Anything else is refused, also beside --help, and named.
      {{"--bogus"}, Action::error, {}, "horavant: unknown option '--bogus'; see 'horavant --help'"},
      {{"--Date"}, Action::error, {}, "horavant: unknown option '--Date'; see 'horavant --help'"},
      {{"--date=1"}, Action::error, {}, "horavant: unknown option '--date=1'; see 'horavant --help'"},
      {{"-c"}, Action::error, {}, "horavant: unknown option '-c'; see 'horavant --help'"},
      {{"--help", "-x"}, Action::error, {}, "horavant: unknown option '-x'; see 'horavant --help'"},
      {{"--date", "clock"}, Action::error, {}, "horavant: unexpected argument 'clock'; see 'horavant --help'"},
      {{"-"}, Action::error, {}, "horavant: unexpected argument '-'; see 'horavant --help'"},
      {{""}, Action::error, {}, "horavant: unexpected argument ''; see 'horavant --help'"},
      // "--" ends the options; the program takes no other arguments.
      {{"--date", "--"}, Action::run, with(&StartOptions::show_date), ""},
      {{"--", "--clock"}, Action::error, {}, "horavant: unexpected argument '--clock'; see 'horavant --help'"},
      {{"--", "--"}, Action::error, {}, "horavant: unexpected argument '--'; see 'horavant --help'"},
      // What the terminal would obey is escaped, and a long argument is cut.
      {{"--\x1b[2J\a"}, Action::error, {}, "horavant: unknown option '--\\x1b[2J\\x07'; see 'horavant --help'"},
      {{std::string(100000, 'x')}, Action::error, {},
       "horavant: unexpected argument '" + std::string(60, 'x') + "'...; see 'horavant --help'"},
  };
  for (const ParseCase& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += "[" + a + "]";
    SCOPED_TRACE(shown);
    // No zone check is passed, as no row of this table names a zone.
    const CommandLine line = parse_command_line(c.args);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.error, c.error);
    if (c.action != Action::error) {
      EXPECT_TRUE(same(line.options, c.options));
    }
  }
}

TEST(CommandLineTest, HelpNamesEveryOptionInLinesOfATerminal) {
  const std::string help = usage_text();
  for (const char* name : {"--clock", "--date", "--digital", "--tick", "--chime", "--fullscreen", "--on-top",
                           "--frameless", "--root", "--tz", "--geometry", "--monitor", "--window-id", "--help",
                           "--version"}) {
    // The blanks on both sides make the name stand as a word of its own, so a longer option that
    // begins with the same letters does not count as a mention.
    EXPECT_NE(help.find(std::string(" ") + name + " "), std::string::npos) << name;
  }
  // The zone without --tz, in the last lines.
  EXPECT_NE(help.find("\n  TZ ", help.size() - 400), std::string::npos);
  // The keys, the way out, the four menus and where to read more.
  for (const char* word : {"F1", "Left", "Up", "Enter", "Esc", "F11", "Alt+Enter", "Ctrl+Q", "any key", "Horavant",
                           "Programmstart", "Programmende", "Einstellung", "Datum einblenden", "Digitalzeit aktiv",
                           "Sound", "Ticken an", "Stundenschlag an", "Infos", "Version", "man horavant", " -- "}) {
    EXPECT_NE(help.find(word), std::string::npos) << word;
  }
  EXPECT_EQ(help.find("full-screen"), std::string::npos);
  std::istringstream lines(help);
  // size() counts bytes, so in UTF-8 a letter outside ASCII would use up more than one of the 79.
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
  EXPECT_EQ(help.back(), '\n');
  // rfind with position 0 can match only at the very start, so this asks whether the text begins
  // with the name.
  EXPECT_EQ(version_text().rfind("Horavant ", 0), 0u);
  EXPECT_EQ(version_text().back(), '\n');
}

// The tick is 420 Hz, as near as the PC timer's divisor gets.
bool is_tick(const ToneRecord& t) { return std::abs(t.hz - 420) < 1; }

// The whole program started as a command line asks.
class StartOptionsTest : public ProgramRunTest {
 protected:
  // The simulated time starts at 10:20:00 on 1 June 2024 unless a fixture gives another. The date
  // and time expected on the screen follow from it, and so do the moments at which ticks fall.
  explicit StartOptionsTest(const LocalTime& start = LocalTime{2024, 6, 1, 10, 20, 0, 0}) : ProgramRunTest(start) {}
  // start_options outlives a single test, so it goes back to its defaults here. Otherwise the next
  // test would start the program with the options of the one before.
  void TearDown() override { start_options = StartOptions{}; }

  // The screen modes seen every 50 ms from `from` to `to`.
  std::vector<int>& modes_between(double from, double to) {
    // Callers keep the reference while later calls add more logs. A deque leaves its elements in
    // place when it grows at the end; a vector would move them, and the scheduled writes would go
    // to memory already given up.
    mode_logs_.emplace_back();
    std::vector<int>* log = &mode_logs_.back();
    // This only schedules the samples: the log stays empty until run_until has passed their times,
    // so it is read after that call. Adding 0.05 is not exact, so a sample right at `to` may drop
    // out by rounding.
    for (double t = from; t <= to; t += 0.05) at(t, [log] { log->push_back(machine().mode); });
    return *log;
  }
  // An empty log counts as a failure, so a run that ends before its first sample cannot pass for
  // having shown nothing wrong.
  static bool only(const std::vector<int>& modes, int mode) {
    return !modes.empty() && std::all_of(modes.begin(), modes.end(), [mode](int m) { return m == mode; });
  }

  std::deque<std::vector<int>> mode_logs_;
};

TEST_F(StartOptionsTest, ClockGoesStraightToTheClockAndComesBackThereAfterAKey) {
  start_options.straight_to_clock = true;
  start_options.show_date = true;
  start_options.show_digital = true;
  const std::vector<int>& first = modes_between(0.05, 4.5);
  const Framebuffer& clock = shot_at(2.5);
  key(5, 'x', 45);  // a restart
  // Sampling begins at the moment of the key, so a title screen that came up during the restart
  // for longer than the 50 ms between samples would be caught.
  const std::vector<int>& again = modes_between(5, 9);
  Settings after{};
  std::vector<std::string> table;
  // Copied while the program runs, three seconds after the key, so the checks below see the state
  // of the restarted clock and not what the end of the run leaves behind.
  at(8, [&] {
    after = settings;
    table = menu_table.items;
  });
  const Framebuffer& clock_again = shot_at(8.5);
  // -1 says that the program was still running at that time. One that has ended gives its exit
  // code, as the 0 after Esc in the next test.
  EXPECT_EQ(run_until(9), -1);

  // Never the title screen: the 640 x 480 clock from the first moment on.
  EXPECT_TRUE(only(first, 18));
  EXPECT_TRUE(only(again, 18));
  for (const Framebuffer* s : {&clock, &clock_again}) {
    // From here pixel and row_shows read this shot and no longer the live screen.
    look_at(*s);
    EXPECT_EQ(pixel(300, 60), 7);  // the 12 o'clock stroke
    EXPECT_TRUE(row_shows(34, 20, "01.06.2024", 8, 0));
    EXPECT_TRUE(row_shows(33, 21, "Horavant 1,O", 8, 0));
    // The last digit is left off because the shots fall on different seconds. At 2.5 and 8.5 s
    // after 10:20:00 both still lie within the first ten.
    EXPECT_TRUE(row_shows(35, 22, "10:20:0", 8, 0));
  }
  EXPECT_EQ(after.show_date, 1);
  EXPECT_EQ(after.show_digital, 1);
  EXPECT_EQ(after.tick_on + after.chime_on, 0);
  EXPECT_EQ(table.size(), 21u);
  EXPECT_EQ(table[1], " Programmstart ");
}

// With --clock a restart brings back only the same clock, so Esc ends the program
// there, as Programmende would; in a clock reached from the menu it restarts.
TEST_F(StartOptionsTest, EscEndsAClockStartedStraightAndNothingElseDoes) {
  start_options.straight_to_clock = true;
  key(3, 0, scan::del);   // a key without a character restarts
  key(5, 'q', 16);        // and so does q
  key(7, 27, scan::esc);  // Esc ends
  // The samples stop at 6.9, just before Esc at 7: both restarts must stay in mode 18, but the way
  // out is not held to it.
  const std::vector<int>& modes = modes_between(0.05, 6.9);
  EXPECT_EQ(run_until(20), 0);
  EXPECT_TRUE(only(modes, 18));
  // now() counts nanoseconds. With 1.2 s allowed to either side, the end cannot be earlier than
  // 5.8, so neither the key at 3 nor the one at 5 ended the run.
  EXPECT_NEAR(static_cast<double>(host.now()) / 1e9, 7, 1.2);
}

TEST_F(StartOptionsTest, EscInAClockFromTheMenuRestarts) {
  key(0.5, 'a', 30);
  choose(12, 1, 1);  // Programmstart
  key(30, 27, scan::esc);
  const std::vector<int>& after = modes_between(32, 33);
  EXPECT_EQ(run_until(33), -1);
  EXPECT_TRUE(only(after, 16)) << "not back at the title screen";
}

class StartOptionsBeforeTheHour : public StartOptionsTest {
 protected:
  StartOptionsBeforeTheHour() : StartOptionsTest(LocalTime{2024, 6, 1, 10, 59, 50, 0}) {}
};

TEST_F(StartOptionsBeforeTheHour, TickAndChimeSoundFromTheStart) {
  start_options.straight_to_clock = true;
  start_options.tick_on = true;
  start_options.chime_on = true;
  // Twenty seconds from 10:59:50 reach 11:00:10. Second 59 falls 9 s into the run, while the next
  // tick, at second 14, would come after 24 s and so is not counted.
  EXPECT_EQ(run_until(20), -1);
  int ticks = 0, chime = 0;
  // The conditional picks one of the two counters and ++ raises that one, so a tone that is not
  // near 420 Hz counts towards the chime.
  for (const ToneRecord& t : host.tones()) (is_tick(t) ? ticks : chime)++;
  EXPECT_EQ(ticks, 1);   // at 10:59:59
  EXPECT_EQ(chime, 34);  // when 11:00 begins
}

TEST_F(StartOptionsTest, OptionsWithoutClockShowInTheSettingsPanelAndSurviveARestart) {
  start_options.show_date = true;
  start_options.tick_on = true;
  // Taken before the key at 0.5, which leaves the title screen.
  const Framebuffer& title = shot_at(0.4);
  key(0.5, 'a', 30);
  const Framebuffer& panel = shot_at(11.5);
  Settings chosen{};
  at(11.5, [&] { chosen = settings; });
  choose(12, 1, 1);  // Programmstart
  // The choice at 12 and this key leave the clock some 28 s, enough to pass seconds at which it
  // ticks.
  key(40, 'x', 45);  // back from the clock
  key(42, 'a', 30);
  const Framebuffer& panel_again = shot_at(53.5);
  EXPECT_EQ(run_until(54), -1);

  look_at(title);
  // The literal is split because a hex escape takes in every hex digit that follows: "\x81cken"
  // would be read as \x81c, too large for a char. The t after \x84 further down is no hex digit,
  // so that literal can stay whole.
  EXPECT_TRUE(row_shows(27, 18, "Start? bel.Taste dr\x81" "cken", 7, 8));
  EXPECT_EQ(pixel(245, 185), 4);
  EXPECT_EQ(chosen.show_date, 1);
  EXPECT_EQ(chosen.tick_on, 1);
  EXPECT_EQ(chosen.show_digital + chosen.chime_on, 0);
  // The second panel is reached after a restart out of the clock, so the same four lines in both
  // show that the options still hold there.
  for (const Framebuffer* s : {&panel, &panel_again}) {
    look_at(*s);
    EXPECT_TRUE(row_shows(4, 12, "* Uhrzeit mit eingeblendetem Datum   ", 4, 8));
    EXPECT_TRUE(row_shows(4, 14, "- Zus\x84tzliche Digitalanzeige aus.", 4, 8));
    EXPECT_TRUE(row_shows(4, 16, "* Uhrticken (15 Sek.) ist aktiviert   ", 4, 8));
    EXPECT_TRUE(row_shows(4, 18, "- Stundenschlag ist abgeschaltet.                         ", 4, 8));
  }
  // The clock between them ticked (seconds 14 and 29 at least).
  EXPECT_GE(std::count_if(host.tones().begin(), host.tones().end(), is_tick), 1);
}

}  // namespace
}  // namespace hv::test
