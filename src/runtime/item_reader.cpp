/*
 * Splits the data text into items, keeping the reading position in the machine so that each read
 * continues where the last one stopped and a restart can rewind it.
 */
#include "runtime/item_reader.hpp"

#include <utility>

#include "machine/machine.hpp"
#include "machine/run_time_error.hpp"
#include "runtime/item_data.hpp"

namespace hv {

namespace {

constexpr int error_out_of_data = 46;
constexpr char line_end = '\n';

bool is_separator(char c) { return c == ',' || c == line_end; }

}  // namespace

void read_item_from(const std::string& text, std::size_t& pos, std::string& item) {
  if (pos >= text.size()) runtime_error(error_out_of_data);
  std::string out;
  const std::size_t n = text.size();
  // A quote directly before a line end opens nothing: it is a plain item made of that one
  // character.
  if (text[pos] == '"' && !(pos + 1 < n && text[pos + 1] == line_end)) {
    ++pos;
    while (pos < n) {
      const char c = text[pos];
      if (c == line_end) {
        ++pos;
        break;
      }
      // A quote closes the item only before a separator, so "a"b", yields a"b. Both the quote and
      // the separator are skipped.
      if (c == '"' && pos + 1 < n && is_separator(text[pos + 1])) {
        pos += 2;
        break;
      }
      out += c;
      ++pos;
    }
  } else {
    while (pos < n && !is_separator(text[pos])) out += text[pos++];
    if (pos < n) ++pos;
  }
  item = std::move(out);
}

void read_item(std::string& item) {
  Machine& m = machine();
  static const std::string no_data;
  read_item_from(m.item_data != nullptr ? *m.item_data : no_data, m.item_position, item);
}

void set_item_data(const std::string& data) {
  Machine& m = machine();
  // Keeps a pointer, not a copy.
  m.item_data = &data;
  m.item_position = 0;
}

void restore_items() { machine().item_position = 0; }

}  // namespace hv
