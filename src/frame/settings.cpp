#include "frame/settings.hpp"

namespace hv {

Settings settings;

}  // namespace hv
