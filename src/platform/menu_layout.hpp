// The installed menu bar as its operations share it (not for the program).
#pragma once

#include <string>
#include <vector>

namespace hv {

struct MenuTitle {
  std::string text;
  int first_column = 0;  // the title covers first_column to end_column - 1
  int end_column = 0;
  int index = 0;  // of the title in the table; entry j has index + j
  std::vector<std::string> entries;
  int longest = 0;  // characters of the longest entry
};

struct MenuLayout {
  bool installed = false;
  std::vector<MenuTitle> titles;
};

MenuLayout& menu_layout();

// The title whose zone holds the pixel: its columns plus one pixel to the right,
// from the top row to one row below the bar. -1 on none.
int title_at(int px, int py);

// Runs a modal menu interaction starting with the title; returns the chosen
// entry's table index, or -1 when it ended without a choice.
int run_menu_interaction(int start_title);

}  // namespace hv
