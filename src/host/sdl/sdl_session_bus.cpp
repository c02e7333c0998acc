#include "host/sdl/sdl_session_bus.hpp"

#include <dbus/dbus.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace hv {

namespace {

using steady = std::chrono::steady_clock;

// A working bus answers in milliseconds; this leaves room for a busy machine.
constexpr auto answer_within = std::chrono::seconds(3);

// The bus libdbus would connect SDL to: the one named, else the user's own socket.
std::string session_address() {
  const char* named = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (named != nullptr && *named != '\0') return named;
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  if (dir == nullptr || *dir == '\0') return "";
  const std::string path = std::string(dir) + "/bus";
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return "";
  char* escaped = dbus_address_escape_value(path.c_str());
  if (escaped == nullptr) return "";
  std::string address = std::string("unix:path=") + escaped;
  dbus_free(escaped);
  return address;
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

void hide_silent_session_bus(const std::string& program_name) {
  const std::string address = session_address();
  if (address.empty() || !dbus_threads_init_default()) return;
  // Asked from a thread of its own: connecting has no deadline of its own.
  auto probe = std::make_shared<Probe>();
  const steady::time_point deadline = steady::now() + answer_within;
  std::thread asker([probe, address, deadline] { ask(*probe, address, deadline); });
  bool done = false, answered = false;
  {
    std::unique_lock lock(probe->mutex);
    probe->cv.wait_until(lock, deadline + std::chrono::milliseconds(250), [&] { return probe->done; });
    done = probe->done;
    answered = probe->answered;
  }
  if (done) {
    asker.join();
  } else {
    asker.detach();  // held in connecting; it ends with the process
  }
  if (done && answered) return;
  // An address of no transport: SDL's connection fails at once, now and on every later
  // start of a subsystem. (Unset, libdbus would look for the same bus again.)
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  std::fprintf(stderr, "%s: the D-Bus session bus does not answer; running without it (no input method such as IBus)\n",
               program_name.c_str());
}

}  // namespace hv
