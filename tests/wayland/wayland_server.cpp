/*
 * Runs a headless sway as a child process and drives it through command-line tools. The
 * constructor checks for the tools, makes a runtime folder, writes sway's config and a cursor
 * theme, then forks sway and waits until its socket, its picture and its seat are ready. A step
 * that fails leaves its reason in why_not_, which is what ok() looks at. The later calls run
 * swaymsg, grim, wtype or the pointer program in the environment from env(), so they depend on the
 * socket name and folder found during the start. stop() ends the children, and the destructor then
 * removes the runtime folder.
 */
#include "wayland/wayland_server.hpp"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace hv::test {

namespace {

constexpr int output_w = 1280, output_h = 960;
constexpr const char* output_name = "HEADLESS-1";
constexpr const char* cursor_theme = "horavant-test";

// The first entry of the folder whose name begins with prefix and ends with suffix,
// other than a lock file.
std::string entry(const std::string& folder, const std::string& prefix, const std::string& suffix) {
  // With the error code, a folder that cannot be opened yields no entries instead of an exception,
  // and the result is empty.
  std::error_code ec;
  const auto ends_with = [](const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
  };
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    // An empty suffix fits every name, so with the prefix "wayland-" the file "wayland-1.lock" is
    // turned away by the last test alone.
    if (name.rfind(prefix, 0) == 0 && ends_with(name, suffix) && !ends_with(name, ".lock")) return name;
  }
  return {};
}

// Blank lines are passed over, and a file that cannot be read gives an empty string. start() puts
// the result into its failure messages.
std::string last_line_of(const std::string& path) {
  std::ifstream in(path);
  std::string line, last;
  while (std::getline(in, line)) {
    if (!line.empty()) last = line;
  }
  return last;
}

}  // namespace

WaylandServer::WaylandServer(SeatSetup setup, int outputs) : setup_(setup), outputs_(outputs) {
  const std::array<const char*, 4> tools = {"sway", "swaymsg", "grim", "wtype"};
  if (const auto missing = std::find_if_not(tools.begin(), tools.end(), on_path); missing != tools.end()) {
    why_not_ = std::string(*missing) + " is missing: apt-get install sway grim wtype";
    return;
  }
  if (dir_.path().empty()) {
    why_not_ = "no folder for the compositor";
    return;
  }
  // Short, for the sockets in it: their paths have room for 107 bytes. It holds the
  // config too, where sway can read it whoever it runs as.
  std::string runtime = "/tmp/hv-wayland-XXXXXX";
  // mkdtemp writes the final name over the X's in place, so the string must be writable. The
  // folder it makes is open to its owner only, which is why start() hands it over when sway runs
  // as another user.
  if (mkdtemp(runtime.data()) == nullptr) {
    why_not_ = "cannot make the compositor's runtime folder";
    return;
  }
  // Set only once the folder exists: the destructor removes whatever this names.
  runtime_dir_ = runtime;
  const std::string config = runtime_dir_ + "/sway.config";
  std::ofstream out(config);
  // sway runs the exec line itself, with DISPLAY set for its XWayland, and x_display() polls the
  // file that it writes.
  out << (setup_.xwayland ? "exec sh -c 'echo $DISPLAY > " + runtime_dir_ + "/x-display'\n"
                          : std::string("xwayland disable\n"));
  for (int i = 0; i < outputs_; ++i) {
    // Side by side without gaps: the second output (i = 1) is HEADLESS-2 at 1280 0.
    out << "output HEADLESS-" << i + 1 << " mode " << output_w << "x" << output_h << " pos " << i * output_w << " 0\n";
  }
  out << "default_border none\n";
  // Closed here so that the whole config is in the file before sway reads it.
  out.close();
  if (!make_cursor_theme()) {
    why_not_ = "cannot write the test cursor theme into " + dir_.path().string();
    return;
  }
  why_not_ = start(config);
}

