// Built without the D-Bus library: no bus is asked, and SDL meets the buses as they are.
#include "host/posix/dbus_probe.hpp"

namespace hv {

void hide_silent_buses(const std::string&) {}

}  // namespace hv
