#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "golden.hpp"
#include "machine/keyboard.hpp"
#include "seam/pc_keys.hpp"
#include "sim_fixture.hpp"
#include "ui/alert.hpp"
#include "ui/alert_layout.hpp"

namespace hv::test {
namespace {

constexpr std::uint8_t left = button_left, right = button_right;

const std::string about_text =
    "Horavant|Ein Programm von Marvola Software|Copyright (C) 1994 Marvola Software, Version 1,00 f\x81r|"
    "DOS ab der Version 5.x und 386ger PC.";

// The about box by hand: the longest line (the copyright) has t = 53, n = 4, one
// button "OK" with b = 2. bw = 32 = bt; tp = 8 * 53 + 40 = 464 > bt, so the inner
// width is 464 and the offset (464 - 32) / 2 + 16 = 232. BW = 480, BH = 8 * 14 = 112,
// x0 = (639 - 480) / 2 = 79, y0 = (349 - 112) / 2 = 118.
constexpr int about_x0 = 79, about_y0 = 118;
// The button: by = 118 + 21 + 4 * 14 = 195, x1 = 79 + 8 + 232 = 319, bw = 32.
constexpr int ok_x = 319, ok_y = 195;

class AlertTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    set_screen_mode(16);
    // A picture with every colour, so that a box must give back each pixel exactly.
    Framebuffer& fb = machine().fb;
    for (int y = 0; y < 350; ++y)
      for (int x = 0; x < 640; ++x) fb.set(x, y, static_cast<std::uint8_t>((x / 3 + y / 2) % 16));
    before = fb.pixels();
    // The program's own colours and text position, which a box must leave alone.
    fore_colour = 4;
    back_colour = 2;
    print_at(3, 5, "");
    text_x = machine().text_x;
    text_y = machine().text_y;
  }

  // Input at increasing virtual instants, 100 ms apart.
  std::int64_t next() { return script_t += SimHost::ns(0.1); }
  void key(std::uint8_t ch, std::uint8_t scan) { host.key_at(next(), ch, scan); }
  void mouse(int x, int y, std::uint8_t buttons) { host.mouse_at(next(), x, y, buttons); }
  // The left button already down before the box is shown.
  void pressed_before(int x, int y) {
    InputEvent press;
    press.kind = EventKind::mouse;
    press.x = x;
    press.y = y;
    press.buttons = left;
    host.push(press);
    give_processor();
  }
  void click(int x, int y, std::uint8_t buttons = left) {
    mouse(x, y, buttons);
    mouse(x, y, 0);
  }
  void at(std::function<void()> look) { host.action_at(next(), std::move(look)); }

  std::int16_t about() { return alert(icon_stop, about_text, 1, "OK"); }

  // The box is gone and the program's state is as it was.
  void expect_left_as_found() {
    EXPECT_EQ(machine().fb.pixels(), before);
    EXPECT_EQ(fore_colour, 4);
    EXPECT_EQ(back_colour, 2);
    EXPECT_EQ(machine().text_x, text_x);
    EXPECT_EQ(machine().text_y, text_y);
  }

  // The text's cells in black on light grey, cells' bottom row at `bottom`.
  static bool shows_text(int x, int bottom, const std::string& text) {
    return text_at(machine().fb, x, bottom - 13, 14, text, 0, 7);
  }

  // 1 when the button's mark is drawn, 0 when its place is plain light grey.
  int marked(const AlertLayout& l, int j) const {
    const int x1 = l.button_x(j) - 2, y1 = l.button_top() - 2;
    const int x2 = l.button_x(j) + l.bw + 1, y2 = l.button_bottom() + 2;
    const int light = count(15, x1, y1, x2 - 1, y1 + 1) + count(15, x1, y1 + 2, x1 + 1, y2 - 2);
    const int dark = count(0, x1 + 1, y2 - 1, x2, y2) + count(0, x2 - 1, y1, x2, y2 - 2);
    // The four strips of the ring, each two pixels wide, the corners counted twice.
    const int grey = count(7, x1, y1, x2, y1 + 1) + count(7, x1, y1, x1 + 1, y2) + count(7, x1, y2 - 1, x2, y2) +
                     count(7, x2 - 1, y1, x2, y2);
    const int ring_light = 2 * (x2 - x1) + 2 * (y2 - y1 - 3), ring_dark = 2 * (x2 - x1) + 2 * (y2 - y1) - 4;
    if (light == ring_light && dark == ring_dark) return 1;
    if (grey == 4 * (x2 - x1 + 1) + 4 * (y2 - y1 + 1)) return 0;
    return -1;
  }

