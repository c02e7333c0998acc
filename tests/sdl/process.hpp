// Child processes for the tests of the real machine: started with a changed
// environment, read line by line, waited for with a time limit.
#pragma once

#include <sys/types.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace hv::test {

// name and value to set, or name and nullopt to unset.
using EnvChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

class Child {
 public:
  Child(const std::vector<std::string>& argv, const EnvChanges& env);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  // Whether the child's main thread is blocked in the kernel now, as while it waits
  // for an event, the time or the X server's answer.
  bool asleep() const;
  // The next line of standard output, or nullopt when none comes in time.
  std::optional<std::string> line(int timeout_ms);
  // The exit status as a shell reports it (128 + signal for a signal), or -1 when
  // the child did not end in time (it is killed then).
  int wait(int timeout_ms);
  // Everything read so far and not yet taken as a line; and all of standard error.
  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }

 private:
  // Reads what is there, waiting up to timeout_ms for something; false at the end of both.
  bool read_some(int timeout_ms);

  pid_t pid_ = -1;
  int out_fd_ = -1, err_fd_ = -1;
  std::string out_, err_;
  int status_ = -1;
};

struct Finished {
  int status = -1;
  std::string out, err;
};
Finished run(const std::vector<std::string>& argv, const EnvChanges& env, int timeout_ms = 20000);

// Standard error without what the leak checker adds in the sanitizer build (its
// list of suppressions used), so that tests can count the program's own lines.
std::string own_lines(const std::string& err);

// Whether a program of that name is on the PATH.
bool on_path(const std::string& name);

// Skips the test for want of what it says is missing, but fails under CI, which has
// everything the tests use.
#define HV_MISSING(why)                     \
  do {                                      \
    if (std::getenv("CI")) FAIL() << (why); \
    GTEST_SKIP() << (why);                  \
  } while (0)
// The same for a program that is not on the PATH, and the package that brings it.
#define HV_REQUIRE_TOOL(tool, package)                                                        \
  do {                                                                                        \
    if (!::hv::test::on_path(tool)) {                                                         \
      HV_MISSING(std::string(tool) + " is missing: apt-get install " + std::string(package)); \
    }                                                                                         \
  } while (0)

}  // namespace hv::test
