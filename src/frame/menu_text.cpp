#include "frame/menu_text.hpp"

namespace hv {

// Quoted so that the blanks round every item are plainly part of it.
const std::string menu_text =
    "\"Horavant    \",\" Programmstart \",\" Einst.l\x94schen \",\" Programmende \",\"\"\n"
    "\"Einstellung   \",\" Datum einblenden \",\" Digitalzeit aktiv \",\"\"\n"
    "\"Sound    \",\" Ticken an \",\" Stundenschlag an \",\"\"\n"
    "\"Infos    \",\" Version \",!!\n";

}  // namespace hv
