// horavant-sim: the program on the simulated host, driven by a script, in virtual time.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "frame/command_line.hpp"
#include "frame/program.hpp"
#include "host/sim/sim_host.hpp"
#include "host/time_zone.hpp"
#include "machine/machine.hpp"
#include "sim_input.hpp"
#include "sim_output.hpp"
#include "sim_script.hpp"

namespace {

constexpr const char* usage =
    "usage: horavant-sim [OPTION]... [--start WHEN] [--tones FILE] SCRIPT\n";

std::string help_text() {
  return std::string(usage) +
         "Runs the Horavant clock without a window, in virtual time, from a script of\n"
         "timed keys and mouse moves, and writes the screen to PNG files.\n"
         "\n"
         "Options:\n" +
         hv::program_options_help() +
         "  --start WHEN  the local date and time at 0 s: \"YYYY-MM-DD HH:MM:SS\" or now\n"
         "                (without it 2000-01-01 00:00:00)\n"
         "  --tz ZONE     the clock in that time zone (Asia/Tokyo, UTC), its summer time\n"
         "                included: WHEN is that zone's, and now is the time there\n"
         "  --tones FILE  write every tone sounded: start, end (s), pitch (Hz)\n"
         "  -h, --help    show this help and exit\n"
         "      --version show the name and version and exit\n"
         "  --            what follows is the script, even if it begins with -\n"
         "\n"
         "SCRIPT is a file, or - for standard input: one command a line, TIME COMMAND,\n"
         "TIME in seconds since the start (12 or 12.5); # begins a comment.\n"
         "  TIME key NAME              a key: F1 to F12, Enter, Esc, Space, Tab, Up,\n"
         "                             Down, Left, Right, Del, ae, CtrlBreak, ... (in\n"
         "                             any case) or one character such as a\n"
         "  TIME mouse X Y none|left|right|both   the pointer at a screen pixel\n"
         "  TIME clock +N|-N           set the wall clock N seconds forward or back\n"
         "  TIME shot FILE             the screen as a PNG\n"
         "  TIME end                   the end of the run (else the last command's time)\n"
         "\n"
         "The clock at ten past ten, with the date, as c.png (s.hvs holds 2 shot c.png):\n"
         "  horavant-sim --clock --date --start \"2026-05-01 10:10:00\" s.hvs\n"
         "\n"
         "See man horavant-sim for the whole story.\n";
}

// Help and version on standard output; a failed write is said.
int print(const std::string& text, const char* what) {
  errno = 0;
  if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "horavant-sim: cannot write the %s: %s\n", what, std::strerror(errno != 0 ? errno : EIO));
    return 1;
  }
  return 0;
}

// The local date and time now, to the second.
hv::LocalTime local_now() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  hv::LocalTime t;
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;
  return t;
}

struct ToolError {
  std::string what;
};

int fail(const std::string& message) {
  std::fprintf(stderr, "horavant-sim: %s\n", message.c_str());
  return 2;
}

// The simulated host, with each tone written out as it ends instead of kept.
class ToolHost : public hv::SimHost {
 public:
  ToolHost(const hv::LocalTime& start, hv::sim::ToneLog& log, std::string tones_name)
      : SimHost(start), log_(log), tones_name_(std::move(tones_name)) {}

  void speaker_on(double hz) override {
    finish_tone();
    sounding_ = true;
    since_ = now();
    hz_ = hz;
  }
  void speaker_off() override { finish_tone(); }

  void finish_tone() {
    if (!sounding_) return;
    sounding_ = false;
    try {
      log_.add(since_, now(), hz_);
    } catch (const hv::sim::WriteError& e) {
      throw ToolError{tones_name_ + ": cannot write the tones: " + e.reason};
    }
  }

 private:
  hv::sim::ToneLog& log_;
  std::string tones_name_;
  bool sounding_ = false;
  std::int64_t since_ = 0;
  double hz_ = 0;
};

struct Shot {
  std::string file;
  int line = 0;
  bool taken = false;
};

}  // namespace

