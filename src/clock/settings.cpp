#include "clock/settings.hpp"

namespace hv {

Settings settings;

}  // namespace hv