  std::vector<std::uint8_t> before;
  int text_x = 0, text_y = 0;
  std::int64_t script_t = 0;
};

AlertLayout layout_on_screen(int icon, const std::string& text, const std::string& buttons) {
  return alert_layout(icon, text, buttons, 640, 350, 14).value();
}

// The about box over the picture: tests/golden/about_box.png, the box centred at
// (79, 118), 480 x 112, with the stop sign, four lines and the marked OK button.
TEST_F(AlertTest, AboutBoxIsDrawnCentred) {
  at([&] {
    EXPECT_TRUE(machine().pointer_shown);
    EXPECT_TRUE(matches_golden(machine().fb, "about_box"));
  });
  key(13, scan::enter);
  EXPECT_EQ(about(), 1);
  expect_left_as_found();
}

struct AboutAnswer {
  const char* name;
  std::vector<std::array<int, 3>> input;  // keys {ch, scan, -1} or mouse {x, y, buttons}
  std::int16_t answer;
};

TEST_F(AlertTest, AboutBoxAnswers) {
  const std::vector<AboutAnswer> cases = {
      {"enter", {{13, scan::enter, -1}}, 1},
      {"space", {{32, scan::space, -1}}, 1},
      {"esc", {{27, scan::esc, -1}}, 0},
      {"click inside", {{335, 205, left}, {335, 205, 0}}, 1},
      {"click on the inner corner", {{ok_x + 1, ok_y + 1, left}, {ok_x + 1, ok_y + 1, 0}}, 1},
      {"other keys do nothing", {{'a', 30, -1}, {0, scan::f1, -1}, {27, scan::esc, -1}}, 0},
      {"left and right keep the one button", {{0, scan::left, -1}, {0, scan::right, -1}, {13, scan::enter, -1}}, 1},
      {"right button does nothing", {{335, 205, right}, {335, 205, 0}, {27, scan::esc, -1}}, 0},
      {"click outside does nothing", {{300, 205, left}, {300, 205, 0}, {27, scan::esc, -1}}, 0},
  };
  for (const AboutAnswer& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& in : c.input) {
      if (in[2] < 0) {
        key(static_cast<std::uint8_t>(in[0]), static_cast<std::uint8_t>(in[1]));
      } else {
        mouse(in[0], in[1], static_cast<std::uint8_t>(in[2]));
      }
    }
    EXPECT_EQ(about(), c.answer);
    expect_left_as_found();
  }
}

TEST_F(AlertTest, LeftAndRightLeaveTheSingleButtonMarked) {
  std::vector<std::uint8_t> shown;
  at([&] { shown = machine().fb.pixels(); });
  key(0, scan::left);
  at([&] { EXPECT_EQ(machine().fb.pixels(), shown); });
  key(0, scan::right);
  at([&] { EXPECT_EQ(machine().fb.pixels(), shown); });
  key(27, scan::esc);
  EXPECT_EQ(about(), 0);
  expect_left_as_found();
}

TEST_F(AlertTest, AboutBoxCanBeShownAgainAndAgain) {
  std::vector<std::vector<std::uint8_t>> shown(3);
  for (auto& s : shown) {
    at([&s] { s = machine().fb.pixels(); });
    key(13, scan::enter);
  }
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(about(), 1);
    expect_left_as_found();
  }
  EXPECT_NE(shown[0], before);
  EXPECT_EQ(shown[1], shown[0]);
  EXPECT_EQ(shown[2], shown[0]);
}

TEST_F(AlertTest, KeysTypedBeforeTheBoxAreThrownAway) {
  type(13, scan::enter);
  give_processor();  // in the keyboard queue
  ASSERT_EQ(machine().keys.size(), 1U);
  type(32, scan::space);  // arrived, not yet taken
  key(27, scan::esc);
  EXPECT_EQ(about(), 0);
  EXPECT_TRUE(machine().keys.empty());
  expect_left_as_found();
}

TEST_F(AlertTest, ThePressThatOpenedTheBoxDoesNotAnswerIt) {
  pressed_before(335, 205);
  ASSERT_EQ(machine().mouse_buttons, left);
  at([&] { EXPECT_EQ(pixel(about_x0, about_y0), 15); });  // shown, waiting for the release
  mouse(335, 205, 0);
  key(27, scan::esc);
  EXPECT_EQ(about(), 0);
  expect_left_as_found();
}

TEST_F(AlertTest, ReturnsOnlyWhenTheButtonIsReleased) {
  mouse(335, 205, left);
  at([&] { EXPECT_EQ(machine().fb.pixels(), before); });  // already put back
  host.mouse_at(SimHost::ns(5), 335, 205, 0);
  EXPECT_EQ(about(), 1);
  EXPECT_GE(host.now(), SimHost::ns(5));
  expect_left_as_found();
}