int main(int argc, char** argv) {
  hv::LocalTime start;
  std::string tones_path, script_path;
  bool have_script = false, have_tones = false, options_ended = false, start_now = false;
  std::string zone;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (!options_ended && a == "--") {
      options_ended = true;  // a script whose name begins with "-" follows
      continue;
    }
    if (options_ended) {
      if (have_script) {
        std::fputs(usage, stderr);
        return fail("only one script, please");
      }
      script_path = a;
      have_script = true;
      continue;
    }
    if (hv::read_program_option(a, hv::start_options)) continue;
    if (a == "--start" || a == "--tones" || a == "--tz") {
      if (i + 1 == argc) {
        std::fputs(usage, stderr);
        return fail(a + " needs a value");
      }
      const std::string value = argv[++i];
      if (a == "--tones") {
        if (value.empty()) return fail("--tones needs a file name");
        tones_path = value;
        have_tones = true;
        continue;
      }
      if (a == "--tz") {
        const std::string why = hv::time_zone_problem(value);
        if (!why.empty()) return fail(hv::zone_refused(value, why));
        zone = value;
        continue;
      }
      if (value == "now") {
        start_now = true;  // read once the zone is known
        continue;
      }
      start_now = false;
      std::string why;
      const auto t = hv::sim::parse_start(value, &why);
      if (!t) return fail(why);
      start = *t;
    } else if (a == "--help" || a == "-h") {
      return print(help_text(), "help");
    } else if (a == "--version") {
      return print("horavant-sim " + hv::version_text().substr(hv::version_text().find(' ') + 1), "version");
    } else if (a.size() > 1 && a[0] == '-') {
      std::fputs(usage, stderr);
      return fail("unknown option " + hv::sim::in_quotes(a));
    } else if (!have_script) {
      script_path = a;
      have_script = true;
    } else {
      std::fputs(usage, stderr);
      return fail("only one script, please");
    }
  }
  if (!have_script) {
    std::fputs(usage, stderr);
    return fail("no script given");
  }
  if (!zone.empty()) hv::use_time_zone(zone);
  if (start_now) {
    start = local_now();
    if (start.year < 1980 || start.year > 9999) return fail("--start now: the system clock is outside 1980 to 9999");
  }

  // Names from the command line are shown whole, with their control bytes escaped.
  const std::string script_name = script_path == "-" ? "(standard input)" : hv::sim::escaped(script_path, 4096);
  const auto at_line = [&script_name](int line) { return script_name + ":" + std::to_string(line) + ": "; };
  hv::sim::Plan plan;
  try {
    plan = hv::sim::plan_run(hv::sim::parse_script(hv::sim::read_script(script_path)), start);
  } catch (const hv::sim::ReadError& e) {
    return fail((e.line > 0 ? at_line(e.line) : script_name + ": ") + e.what);
  } catch (const hv::sim::ParseError& e) {
    return fail(at_line(e.line) + e.what);
  }

  // Every file is checked before the run, so that no run of hours ends in a refusal.
  const std::string tones_name = hv::sim::escaped(tones_path, 4096);
  hv::sim::remove_temporaries_on_signals();
  // No file of the run replaces the script, nor the tones file a shot of the same run.
  // (A name that cannot be resolved is said below, where its file is made.)
  const auto final_name = [](const std::string& path) {
    try {
      return hv::sim::final_name(path);
    } catch (const hv::sim::WriteError&) {
      return std::string();
    }
  };
  const std::string script_file = script_path == "-" ? "" : final_name(script_path);
  const auto is_script = [&](const std::string& path) {
    return !script_file.empty() && final_name(path) == script_file;
  };
  if (have_tones) {
    const std::string tones_file = final_name(tones_path);
    const auto same = [&](const std::string& path) { return !tones_file.empty() && final_name(path) == tones_file; };
    if (is_script(tones_path)) {
      return fail(tones_name + ": cannot write the tones: it is the script");
    }
    for (const hv::sim::Command& c : plan.commands) {
      if (c.kind == hv::sim::Command::Kind::shot && same(c.file)) {
        return fail(tones_name + ": cannot write the tones: the shot on line " + std::to_string(c.line) +
                    " writes there too");
      }
    }
  }
  std::optional<hv::sim::ToneLog> tones;
  try {
    tones.emplace(tones_path);
  } catch (const hv::sim::WriteError& e) {
    return fail(tones_name + ": cannot write the tones: " + e.reason);
  }
  std::vector<Shot> shots;
  for (const hv::sim::Command& c : plan.commands) {
    if (c.kind != hv::sim::Command::Kind::shot) continue;
    try {
      hv::sim::check_target(c.file);
    } catch (const hv::sim::WriteError& e) {
      return fail(at_line(c.line) + "cannot write the shot " + hv::sim::in_quotes(c.file) + ": " + e.reason);
    }
    if (is_script(c.file)) return fail(at_line(c.line) + "cannot write the shot " + hv::sim::in_quotes(c.file) + ": it is the script");
    shots.push_back(Shot{c.file, c.line, false});
  }

  ToolHost host(start, *tones, tones_name);
  if (!zone.empty()) host.follow_zone({hv::zone_utc_seconds, hv::zone_local_time});
  std::size_t next_shot = 0;
  for (const hv::sim::Command& c : plan.commands) {
    switch (c.kind) {
      case hv::sim::Command::Kind::key: host.key_at(c.at_ns, c.ch, c.scan); break;
      case hv::sim::Command::Kind::break_request: host.break_at(c.at_ns); break;
      case hv::sim::Command::Kind::mouse: host.mouse_at(c.at_ns, c.x, c.y, c.buttons); break;
      case hv::sim::Command::Kind::clock: host.clock_jump_at(c.at_ns, c.clock_s); break;
      case hv::sim::Command::Kind::shot:
        host.action_at(c.at_ns, [&shot = shots[next_shot++], &at_line] {
          try {
            hv::sim::write_shot(shot.file, hv::machine().fb);
          } catch (const hv::sim::WriteError& e) {
            throw ToolError{at_line(shot.line) + "cannot write the shot " + hv::sim::in_quotes(shot.file) + ": " +
                            e.reason};
          }
          shot.taken = true;
        });
        break;
      case hv::sim::Command::Kind::end: break;
    }
  }
  host.end_at(plan.end_ns);
  std::vector<hv::sim::Command>().swap(plan.commands);  // all in the host's schedule now

  int code = 0;
  bool script_ended = false;
  try {
    code = hv::run_program(host, hv::horavant_program());
  } catch (const hv::SimEnd&) {
    script_ended = true;
  } catch (const ToolError& e) {
    return fail(e.what);
  }
  if (!script_ended) {
    char when[32];
    std::snprintf(when, sizeof when, "%.2f s", static_cast<double>(host.now()) / 1e9);
    for (const Shot& s : shots) {
      if (!s.taken) fail(at_line(s.line) + "no shot " + hv::sim::in_quotes(s.file) + ": the program ended first, at " + when);
    }
  }
  try {
    host.finish_tone();
    tones->commit();
  } catch (const ToolError& e) {
    return fail(e.what);
  } catch (const hv::sim::WriteError& e) {
    return fail(tones_name + ": cannot write the tones: " + e.reason);
  }
  return code;
}