// Must run before a client starts, since env() points clients at this folder and theme name.
bool WaylandServer::make_cursor_theme() const {
  std::error_code ec;
  const std::filesystem::path folder = dir_.path() / "icons" / cursor_theme / "cursors";
  if (!std::filesystem::create_directories(folder, ec)) return false;
  // One 16 x 16 arrow of one colour in the Xcursor file format, little-endian words:
  // the file's header and its one table entry, then the image's header and pixels.
  constexpr std::uint32_t image_type = 0xfffd0002, size = 16;
  // The last word is the image's offset in bytes: four header words and three table words are 28
  // bytes.
  std::vector<std::uint32_t> words = {0x72756358 /* "Xcur" */, 16, 0x10000, 1, image_type, size, 28};
  // The image header's own length comes first: nine words are 36 bytes. The three zeros at the end
  // are the hot spot's x and y and the delay.
  const std::vector<std::uint32_t> image = {36, image_type, size, 1, size, size, 0, 0, 0};
  words.insert(words.end(), image.begin(), image.end());
  // 256 opaque pixels, each 0xffff00ff: alpha in the top byte, then the colour that
  // pointer_visible() searches for.
  words.insert(words.end(), size * size, 0xff000000u | pointer_colour);
  // The name SDL asks for its arrow.
  std::ofstream out(folder / "left_ptr", std::ios::binary);
  for (const std::uint32_t w : words) {
    // Split by shifts, so the byte order does not depend on the machine: 0x72756358 goes out as 58
    // 63 75 72, which reads "Xcur".
    const char bytes[4] = {static_cast<char>(w & 0xff), static_cast<char>(w >> 8 & 0xff),
                           static_cast<char>(w >> 16 & 0xff), static_cast<char>(w >> 24 & 0xff)};
    out.write(bytes, 4);
  }
  // Flushed first, so that a write that fails late, as on a full disk, still counts.
  return static_cast<bool>(out.flush());
}