TEST_F(AlertTest, WaitingLetsTheHostSleep) {
  pressed_before(10, 10);
  host.mouse_at(SimHost::ns(60), 10, 10, 0);       // the release the box waits for
  host.mouse_at(SimHost::ns(120), 335, 205, left);  // the answer
  host.mouse_at(SimHost::ns(180), 335, 205, 0);     // the release after it
  const std::uint64_t yields = host.yields();
  EXPECT_EQ(about(), 1);
  EXPECT_GE(host.now(), SimHost::ns(180));
  EXPECT_LT(host.yields() - yields, 20U);
  EXPECT_GE(host.blocking_yields(), 3U);
}

TEST_F(AlertTest, BoxesTooLargeAreNotShown) {
  const std::vector<std::pair<const char*, std::string>> texts = {
      {"77 characters, 632 pixels", std::string(77, 'x')},
      {"17 lines", "1|2|3|4|5|6|7|8|9|10|11|12|13|14|15|16|17"},
  };
  type('q', 16);
  give_processor();
  for (const auto& [name, text] : texts) {
    SCOPED_TRACE(name);
    // Nothing scheduled: a box waiting for input would end the run.
    EXPECT_EQ(alert(icon_none, text, 1, "OK"), 0);
    expect_left_as_found();
    EXPECT_EQ(machine().keys.size(), 1U);  // returned at once, the queue untouched
  }
  EXPECT_EQ(alert(icon_none, "OK?", 1, "Ja|" + std::string(75, 'n')), 0);
  expect_left_as_found();
}

TEST_F(AlertTest, TextBeyondSevenHundredFiftyCharactersIsCut) {
  // 16 lines of 46 characters: the 46th of the last line is character 751, and a
  // 17th line follows; both are cut, so the box is shown with 16 lines.
  std::string text;
  for (int i = 0; i < 16; ++i) text += (i ? "|" : "") + std::string(46, 'x');
  text += "|17th";
  // BW = 8 * 46 + 16 = 384, BH = 20 * 14 = 280: x0 = 127, y0 = 34.
  at([&] {
    EXPECT_EQ(pixel(127, 34), 15);
    EXPECT_EQ(pixel(127 + 383, 34 + 279), 0);
    EXPECT_TRUE(shows_text(135, 34 + 21, std::string(46, 'x')));
    EXPECT_TRUE(shows_text(135, 34 + 21 + 15 * 14, std::string(45, 'x')));
    EXPECT_EQ(count(7, 135 + 45 * 8, 34 + 8 + 15 * 14, 135 + 46 * 8 - 1, 34 + 21 + 15 * 14), 8 * 14);
  });
  key(13, scan::enter);
  EXPECT_EQ(alert(icon_none, text, 1, "OK"), 1);
  expect_left_as_found();
}

struct LayoutCase {
  const char* name;
  int icon;
  std::string text, buttons;
  int screen_w;
  int n, t, m, b, bw, inner, offset, width, height, x0, y0;
};

