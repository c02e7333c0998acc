// A fresh machine on a simulated host for each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "host/sim/sim_host.hpp"
#include "machine/machine.hpp"
#include "machine/tick_clock.hpp"
#include "text_cells.hpp"
#include "ui/ui.hpp"

namespace hv::test {

class SimTest : public ::testing::Test {
 protected:
  explicit SimTest(const LocalTime& start = LocalTime{}) : host_storage(std::in_place, start) {}
  void SetUp() override {
    attach_host(host);
    fore_colour = 15;
    back_colour = 0;
  }
  std::int64_t ticks_now() const { return tick_index(host.now()); }
  std::uint8_t pixel(int x, int y) const { return machine().fb.at(x, y); }
  // Counts the pixels of the colour inside the rectangle (inclusive corners).
  int count(std::uint8_t colour, int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) n += pixel(x, y) == colour ? 1 : 0;
    return n;
  }
  // Looks at a copy of the screen from earlier in a run.
  void look_at(const Framebuffer& fb) {
    machine().fb = fb;
    machine().char_height = fb.height() == 480 ? 16 : 14;
  }
  // Whether the cell (column and row from 1) shows the glyph in the given colours.
  bool cell_shows(int column, int row, std::uint8_t ch, std::uint8_t fg, std::uint8_t bg) const {
    return row_shows(column, row, std::string(1, static_cast<char>(ch)), fg, bg);
  }
  bool row_shows(int column, int row, const std::string& text, std::uint8_t fg, std::uint8_t bg) const {
    return text_in_cells(machine().fb, column, row, char_height(), text, fg, bg);
  }
  void type(std::uint8_t ch, std::uint8_t scan) {
    InputEvent e;
    e.kind = EventKind::key;
    e.ch = ch;
    e.scan = scan;
    host.push(e);
  }

  // A new host in place of the old one, starting at the local time.
  void new_host(const LocalTime& start = LocalTime{}) { host_storage.emplace(start); }

  std::optional<SimHost> host_storage;
  SimHost& host = *host_storage;
};

}  // namespace hv::test
