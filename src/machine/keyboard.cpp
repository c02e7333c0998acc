/*
 * Each poll gives up the processor before it looks at the queue, so waiting input can arrive
 * first.
 */
#include "machine/keyboard.hpp"

#include "machine/machine.hpp"

namespace hv {

std::string read_key() {
  give_processor();
  Key key;
  if (!take_key(key)) return {};
  if (key.ch != 0) return std::string(1, static_cast<char>(key.ch));
  return std::string{'\0', static_cast<char>(key.scan)};
}

}  // namespace hv
