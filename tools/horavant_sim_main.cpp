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

// Starts with the same usage line that refuse_usage prints and takes the program's own options
// from program_options_help(), so only the tool's own options and the script commands are spelled
// out here.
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
         "  --tones FILE  write every tone sounded: start, end (s), pitch (Hz);\n"
         "                - for standard output\n"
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
         "                             (640x350, or 640x480 in the clock)\n"
         "  TIME clock +N|-N           set the wall clock N seconds forward or back\n"
         "  TIME shot FILE             the screen as a PNG (- for standard output);\n"
         "                             a name with blanks in quotes: \"my shot.png\"\n"
         "  TIME end                   the end of the run (else the last command's time)\n"
         "\n"
         "The clock at ten past ten, with the date, as c.png (s.hvs holds 2 shot c.png):\n"
         "  horavant-sim --clock --date --start \"2026-05-01 10:10:00\" s.hvs\n"
         "\n"
         "See man horavant-sim for the whole story.\n";
}

// Help and version on standard output; a failed write is said.
int print(const std::string& text, const char* what) {
  // A failed stdio call need not set errno, so it is cleared first and EIO stands in for a 0.
  // fputs may only fill the buffer; the flush brings out an error such as a full disk while it can
  // still change the exit code.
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
  // tm counts years from 1900 and months from 0: May 2026 arrives as 126 and 4.
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  // tm_sec may be 60 in a leap second; it becomes 59, so that the seconds stay within 0 to 59.
  t.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;
  return t;
}

// Carries a finished message out of the running program: ToolHost and the actions made in schedule
// throw it, run and commit catch it and pass it to fail. It names the file or line but not the
// tool, which fail puts in front.
struct ToolError {
  std::string what;
};

// Returns 2 so that a step can end with return fail(...), the number becoming a filled Exit.
int fail(const std::string& message) {
  std::fprintf(stderr, "horavant-sim: %s\n", message.c_str());
  return 2;
}

// The simulated host, with each tone written out as it ends instead of kept.
class ToolHost : public hv::SimHost {
 public:
  ToolHost(const hv::LocalTime& start, hv::sim::ToneLog& log, std::string tones_name)
      : SimHost(start), log_(log), tones_name_(std::move(tones_name)) {}

  // A new pitch without a speaker_off in between ends the tone before it: 440 Hz on at 1 s and 880
  // Hz on at 2 s logs 440 Hz from 1 to 2 s, then starts the next at 2 s.
  void speaker_on(double hz) override {
    finish_tone();
    sounding_ = true;
    since_ = now();
    hz_ = hz;
  }
  void speaker_off() override { finish_tone(); }

  // Does nothing in silence, so a second speaker_off or the last call from commit adds no line.
  // WriteError becomes ToolError here because run catches only SimEnd and ToolError.
  void finish_tone() {
    if (!sounding_) return;
    // Cleared before the write, so that a tone whose write failed is not tried again by a later
    // call.
    sounding_ = false;
    try {
      log_.add(since_, now(), hz_);
    } catch (const hv::sim::WriteError& e) {
      throw ToolError{tones_name_ + ": cannot write the tones: " + e.reason};
    }
  }

 private:
  // Owned by Outputs in main, which is declared before the host and so outlives it.
  hv::sim::ToneLog& log_;
  std::string tones_name_;
  bool sounding_ = false;
  // This and hz_ mean something only while sounding_ is true.
  std::int64_t since_ = 0;
  double hz_ = 0;
};

struct Shot {
  std::string file;
  int line = 0;
  // Set by the scheduled action once the file is written; run reads it to name the shots that
  // never came.
  bool taken = false;
};

// What the command line asks for.
struct Options {
  hv::LocalTime start;
  std::string tones_path, script_path, zone;
  bool have_tones = false;
  bool start_now = false;  // read once the zone is known
};

// The steps below return the exit code when the tool ends there, nothing to go on.
using Exit = std::optional<int>;

// The usage goes out first, so that the reason stands last on the terminal.
Exit refuse_usage(const std::string& message) {
  std::fputs(usage, stderr);
  return fail(message);
}

