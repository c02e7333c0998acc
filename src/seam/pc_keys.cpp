/*
 * Finds keys by linear search in constant tables, by name, by keypad character or by typed
 * character. Where nothing matches, the two PcKey lookups return nullopt and the keypad lookup
 * returns 0. A returned PcKey holds a view of a string literal as its name, so it stays valid for
 * the whole run.
 */
#include "seam/pc_keys.hpp"

#include <algorithm>
#include <array>

namespace hv {

namespace {

constexpr std::array<PcKey, 30> named = {{
    {"F1", 0, 59},        {"F2", 0, 60},     {"F3", 0, 61},   {"F4", 0, 62},    {"F5", 0, 63},
    {"F6", 0, 64},        {"F7", 0, 65},     {"F8", 0, 66},   {"F9", 0, 67},    {"F10", 0, 68},
    {"F11", 0, 87},       {"F12", 0, 88},    {"Enter", 13, 28}, {"Esc", 27, 1}, {"Space", 32, 57},
    {"Tab", 9, 15},       {"Backspace", 8, 14}, {"Del", 0, 83}, {"Ins", 0, 82}, {"Home", 0, 71},
    {"End", 0, 79},       {"PgUp", 0, 73},   {"PgDn", 0, 81}, {"Up", 0, 72},    {"Down", 0, 80},
    {"Left", 0, 75},      {"Right", 0, 77},  {"ae", 132, 40}, {"oe", 148, 39},  {"ue", 129, 26},
}};

}  // namespace

std::span<const PcKey> named_pc_keys() { return named; }

std::optional<PcKey> pc_key_named(std::string_view name) {
  const auto keys = named_pc_keys();
  const auto it = std::find_if(keys.begin(), keys.end(), [name](const PcKey& k) { return k.name == name; });
  if (it == keys.end()) return std::nullopt;
  return *it;
}

std::uint8_t keypad_scan(char c) {
  static constexpr std::string_view keys = "0123456789./*-+";
  static constexpr std::uint8_t scans[] = {82, 79, 80, 81, 75, 76, 77, 71, 72, 73, 83, 53, 55, 74, 78};
  const std::size_t i = keys.find(c);
  // Equal positions in the two lists belong together: '7' is at index 7 and gives 71, the code
  // that Home has in the table above.
  return c != 0 && i != std::string_view::npos ? scans[i] : 0;
}

std::optional<PcKey> pc_key_typing(char c) {
  // Each string runs along one row of keys whose scan codes are consecutive, so the code is the
  // row's first plus the position: 's' is at 1 in the third row, giving 30 + 1 = 31, and 'S' gives
  // the same. A character moved in one list must move in its shifted partner too.
  static constexpr std::string_view rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
  static constexpr std::string_view shifted[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~", "|ZXCVBNM<>?"};
  static constexpr std::uint8_t first_scan[] = {2, 16, 30, 43};
  if (c == ' ') return PcKey{" ", 32, 57};
  for (int r = 0; r < 4; ++r) {
    for (const std::string_view set : {rows[r], shifted[r]}) {
      const std::size_t i = set.find(c);
      if (i != std::string_view::npos) {
        return PcKey{set.substr(i, 1), static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(first_scan[r] + i)};
      }
    }
  }
  return std::nullopt;
}

}  // namespace hv
