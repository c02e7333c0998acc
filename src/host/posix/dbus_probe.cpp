#include "host/posix/dbus_probe.hpp"

#include <dbus/dbus.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace hv {

namespace {

using steady = std::chrono::steady_clock;

// A working bus answers in milliseconds; this leaves room for a busy machine.
constexpr auto answer_within = std::chrono::seconds(3);

// A Unix socket as a D-Bus address; empty when there is no socket there.
std::string local_socket(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return "";
  char* escaped = dbus_address_escape_value(path.c_str());
  if (escaped == nullptr) return "";
  std::string address = std::string("unix:path=") + escaped;
  dbus_free(escaped);
  return address;
}

// The bus libdbus would connect SDL to: the one the variable names, else its socket.
std::string bus_address(const char* variable, const std::string& fallback_socket) {
  const char* named = std::getenv(variable);
  if (named != nullptr && *named != '\0') return named;
  return fallback_socket.empty() ? "" : local_socket(fallback_socket);
}

// Where no session bus is named and none has a socket, libdbus starts dbus-launch to
// find or start one; without dbus-launch that is a fork and a failed exec along PATH
// before the first frame, for nothing.
bool dbus_launch_installed() {
  if (access("/usr/bin/dbus-launch", X_OK) == 0) return true;
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  const std::string dirs = path;
  for (std::size_t start = 0; start <= dirs.size();) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
    if (access((dir + "/dbus-launch").c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

std::string user_bus_socket() {
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  return dir != nullptr && *dir != '\0' ? std::string(dir) + "/bus" : "";
}

// Whether the bus answers the greeting every client sends first, by the deadline.
// One that refuses or hangs up counts as answering: SDL finds that out at once too.
bool greeting_answered(DBusConnection* c, steady::time_point deadline) {
  DBusMessage* hello = dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "Hello");
  if (hello == nullptr) return true;
  DBusPendingCall* pending = nullptr;
  const bool sent = dbus_connection_send_with_reply(c, hello, &pending, DBUS_TIMEOUT_INFINITE) && pending != nullptr;
  dbus_message_unref(hello);
  if (!sent) return true;
  bool answered = false;
  while (!(answered = dbus_pending_call_get_completed(pending)) && dbus_connection_get_is_connected(c)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady::now()).count();
    if (left <= 0) break;
    if (!dbus_connection_read_write_dispatch(c, static_cast<int>(std::min<long long>(left, 100)))) break;
  }
  const bool connected = dbus_connection_get_is_connected(c);
  dbus_pending_call_unref(pending);
  return answered || !connected;
}

struct Probe {
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false, answered = false;
};

void ask(Probe& probe, const std::string& address, steady::time_point deadline) {
  bool answered = true;
  DBusError error;
  dbus_error_init(&error);
  if (DBusConnection* c = dbus_connection_open_private(address.c_str(), &error)) {
    answered = greeting_answered(c, deadline);
    dbus_connection_close(c);
    dbus_connection_unref(c);
  }
  dbus_error_free(&error);
  std::lock_guard lock(probe.mutex);
  probe.answered = answered;
  probe.done = true;
  probe.cv.notify_all();
}

}  // namespace

void hide_silent_buses(const std::string& program_name) {
  struct Bus {
    const char* variable;
    std::string address;
    const char* said;
    std::shared_ptr<Probe> probe;
    std::thread asker;
  };
  Bus buses[] = {
      {"DBUS_SESSION_BUS_ADDRESS", bus_address("DBUS_SESSION_BUS_ADDRESS", user_bus_socket()),
       "the D-Bus session bus does not answer; running without it (no input method such as IBus)", nullptr, {}},
      {"DBUS_SYSTEM_BUS_ADDRESS", bus_address("DBUS_SYSTEM_BUS_ADDRESS", "/var/run/dbus/system_bus_socket"),
       "the D-Bus system bus does not answer; running without it", nullptr, {}}};
  if (buses[0].address.empty() && !dbus_launch_installed()) setenv(buses[0].variable, "disabled:", 1);
  if (!dbus_threads_init_default()) return;
  // Both asked at once, each from a thread of its own: connecting has no deadline of its own.
  const steady::time_point deadline = steady::now() + answer_within;
  for (Bus& b : buses) {
    if (b.address.empty()) continue;
    b.probe = std::make_shared<Probe>();
    try {
      b.asker = std::thread([probe = b.probe, address = b.address, deadline] { ask(*probe, address, deadline); });
    } catch (const std::system_error&) {
      b.probe.reset();  // no thread to spare (a limit on processes or memory): the bus stays unasked
    }
  }
  for (Bus& b : buses) {
    if (!b.probe) continue;
    bool done = false, answered = false;
    {
      std::unique_lock lock(b.probe->mutex);
      b.probe->cv.wait_until(lock, deadline + std::chrono::milliseconds(250), [&] { return b.probe->done; });
      done = b.probe->done;
      answered = b.probe->answered;
    }
    if (done) {
      b.asker.join();
    } else {
      b.asker.detach();  // held in connecting; it ends with the process
    }
    if (done && answered) continue;
    // An address of no transport: SDL's connection fails at once, now and on every
    // later start of a subsystem. (Unset, libdbus would look for the same bus again.)
    setenv(b.variable, "disabled:", 1);
    std::fprintf(stderr, "%s: %s\n", program_name.c_str(), b.said);
  }
}

}  // namespace hv