// The value of --start, --tones or --tz.
Exit read_value(const std::string& option, const std::string& value, Options& o) {
  if (option == "--tones") {
    // ToneLog takes an empty path to mean that no tones are wanted, so an empty name would pass
    // without a word and write nothing.
    if (value.empty()) return fail("--tones needs a file name");
    o.tones_path = value;
    o.have_tones = true;
    return {};
  }
  if (option == "--tz") {
    const std::string why = hv::time_zone_problem(value);
    if (!why.empty()) return fail(hv::zone_refused(value, why));
    o.zone = value;
    return {};
  }
  // Set anew by each --start, so the last one counts: a date after an earlier "now" turns
  // start_now off again.
  o.start_now = value == "now";
  if (o.start_now) return {};
  std::string why;
  const auto t = hv::sim::parse_start(value, &why);
  if (!t) return fail(why);
  o.start = *t;
  return {};
}

// The options, the program's among them (into hv::start_options), and the script.
Exit read_options(int argc, char** argv, Options& o) {
  bool have_script = false, options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (!options_ended && a == "--") {
      options_ended = true;  // a script whose name begins with "-" follows
      continue;
    }
    if (options_ended) {
      if (have_script) return refuse_usage("only one script, please");
      o.script_path = a;
      have_script = true;
      continue;
    }
    // The program's options are tried first; one that it takes never reaches the tool's own tests
    // below.
    if (hv::read_program_option(a, hv::start_options)) continue;
    if (a == "--start" || a == "--tones" || a == "--tz") {
      if (i + 1 == argc) return refuse_usage(a + " needs a value");
      // The next argument is the value whatever it looks like, so that "--tones -" works.
      if (const Exit e = read_value(a, argv[++i], o)) return e;
    } else if (a == "--help" || a == "-h") {
      // An Exit holding 0 is not an empty one: main asks whether there is a code, not what it is,
      // so help ends the tool with success and later arguments are not read.
      return print(help_text(), "help");
    } else if (a == "--version") {
      // Keeps what follows the first blank: "Name 1.2" gives "1.2". Without a blank, npos + 1
      // wraps to 0 and the whole text stays.
      return print("horavant-sim " + hv::version_text().substr(hv::version_text().find(' ') + 1), "version");
    } else if (a.size() > 1 && a[0] == '-') {
      // A lone "-" is one character long and passes on as the script name for standard input.
      return refuse_usage("unknown option " + hv::sim::in_quotes(a));
    } else if (!have_script) {
      o.script_path = a;
      have_script = true;
    } else {
      return refuse_usage("only one script, please");
    }
  }
  if (!have_script) return refuse_usage("no script given");
  // Done after the loop, and before local_now, so that --tz and --start now may come in either
  // order.
  if (!o.zone.empty()) hv::use_time_zone(o.zone);
  if (o.start_now) {
    o.start = local_now();
    if (o.start.year < 1980 || o.start.year > 9999) return fail("--start now: the system clock is outside 1980 to 9999");
  }
  return {};
}

// The files' names in messages: shown whole, with their control bytes escaped.
struct Names {
  explicit Names(const Options& o)
      : script(o.script_path == "-" ? "(standard input)" : hv::sim::escaped(o.script_path, 4096)),
        tones(hv::sim::escaped(o.tones_path, 4096)) {}
  std::string at_line(int line) const { return script + ":" + std::to_string(line) + ": "; }

  std::string script, tones;
};

Exit read_plan(const Options& o, const Names& names, hv::sim::Plan& plan) {
  try {
    plan = hv::sim::plan_run(hv::sim::parse_script(hv::sim::read_script(o.script_path)), o.start);
  } catch (const hv::sim::ReadError& e) {
    return fail((e.line > 0 ? names.at_line(e.line) : names.script + ": ") + e.what);
  } catch (const hv::sim::ParseError& e) {
    return fail(names.at_line(e.line) + e.what);
  }
  return {};
}

