// horavant-sim: the program on the simulated host, driven by a script, in virtual time.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "frame/program.hpp"
#include "host/png.hpp"
#include "host/sim/sim_host.hpp"
#include "machine/machine.hpp"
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

bool write_tones(const std::string& path, const hv::SimHost& host) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return false;
  for (const hv::ToneRecord& t : host.tones()) {
    const std::int64_t end = t.end_ns < 0 ? host.now() : t.end_ns;
    std::fprintf(f, "%.4f %.4f %.2f\n", static_cast<double>(t.start_ns) / 1e9, static_cast<double>(end) / 1e9, t.hz);
  }
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  hv::LocalTime start;
  std::string tones_path, script_path;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--start" && i + 1 < argc) {
      const auto t = hv::sim::parse_start(argv[++i]);
      if (!t) return fail(std::string("--start must be \"YYYY-MM-DD HH:MM:SS\", not \"") + argv[i] + "\"");
      start = *t;
    } else if (a == "--tones" && i + 1 < argc) {
      tones_path = argv[++i];
    } else if (a == "--help" || a == "-h") {
      std::fputs(usage, stdout);
      return 0;
    } else if (!a.empty() && a[0] == '-') {
      std::fputs(usage, stderr);
      return fail("unknown option '" + a + "'");
    } else if (script_path.empty()) {
      script_path = a;
    } else {
      std::fputs(usage, stderr);
      return fail("only one script, please");
    }
  }
  if (script_path.empty()) {
    std::fputs(usage, stderr);
    return 2;
  }

  std::ifstream in(script_path, std::ios::binary);
  if (!in) return fail(script_path + ": cannot read the script");
  std::stringstream text;
  text << in.rdbuf();
  std::vector<hv::sim::Command> commands;
  try {
    commands = hv::sim::parse_script(text.str());
  } catch (const hv::sim::ParseError& e) {
    return fail(script_path + ":" + std::to_string(e.line) + ": " + e.what);
  }

  hv::SimHost host(start);
  std::int64_t last = 0;
  bool has_end = false;
  for (const hv::sim::Command& c : commands) {
    last = std::max(last, c.at_ns);
    switch (c.kind) {
      case hv::sim::Command::Kind::key: host.key_at(c.at_ns, c.ch, c.scan); break;
      case hv::sim::Command::Kind::break_request: host.break_at(c.at_ns); break;
      case hv::sim::Command::Kind::mouse: host.mouse_at(c.at_ns, c.x, c.y, c.buttons); break;
      case hv::sim::Command::Kind::shot:
        host.action_at(c.at_ns, [file = c.file] {
          if (!hv::write_png(file, hv::machine().fb)) throw ToolError{file + ": cannot write the shot"};
        });
        break;
      case hv::sim::Command::Kind::end:
        host.end_at(c.at_ns);
        has_end = true;
        break;
    }
  }
  if (!has_end) host.end_at(last);

  int code = 0;
  try {
    code = hv::run_program(host, hv::horavant_program());
  } catch (const hv::SimEnd&) {
    code = 0;
  } catch (const ToolError& e) {
    return fail(e.what);
  }
  if (!tones_path.empty() && !write_tones(tones_path, host)) return fail(tones_path + ": cannot write the tones");
  return code;
}