// Returns an empty string on success and otherwise the reason. After a failure past the fork, a
// sway still running stays in pid_ for stop() to end.
std::string WaylandServer::start(const std::string& config) {
  uid_t uid = geteuid();
  gid_t gid = getegid();
  if (uid == 0) {
    const passwd* pw = getpwnam("nobody");
    if (pw == nullptr) return "sway refuses to run as root, and there is no user nobody to run it as";
    uid = pw->pw_uid;
    gid = pw->pw_gid;
    chmod(config.c_str(), 0644);
  }
  // sway creates its sockets in this folder, so its user must own it. Without a change of user
  // this sets the ids of the process itself.
  if (chown(runtime_dir_.c_str(), uid, gid) != 0) return "cannot hand the runtime folder " + runtime_dir_ + " to sway";

  // Everything the child needs is made before the fork.
  const std::string log = dir_.file("sway.log");
  const char* path = std::getenv("PATH");
  // This is sway's entire environment, not an addition to the inherited one, so a DISPLAY or
  // WAYLAND_DISPLAY of the surrounding session does not reach it.
  std::vector<std::string> env_strings = {"HOME=" + runtime_dir_, "XDG_RUNTIME_DIR=" + runtime_dir_,
                                          "WLR_BACKENDS=headless", "WLR_RENDERER=pixman", "WLR_HEADLESS_OUTPUTS=" + std::to_string(outputs_),
                                          std::string("PATH=") + (path ? path : "/usr/bin:/bin")};
  std::vector<char*> envp;
  // The pointers lead into env_strings, which must not change or go away before the exec.
  std::transform(env_strings.begin(), env_strings.end(), std::back_inserter(envp), [](std::string& s) { return &s.front(); });
  envp.push_back(nullptr);
  std::string sway = "sway", dash_c = "-c", config_path = config;
  std::array<char*, 4> argv = {sway.data(), dash_c.data(), config_path.data(), nullptr};
  const bool switch_user = uid != geteuid();

  pid_ = fork();
  if (pid_ == 0) {
    // Opened before the change of user: the descriptor stays usable afterwards, even if the new
    // user could not open the log itself.
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = open("/dev/null", O_RDONLY);
    if (out >= 0) {
      dup2(out, 1);
      dup2(out, 2);
    }
    if (in >= 0) dup2(in, 0);
    // The order matters: once setuid has given up root, the groups and the group id can no longer
    // be changed.
    if (switch_user && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)) _exit(126);
    // Ends with the test, however the test ends (set after the change of user, which clears it).
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // A blocked signal stays blocked across exec. With an empty mask, the SIGTERM from stop() or
    // from the parent's death gets through.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Returns only on failure. _exit then leaves without running the exit handlers or flushing the
    // buffers copied from the test process.
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  if (pid_ < 0) return "cannot start sway";

  // Reaps sway if it has exited. pid_ is cleared with it, so that stop() never signals a number
  // the system may have given to another process.
  const auto ended = [&] {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
    pid_ = -1;
    return true;
  };
  // The wait ends early when sway exits, so a bad start does not cost the full 30 seconds; pid_
  // below zero tells that case from a socket found.
  if (!wait_for([&] { return ended() || !entry(runtime_dir_, "wayland-", "").empty(); }, 30) || pid_ < 0)
    return "sway did not start: " + last_line_of(log);
  // Needed before the first screenshot(), because env() passes this name to grim as
  // WAYLAND_DISPLAY.
  socket_ = entry(runtime_dir_, "wayland-", "");
  // Ready once its output can be read back whole.
  if (!wait_for([&] {
        // The picture spans all outputs: two of them must give 2560 x 960. A failed shot has width
        // 0 and is tried again.
        const Shot s = screenshot();
        return s.w == output_w * outputs_ && s.h == output_h;
      }, 30))
    return "sway shows no output: " + last_line_of(log);
  // wtype sleeps for 86400000 ms, which is 24 hours, and its keyboard stays on the seat as long as
  // it runs.
  if (setup_.keyboard) keyboard_ = std::make_unique<Child>(std::vector<std::string>{"wtype", "-s", "86400000"}, env());
  pointer_ = std::make_unique<Child>(std::vector<std::string>{HV_WAYLAND_POINTER}, env());
  // The middle of the socket's name varies from run to run, so it is looked up by its two ends.
  // The swaymsg calls below need this path.
  ipc_ = runtime_dir_ + "/" + entry(runtime_dir_, "sway-ipc.", ".sock");
  // On the seat: a pointer (1) and a keyboard (2), unless told otherwise.
  const std::string capabilities = std::string("\"capabilities\": ") + (setup_.keyboard ? "3" : "1");
  if (!wait_for([&] {
        const Finished seats = run({"swaymsg", "-s", ipc_, "-t", "get_seats"}, env());
        return seats.status == 0 && seats.out.find(capabilities) != std::string::npos;
      }, 30))
    return "the compositor's seat got no keyboard (wtype) or no pointer (" HV_WAYLAND_POINTER ")";
  return {};
}

// sway is ended first, so that it is no longer using the folder when it is removed.
WaylandServer::~WaylandServer() {
  stop();
  std::error_code ignored;
  if (!runtime_dir_.empty()) std::filesystem::remove_all(runtime_dir_, ignored);
}

// May be called more than once: the destructor calls it again after a test has, and then finds
// nothing left to end.
void WaylandServer::stop() {
  keyboard_.reset();
  pointer_.reset();
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    // sway gets 10 seconds to end by itself. After SIGKILL the blocking waitpid still has to reap
    // it, or it would remain a zombie.
    if (!wait_for([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, 10)) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
    pid_ = -1;
  }
}

EnvChanges WaylandServer::env() const {
  // In the sanitizer build, SDL's Wayland driver and Mesa (loaded and let go of at run
  // time) leave memory that the leak checker cannot place. Leaks are the leak test's
  // business, under X.
  return {{"WAYLAND_DISPLAY", socket_},
          {"XDG_RUNTIME_DIR", runtime_dir_},
          {"DISPLAY", std::nullopt},
          {"SDL_VIDEODRIVER", "wayland"},
          {"SDL_AUDIODRIVER", "dummy"},
          {"XCURSOR_PATH", (dir_.path() / "icons").string()},
          {"XCURSOR_THEME", cursor_theme},
          {"LSAN_OPTIONS", "detect_leaks=0"}};
}