// What the run writes, opened or checked before it starts.
struct Outputs {
  // Empty until check_outputs has compared the names; then filled even without --tones, with a log
  // that drops what it is given, so main can always hand one to the host.
  std::optional<hv::sim::ToneLog> tones;
  std::vector<Shot> shots;
};

// Every file is checked before the run, so that no run of hours ends in a refusal.
Exit check_outputs(const Options& o, const Names& names, const hv::sim::Plan& plan, Outputs& out) {
  // Must come before the ToneLog below makes its temporary file, which a signal in the middle of
  // the run would otherwise leave behind.
  hv::sim::remove_temporaries_on_signals();
  // No file of the run replaces the script, nor the tones file a shot of the same run.
  // (A name that cannot be resolved is said below, where its file is made.)
  const auto final_name = [](const std::string& path) {
    try {
      // Different spellings of one target come out equal: "-" and /dev/stdout both give /dev/fd/1,
      // so tones and a shot both sent to standard output are refused.
      return hv::sim::final_name(path);
    } catch (const hv::sim::WriteError&) {
      return std::string();
    }
  };
  // final_name reads "-" as standard output, so a script from standard input must not go through
  // it; the empty name left here matches nothing.
  const std::string script_file = o.script_path == "-" ? "" : final_name(o.script_path);
  const auto is_script = [&](const std::string& path) {
    return !script_file.empty() && final_name(path) == script_file;
  };
  if (o.have_tones) {
    const std::string tones_file = final_name(o.tones_path);
    const auto same = [&](const std::string& path) { return !tones_file.empty() && final_name(path) == tones_file; };
    if (is_script(o.tones_path)) {
      return fail(names.tones + ": cannot write the tones: it is the script");
    }
    for (const hv::sim::Command& c : plan.commands) {
      if (c.kind == hv::sim::Command::Kind::shot && same(c.file)) {
        return fail(names.tones + ": cannot write the tones: the shot on line " + std::to_string(c.line) +
                    " writes there too");
      }
    }
  }
  try {
    // For a plain file this opens a temporary beside the target, which stays as it is until commit
    // renames the new one over it.
    out.tones.emplace(o.tones_path);
  } catch (const hv::sim::WriteError& e) {
    return fail(names.tones + ": cannot write the tones: " + e.reason);
  }
  for (const hv::sim::Command& c : plan.commands) {
    if (c.kind != hv::sim::Command::Kind::shot) continue;
    try {
      // Follows the links and tests that the folder can be written to, but makes no file;
      // write_shot does that when the shot is due.
      hv::sim::check_target(c.file);
    } catch (const hv::sim::WriteError& e) {
      return fail(names.at_line(c.line) + "cannot write the shot " + hv::sim::in_quotes(c.file) + ": " + e.reason);
    }
    if (is_script(c.file)) {
      return fail(names.at_line(c.line) + "cannot write the shot " + hv::sim::in_quotes(c.file) + ": it is the script");
    }
    // Pushed in the order of the plan, which schedule relies on to find each shot by its number.
    out.shots.push_back(Shot{c.file, c.line, false});
  }
  return {};
}

