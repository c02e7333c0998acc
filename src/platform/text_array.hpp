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

  // Indices outside the array are a fault of the caller, never a quiet write.
  std::string& operator[](std::size_t i) { return items.at(i); }
  const std::string& operator[](std::size_t i) const { return items.at(i); }
};

// Gives the array its entries, each the empty text; run-time error 7 when it
// exists already.
void size_array(TextArray& array, std::int16_t entries);
// Removes the array, so that it must be sized again before use.
void remove_array(TextArray& array);

}  // namespace hv
