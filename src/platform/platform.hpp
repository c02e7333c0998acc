// Everything the program may call of its platform.
#pragma once

#include "platform/draw.hpp"
#include "platform/keyboard.hpp"
#include "platform/menu_bar.hpp"
#include "platform/program_frame.hpp"
#include "platform/screen.hpp"
#include "platform/text.hpp"
#include "platform/ticks.hpp"