// The script's commands into the host's schedule, the plan emptied.
void schedule(ToolHost& host, hv::sim::Plan& plan, std::vector<Shot>& shots, const Names& names) {
  std::size_t next_shot = 0;
  for (const hv::sim::Command& c : plan.commands) {
    switch (c.kind) {
      case hv::sim::Command::Kind::key: host.key_at(c.at_ns, c.ch, c.scan); break;
      case hv::sim::Command::Kind::break_request: host.break_at(c.at_ns); break;
      case hv::sim::Command::Kind::mouse:
        // The screen of that moment: 640 x 350 outside the clock.
        host.action_at(c.at_ns, [x = c.x, y = c.y, line = c.line, &names, &host] {
          const hv::Framebuffer& fb = hv::machine().fb;
          // Positions count from 0: at 640x350 the last pixel is 639 349.
          if (x < fb.width() && y < fb.height()) return;
          char when[32];
          std::snprintf(when, sizeof when, "%.2f s", static_cast<double>(host.now()) / 1e9);
          throw ToolError{names.at_line(line) + "mouse position " + std::to_string(x) + " " + std::to_string(y) +
                          " is outside the screen (" + std::to_string(fb.width()) + "x" + std::to_string(fb.height()) +
                          " at " + when + ")"};
        });
        host.mouse_at(c.at_ns, c.x, c.y, c.buttons);
        break;
      case hv::sim::Command::Kind::clock: host.clock_jump_at(c.at_ns, c.clock_s); break;
      case hv::sim::Command::Kind::shot:
        // next_shot advances as the action is made, not as it runs. The action keeps a reference
        // to the vector and an index, so shots must not shrink or be reordered afterwards.
        host.action_at(c.at_ns, [&shots, i = next_shot++, &names] {
          Shot& shot = shots[i];
          try {
            hv::sim::write_shot(shot.file, hv::machine().fb);
          } catch (const hv::sim::WriteError& e) {
            throw ToolError{names.at_line(shot.line) + "cannot write the shot " + hv::sim::in_quotes(shot.file) +
                            ": " + e.reason};
          }
          shot.taken = true;
        });
        break;
      // Needs no event of its own: end_at below sets the end.
      case hv::sim::Command::Kind::end: break;
    }
  }
  host.end_at(plan.end_ns);
  // Swapping with an empty vector gives the storage back, which clear() need not do.
  std::vector<hv::sim::Command>().swap(plan.commands);  // all in the host's schedule now
}

// The program until the script or the program ends; code is the program's exit code.
Exit run(ToolHost& host, const std::vector<Shot>& shots, const Names& names, int& code) {
  bool script_ended = false;
  try {
    code = hv::run_program(host, hv::horavant_program());
  } catch (const hv::SimEnd&) {
    // The script's end leaves run_program by this exception, so code is not assigned and keeps the
    // 0 that main gave it.
    script_ended = true;
  } catch (const ToolError& e) {
    return fail(e.what);
  }
  if (!script_ended) {
    char when[32];
    std::snprintf(when, sizeof when, "%.2f s", static_cast<double>(host.now()) / 1e9);
    for (const Shot& s : shots) {
      if (!s.taken) {
        // The 2 from fail is dropped on purpose: each missing shot is reported, the tones are
        // still committed, and the program's own exit code stands.
        fail(names.at_line(s.line) + "no shot " + hv::sim::in_quotes(s.file) + ": the program ended first, at " + when);
      }
    }
  }
  return {};
}

// The last tone, and the tones file over its target.
Exit commit(ToolHost& host, hv::sim::ToneLog& tones, const Names& names) {
  try {
    // Comes before commit, which closes the stream; a tone still sounding ends at the host's
    // present time.
    host.finish_tone();
    tones.commit();
  } catch (const ToolError& e) {
    return fail(e.what);
  } catch (const hv::sim::WriteError& e) {
    return fail(names.tones + ": cannot write the tones: " + e.reason);
  }
  return {};
}

}  // namespace

// The order of the locals matters: the host refers to the tone log, and its scheduled actions to
// names and out.shots, so these are declared first and destroyed last. A step that returns a code
// before commit leaves a tones file's target untouched, as the log's destructor removes the
// temporary.
int main(int argc, char** argv) {
  Options options;
  if (const Exit e = read_options(argc, argv, options)) return *e;
  const Names names(options);
  hv::sim::Plan plan;
  if (const Exit e = read_plan(options, names, plan)) return *e;
  Outputs out;
  if (const Exit e = check_outputs(options, names, plan, out)) return *e;
  ToolHost host(options.start, *out.tones, names.tones);
  if (!options.zone.empty()) host.follow_zone({hv::zone_utc_seconds, hv::zone_local_time});
  schedule(host, plan, out.shots, names);
  int code = 0;
  if (const Exit e = run(host, out.shots, names, code)) return *e;
  if (const Exit e = commit(host, *out.tones, names)) return *e;
  return code;
}
