// The handler that carries out each menu choice.
#pragma once

namespace hv {

void on_menu_event();

// In the settings panel: the line of each option that is on, as its command prints it.
void report_options_on();
// Tells the host that the settings panel shows, with each option as it stands.
void tell_settings_shown();

}  // namespace hv
