// Loaded by SDL in place of the Vulkan loader, so that SDL makes its Wayland window
// without OpenGL: given no graphics flag, SDL 2 loads EGL for every Wayland window, and
// with it Mesa and LLVM (some 50 MB resident and never let go of), for a window our own
// buffers draw. A window made for Vulkan needs only a loader that names the two
// extensions SDL looks for; this one names them and has nothing else, which is all SDL
// asks of it unless a Vulkan surface is asked for, which the host never does.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// As Vulkan's own headers declare them.
struct ExtensionProperties {
  char name[256];
  std::uint32_t spec_version;
};
constexpr int success = 0, incomplete = 5, layer_not_present = -6;

constexpr std::array<const char*, 2> extensions = {"VK_KHR_surface", "VK_KHR_wayland_surface"};

int enumerate_instance_extensions(const char* layer, std::uint32_t* count, ExtensionProperties* out) {
  if (layer != nullptr) {
    *count = 0;
    return layer_not_present;
  }
  const std::size_t n = out == nullptr ? extensions.size() : std::min<std::size_t>(*count, extensions.size());
  for (std::size_t i = 0; out != nullptr && i < n; ++i) {
    out[i] = ExtensionProperties{};
    std::strncpy(out[i].name, extensions[i], sizeof out[i].name - 1);
    out[i].spec_version = 1;
  }
  *count = static_cast<std::uint32_t>(n);
  return n < extensions.size() ? incomplete : success;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void* vkGetInstanceProcAddr(const void* instance, const char* name) {
  if (instance == nullptr && name != nullptr && std::strcmp(name, "vkEnumerateInstanceExtensionProperties") == 0) {
    return reinterpret_cast<void*>(&enumerate_instance_extensions);
  }
  return nullptr;
}
