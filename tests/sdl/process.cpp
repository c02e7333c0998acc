/*
 * Starts a program with its two output streams on pipes and collects what it writes until it ends
 * or a time limit runs out. Reading goes through one poll step that fills two buffers; taking a
 * line and waiting for the end both drive that step, so a child that writes a lot does not block
 * on a full pipe while it is waited for. Two text helpers filter error output and search the PATH.
 */
#include "sdl/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace hv::test {

namespace {

// Steady time, so a change of the wall clock cannot stretch or shorten a deadline.
std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

Child::Child(const std::vector<std::string>& argv, const EnvChanges& env) {
  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    close(out_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[0]);
    close(err_pipe[1]);
    for (const auto& [name, value] : env) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    // The test runner may block signals; the child starts with none blocked.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    std::vector<char*> args;
    std::transform(argv.begin(), argv.end(), std::back_inserter(args),
                   [](const std::string& a) { return const_cast<char*>(a.c_str()); });
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when execvp fails. 127 is the shell's status for a command not found, and _exit
    // skips the exit handlers copied from the parent.
    _exit(127);
  }
  // While the parent held a write end open, its reads would never see the end of the stream.
  close(out_pipe[1]);
  close(err_pipe[1]);
  out_fd_ = out_pipe[0];
  err_fd_ = err_pipe[0];
}

Child::~Child() {
  if (pid_ > 0 && status_ < 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (out_fd_ >= 0) close(out_fd_);
  if (err_fd_ >= 0) close(err_fd_);
}

bool Child::asleep() const {
  // The state follows the command's name, which may hold blanks and parentheses.
  std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
  std::string stat;
  std::getline(in, stat);
  // Searches from the back because the name may itself hold a parenthesis: in "7 (a) b) S 1" the
  // last one leads to the state S, an interruptible sleep.
  const auto name_end = stat.rfind(')');
  return name_end != std::string::npos && stat.compare(name_end, 3, ") S") == 0;
}

bool Child::read_some(int timeout_ms) {
  pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
  const nfds_t n = 2;
  if (out_fd_ < 0 && err_fd_ < 0) return false;
  // A timeout also returns true: nothing came, but the streams may still be open.
  if (poll(fds, n, timeout_ms) <= 0) return true;
  char buf[4096];
  for (int i = 0; i < 2; ++i) {
    if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
    const ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
    if (got > 0) {
      (i == 0 ? out_ : err_).append(buf, static_cast<std::size_t>(got));
    } else {
      // With the descriptor at -1, poll ignores this entry from now on.
      close(fds[i].fd);
      (i == 0 ? out_fd_ : err_fd_) = -1;
    }
  }
  return out_fd_ >= 0 || err_fd_ >= 0;
}

std::optional<std::string> Child::line(int timeout_ms) {
  const std::int64_t end = now_ms() + timeout_ms;
  for (;;) {
    const auto nl = out_.find('\n');
    // Looks in the buffer before the clock, so a line already read is returned even with a timeout
    // of 0. An unfinished last line stays in the buffer.
    if (nl != std::string::npos) {
      std::string l = out_.substr(0, nl);
      out_.erase(0, nl + 1);
      return l;
    }
    const std::int64_t left = end - now_ms();
    if (left <= 0 || !read_some(static_cast<int>(left))) return std::nullopt;
  }
}

int Child::wait(int timeout_ms) {
  if (pid_ <= 0) return -1;
  const std::int64_t end = now_ms() + timeout_ms;
  for (;;) {
    int st = 0;
    if (waitpid(pid_, &st, WNOHANG) == pid_) {
      // Output written just before the exit can still be in the pipes.
      while (read_some(0)) {
      }
      // SIGINT is 2, so a child ended by it gives 130.
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      return status_;
    }
    const std::int64_t left = end - now_ms();
    if (left <= 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      status_ = -2;
      return -1;
    }
    // Waits at most 20 ms so that an exit is noticed soon; once both streams have ended, the sleep
    // keeps the loop from spinning.
    if (!read_some(static_cast<int>(std::min<std::int64_t>(left, 20)))) usleep(5000);
  }
}

Finished run(const std::vector<std::string>& argv, const EnvChanges& env, int timeout_ms) {
  Child c(argv, env);
  Finished f;
  f.status = c.wait(timeout_ms);
  f.out = c.out();
  f.err = c.err();
  return f;
}

std::string own_lines(const std::string& err) {
  std::istringstream in(err);
  std::string line, out;
  bool in_block = false;
  while (std::getline(in, line)) {
    // Eleven dashes or more make a rule; each rule opens or closes a block, and text after an
    // unclosed one is dropped.
    const bool rule = line.find_first_not_of('-') == std::string::npos && line.size() > 10;
    if (rule) {
      in_block = !in_block;
      continue;
    }
    if (in_block || line.empty()) continue;
    out += line + "\n";
  }
  return out;
}

bool on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::stringstream ss(path);
  std::string dir;
  while (std::getline(ss, dir, ':')) {
    if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return true;
  }
  return false;
}

}  // namespace hv::test
