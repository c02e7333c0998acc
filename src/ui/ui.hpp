// Everything the program calls of the machine, the runtime and the ui.
#pragma once

#include "machine/draw.hpp"
#include "machine/keyboard.hpp"
#include "machine/screen.hpp"
#include "machine/text_output.hpp"
#include "machine/ticks.hpp"
#include "runtime/item_reader.hpp"
#include "runtime/program_frame.hpp"
#include "runtime/text.hpp"
#include "runtime/text_array.hpp"
#include "ui/alert.hpp"
#include "ui/menu_bar.hpp"