TEST(AlertLayoutTest, Table) {
  const std::vector<LayoutCase> cases = {
      {"about box", 3, about_text, "OK", 640, 4, 53, 1, 2, 32, 464, 232, 480, 112, 79, 118},
      {"one button under a short text", 0, "Frage", "OK", 640, 1, 5, 1, 2, 32, 40, 4, 56, 70, 291, 139},
      {"buttons wider than the text", 0, "Ja?", "Ja|Nein", 640, 1, 3, 2, 4, 48, 104, 0, 120, 70, 259, 139},
      // (320 - 232) / 3 = 29, / 2 = 14: remainders dropped twice.
      {"three buttons", 0, std::string(40, 'x'), "Ja|Nein|Abbruch", 640, 1, 40, 3, 7, 72, 320, 14, 336, 70, 151, 139},
      {"the widest box shown", 0, std::string(76, 'x'), "OK", 640, 1, 76, 1, 2, 32, 608, 288, 624, 70, 7, 139},
      {"the widest box with an icon", 3, std::string(71, 'x'), "OK", 640, 1, 71, 1, 2, 32, 608, 304, 624, 70, 7, 139},
      {"16 lines", 0, "1|2|3|4|5|6|7|8|9|10|11|12|13|14|15|16", "OK", 640, 16, 2, 1, 2, 32, 32, 0, 48, 280, 295, 34},
      {"icon kind 1 keeps the icon's room", 1, "Hinweis", "OK", 640, 1, 7, 1, 2, 32, 96, 48, 112, 70, 263, 139},
      {"icon kind 2 keeps the icon's room", 2, "Hinweis", "OK", 640, 1, 7, 1, 2, 32, 96, 48, 112, 70, 263, 139},
      {"unknown icon kinds get none", 7, "Hinweis", "OK", 640, 1, 7, 1, 2, 32, 56, 12, 72, 70, 283, 139},
      {"no labels make one empty button", 0, "Frage", "", 640, 1, 5, 1, 0, 16, 40, 12, 56, 70, 291, 139},
      {"an empty line counts", 0, "a||bb|", "OK", 640, 4, 2, 1, 2, 32, 32, 0, 48, 112, 295, 118},
      // On a wide screen the cuts can be seen: 750 characters of text, 240 of buttons.
      {"text and buttons cut", 0, std::string(800, 't'), std::string(250, 'b'), 8000, 1, 750, 1, 240, 1936, 6000,
       2032, 6016, 70, 991, 139},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<AlertLayout> l = alert_layout(c.icon, c.text, c.buttons, c.screen_w, 350, 14);
    ASSERT_TRUE(l.has_value());
    EXPECT_EQ(l->n(), c.n);
    EXPECT_EQ(l->t, c.t);
    EXPECT_EQ(l->m(), c.m);
    EXPECT_EQ(l->b, c.b);
    EXPECT_EQ(l->bw, c.bw);
    EXPECT_EQ(l->inner, c.inner);
    EXPECT_EQ(l->offset, c.offset);
    EXPECT_EQ(l->width, c.width);
    EXPECT_EQ(l->height, c.height);
    EXPECT_EQ(l->x0, c.x0);
    EXPECT_EQ(l->y0, c.y0);
  }
}

TEST(AlertLayoutTest, TooWideOrTooManyLines) {
  const std::vector<std::pair<int, std::string>> texts = {
      {0, std::string(77, 'x')}, {3, std::string(72, 'x')}, {0, "1|2|3|4|5|6|7|8|9|10|11|12|13|14|15|16|17"}};
  for (const auto& [icon, text] : texts) {
    EXPECT_FALSE(alert_layout(icon, text, "OK", 640, 350, 14).has_value()) << text;
  }
  // Three buttons of 24 characters: 3 * 208 + 16 = 640 pixels.
  const std::string wide(24, 'w');
  EXPECT_FALSE(alert_layout(0, "?", wide + "|" + wide + "|" + wide, 640, 350, 14).has_value());
}

struct SelectionCase {
  const char* buttons;
  std::int16_t default_button;
  std::vector<std::uint8_t> scans;  // Left or Right
  int marked;                       // the button marked after them
  std::uint8_t last;                // the character that answers
  std::int16_t answer;
};

TEST_F(AlertTest, SeveralButtons) {
  const std::vector<SelectionCase> cases = {
      {"Ja|Nein", 1, {}, 1, 13, 1},
      {"Ja|Nein", 2, {}, 2, 13, 2},
      {"Ja|Nein", 1, {scan::right}, 2, 13, 2},
      {"Ja|Nein", 2, {scan::right}, 1, 13, 1},
      {"Ja|Nein", 1, {scan::left}, 2, 13, 2},
      {"Ja|Nein", 2, {}, 2, 32, 1},
      {"Ja|Nein", 2, {}, 2, 27, 0},
      {"Ja|Nein|Abbruch", 1, {scan::left}, 3, 13, 3},
      {"Ja|Nein|Abbruch", 3, {scan::right}, 1, 13, 1},
      {"Ja|Nein|Abbruch", 1, {scan::right, scan::right}, 3, 13, 3},
      {"Ja|Nein|Abbruch", 1, {scan::left, scan::left, scan::left}, 1, 13, 1},
      {"Ja|Nein|Abbruch", 2, {scan::left, scan::right, scan::right}, 3, 13, 3},
      {"Ja|Nein|Abbruch", 0, {}, 1, 13, 1},
      {"Ja|Nein|Abbruch", 4, {}, 1, 13, 1},
      {"Ja|Nein|Abbruch", -3, {scan::left}, 3, 13, 3},
  };
  for (const SelectionCase& c : cases) {
    SCOPED_TRACE(std::string(c.buttons) + " from " + std::to_string(c.default_button));
    const AlertLayout l = layout_on_screen(icon_none, "Frage", c.buttons);
    for (const std::uint8_t s : c.scans) key(0, s);
    at([&] {
      for (int j = 1; j <= l.m(); ++j) EXPECT_EQ(marked(l, j), j == c.marked ? 1 : 0) << "button " << j;
    });
    key(c.last, c.last == 13 ? scan::enter : c.last == 32 ? scan::space : scan::esc);
    EXPECT_EQ(alert(icon_none, "Frage", c.default_button, c.buttons), c.answer);
    expect_left_as_found();
  }
}

