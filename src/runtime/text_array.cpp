/*
 * Creates, removes and indexes text arrays, turning misuse into run-time errors.
 */
#include "runtime/text_array.hpp"

#include "machine/run_time_error.hpp"

namespace hv {

namespace {
constexpr int error_already_sized = 7;
constexpr int error_subscript = 9;
}  // namespace

std::string& TextArray::operator[](std::size_t i) {
  if (i >= items.size()) runtime_error(error_subscript);
  return items[i];
}

const std::string& TextArray::operator[](std::size_t i) const {
  if (i >= items.size()) runtime_error(error_subscript);
  return items[i];
}

void size_array(TextArray& array, std::int16_t entries) {
  if (array.sized) runtime_error(error_already_sized);
  // Zero or a negative count makes an array without entries. It still counts as sized, which is
  // why the flag exists beside items.
  array.items.assign(entries > 0 ? static_cast<std::size_t>(entries) : 0u, std::string{});
  array.sized = true;
}

void remove_array(TextArray& array) {
  array.items.clear();
  array.sized = false;
}

}  // namespace hv
