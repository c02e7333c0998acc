// Writes the screen as an RGB PNG, one pixel per screen pixel.
#pragma once

#include <string>

namespace hv {

class Framebuffer;

// Returns false (and leaves no file) when the file cannot be written.
bool write_png(const std::string& path, const Framebuffer& fb);

}  // namespace hv
