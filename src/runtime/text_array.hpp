// One-dimensional arrays of texts, indexed from 0, sized once per start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace hv {

struct TextArray {
  bool sized = false;
  std::vector<std::string> items;

  // An index outside the array stops the program with run-time error 9, never a
  // quiet write.
  std::string& operator[](std::size_t i);
  const std::string& operator[](std::size_t i) const;
};

// Gives the array its entries, each the empty text; run-time error 7 when it
// exists already.
void size_array(TextArray& array, std::int16_t entries);
// Removes the array, so that it must be sized again before use.
void remove_array(TextArray& array);

}  // namespace hv
