// horavant-sim: the program on the simulated host, driven by a script, in virtual time.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "frame/program.hpp"
#include "host/sim/sim_host.hpp"
#include "machine/machine.hpp"
#include "sim_input.hpp"
#include "sim_output.hpp"
#include "sim_script.hpp"

namespace {

constexpr const char* usage = "usage: horavant-sim [--start \"YYYY-MM-DD HH:MM:SS\"] [--tones FILE] SCRIPT\n";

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
  bool have_script = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--start" || a == "--tones") {
      if (i + 1 == argc) {
        std::fputs(usage, stderr);
        return fail(a + " needs a value");
      }
      const std::string value = argv[++i];
      if (a == "--tones") {
        tones_path = value;
        continue;
      }
      std::string why;
      const auto t = hv::sim::parse_start(value, &why);
      if (!t) return fail(why);
      start = *t;
    } else if (a == "--help" || a == "-h") {
      std::fputs(usage, stdout);
      return 0;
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
    shots.push_back(Shot{c.file, c.line, false});
  }

  ToolHost host(start, *tones, tones_name);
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
