// The title picture, the wait for a key, the curtain and the settings panel.
#pragma once

namespace hv {

void draw_title_picture();
void wait_for_key();
void close_curtain();
void show_settings_panel();

// All four in their order, as the start-up shows them.
void show_title_screen();

}  // namespace hv
