/*
 * Items, quoted or bare, are taken from a text one per call, and the position passed by reference
 * carries the reading from one call to the next. The built-in text has a position of its own,
 * which lasts until it is reset.
 */
#include "platform/menu_text.hpp"

#include <utility>

#include "platform/program_frame.hpp"

namespace hv {

namespace {

constexpr int error_out_of_data = 46;
constexpr char line_end = '\n';

// Quoted so that the blanks round every item are plainly part of it.
const std::string the_menu_text =
    "\"Horavant    \",\" Programmstart \",\" Einst.l\x94schen \",\" Programmende \",\"\"\n"
    "\"Einstellung   \",\" Datum einblenden \",\" Digitalzeit aktiv \",\"\"\n"
    "\"Sound    \",\" Ticken an \",\" Stundenschlag an \",\"\"\n"
    "\"Infos    \",\" Version \",!!\n";

std::size_t reading_position = 0;

bool is_separator(char c) { return c == ',' || c == line_end; }

}  // namespace

const std::string& menu_text() { return the_menu_text; }

void read_item_from(const std::string& text, std::size_t& pos, std::string& item) {
  if (pos >= text.size()) runtime_error(error_out_of_data);
  std::string out;
  const std::size_t n = text.size();
  // A quote directly before a line end does not open an item; it is read as a bare item of one
  // character.
  if (text[pos] == '"' && !(pos + 1 < n && text[pos + 1] == line_end)) {
    ++pos;
    while (pos < n) {
      const char c = text[pos];
      if (c == line_end) {
        ++pos;
        break;
      }
      // A quote closes the item only before a separator, so "a"b", yields a"b, and a quote that
      // ends the whole text is kept.
      if (c == '"' && pos + 1 < n && is_separator(text[pos + 1])) {
        pos += 2;
        break;
      }
      out += c;
      ++pos;
    }
  } else {
    while (pos < n && !is_separator(text[pos])) out += text[pos++];
    // Without this step the next call would stop at the same separator and return an empty item.
    if (pos < n) ++pos;
  }
  item = std::move(out);
}

void read_item(std::string& item) { read_item_from(the_menu_text, reading_position, item); }

void menu_reset_reading() { reading_position = 0; }

std::string trim_blanks(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace hv