// Both the exit status and the reply are checked, since the reply carries a success flag of its
// own for the command.
bool WaylandServer::command(const std::string& command) const {
  const Finished f = run({"swaymsg", "-s", ipc_, command}, env());
  return f.status == 0 && f.out.find("\"success\": false") == std::string::npos;
}

bool WaylandServer::point(const std::vector<std::string>& steps) const {
  std::vector<std::string> argv{HV_WAYLAND_POINTER};
  argv.insert(argv.end(), steps.begin(), steps.end());
  return run(argv, env()).status == 0;
}

// A text search in the JSON tree. The closing quote makes the title match in full, so "Horavant"
// does not find "Horavant 2".
bool WaylandServer::has_window(const std::string& title) const {
  const Finished tree = run({"swaymsg", "-s", ipc_, "-t", "get_tree"}, env());
  return tree.status == 0 && tree.out.find("\"name\": \"" + title + "\"") != std::string::npos;
}

std::string WaylandServer::x_display() const {
  std::string display;
  // The shell creates the file before echo fills it, so an empty file means try again. Without
  // XWayland the full 30 seconds pass before the empty result.
  wait_for([&] {
    std::ifstream in(runtime_dir_ + "/x-display");
    return static_cast<bool>(std::getline(in, display)) && !display.empty();
  }, 30);
  return display;
}

std::string WaylandServer::shell_of(const std::string& title) const {
  const Finished tree = run({"swaymsg", "-s", ipc_, "-t", "get_tree"}, env());
  const std::size_t at = tree.out.find("\"name\": \"" + title + "\"");
  if (tree.status != 0 || at == std::string::npos) return {};
  // Searched from the name onwards, so that the shell of a window listed earlier is not taken.
  const std::size_t shell = tree.out.find("\"shell\": \"", at);
  if (shell == std::string::npos) return {};
  // Skips the 10 characters of the key, its colon, the blank and the opening quote; the value runs
  // to the next quote.
  const std::size_t from = shell + 10;
  return tree.out.substr(from, tree.out.find('"', from) - from);
}

bool WaylandServer::resize_output(int w, int h) const {
  return command("output " + std::string(output_name) + " mode " + std::to_string(w) + "x" + std::to_string(h));
}

void WaylandServer::type(const std::vector<std::string>& args) const {
  std::vector<std::string> argv{"wtype"};
  argv.insert(argv.end(), args.begin(), args.end());
  run(argv, env());
}

Shot WaylandServer::screenshot() const {
  Shot shot;
  const Finished f = run({"grim", "-t", "ppm", "-"}, env());
  // A binary PPM: "P6", width, height, 255, one blank, then the pixels.
  std::istringstream in(f.out);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  // Takes the one blank after 255, so that tellg() is the offset of the first pixel: 16 for "P6",
  // "1280 960" and "255" on a line each.
  in.get();
  const std::size_t at = static_cast<std::size_t>(in.tellg());
  if (f.status != 0 || magic != "P6" || max != 255 || w <= 0 || h <= 0 ||
      f.out.size() < at + 3 * static_cast<std::size_t>(w) * static_cast<std::size_t>(h))
    return shot;
  shot.w = w;
  shot.h = h;
  shot.rgb.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (std::size_t i = 0; i < shot.rgb.size(); ++i) {
    // Through unsigned char first: a plain char may be signed, and 0xff would then widen to
    // 0xffffffff and spoil the other channels.
    const auto byte = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(f.out[at + 3 * i + k])); };
    shot.rgb[i] = byte(0) << 16 | byte(1) << 8 | byte(2);
  }
  return shot;
}

// Looks for one pixel of exactly the theme's colour. An unreadable output must not pass for a
// hidden pointer, hence the third answer.
std::optional<bool> WaylandServer::pointer_visible() const {
  const Shot s = screenshot();
  if (s.w == 0) return std::nullopt;
  return std::find(s.rgb.begin(), s.rgb.end(), pointer_colour) != s.rgb.end();
}

}  // namespace hv::test