// Three buttons under two lines, the second button marked:
// tests/golden/alert_three_buttons.png.
TEST_F(AlertTest, ThreeButtonsAsShown) {
  const std::string text = "Die Einstellungen wurden ge\x84ndert.|Sollen sie gesichert werden?";
  at([&] { EXPECT_TRUE(matches_golden(machine().fb, "alert_three_buttons")); });
  key(27, scan::esc);
  EXPECT_EQ(alert(icon_none, text, 2, "Ja|Nein|Abbruch"), 0);
  expect_left_as_found();
}

TEST_F(AlertTest, MovingTheMarkLeavesNoTrace) {
  std::vector<std::uint8_t> first, again;
  at([&] { first = machine().fb.pixels(); });
  for (int i = 0; i < 3; ++i) key(0, scan::right);
  at([&] { again = machine().fb.pixels(); });
  key(27, scan::esc);
  EXPECT_EQ(alert(icon_none, "Frage", 1, "Ja|Nein|Abbruch"), 0);
  EXPECT_EQ(again, first);
}

struct ClickCase {
  const char* name;
  int x, y;
  std::uint8_t buttons;
  std::int16_t answer;
};

TEST_F(AlertTest, ClicksCountOnlyStrictlyInsideAButton) {
  // "Frage" with "Ja|Nein": x0 = 259, y0 = 139; by = 174, frames y 174 to 195,
  // button 1 x 267 to 314, button 2 x 323 to 370.
  const AlertLayout l = layout_on_screen(icon_none, "Frage", "Ja|Nein");
  ASSERT_EQ(l.button_x(1), 267);
  ASSERT_EQ(l.button_x(2), 323);
  ASSERT_EQ(l.button_top(), 174);
  const std::vector<ClickCase> cases = {
      {"inside button 1", 290, 185, left, 1},
      {"top left just inside", 268, 175, left, 1},
      {"bottom row just inside", 290, 194, left, 1},
      {"last column of the frame", 314, 185, left, 1},
      {"inside button 2", 324, 175, left, 2},
      {"left edge", 267, 185, left, 0},
      {"top edge", 290, 174, left, 0},
      {"bottom edge", 290, 195, left, 0},
      {"just right of the frame", 315, 185, left, 0},
      {"between the buttons", 318, 185, left, 0},
      {"below the buttons", 290, 200, left, 0},
      {"right button", 290, 185, right, 0},
      {"both buttons", 290, 185, left | right, 0},
  };
  for (const ClickCase& c : cases) {
    SCOPED_TRACE(c.name);
    click(c.x, c.y, c.buttons);
    if (c.answer == 0) key(27, scan::esc);
    EXPECT_EQ(alert(icon_none, "Frage", 1, "Ja|Nein"), c.answer);
    expect_left_as_found();
  }
}

TEST_F(AlertTest, ButtonsReachingPastTheBoxArePutBackToo) {
  // With an icon, text of 96 pixels and a button as wide: offset 16, so the button
  // (x 287 to 382) and its mark (to 384) reach past the box's right edge (374).
  const AlertLayout l = layout_on_screen(icon_stop, "1234567", "ABCDEFGHIJ");
  ASSERT_EQ(l.x0 + l.width - 1, 374);
  ASSERT_EQ(l.button_x(1), 287);
  at([&] {
    EXPECT_EQ(marked(l, 1), 1);
    EXPECT_EQ(pixel(384, l.button_top()), 0);
  });
  key(13, scan::enter);
  EXPECT_EQ(alert(icon_stop, "1234567", 1, "ABCDEFGHIJ"), 1);
  expect_left_as_found();
}

TEST_F(AlertTest, IconKindsWithoutAPictureKeepTheirRoom) {
  // "Hinweis" with icon kind 1: BW = 112, x0 = 263, y0 = 139.
  at([&] {
    EXPECT_EQ(count(7, 263 + 4, 139 + 3, 263 + 35, 139 + 30), 32 * 28);
    EXPECT_TRUE(shows_text(263 + 48, 139 + 21, "Hinweis"));
  });
  key(13, scan::enter);
  EXPECT_EQ(alert(1, "Hinweis", 1, "OK"), 1);
  expect_left_as_found();
}

}  // namespace
}  // namespace hv::test
