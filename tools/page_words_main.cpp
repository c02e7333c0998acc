// horavant-page-words TEMPLATE OUT: writes the page's index.html with the program's
// words in it, so that the page says what the program says even when its module
// cannot load. In the template, @HV_PAGE_WORDS@ becomes the words as a JavaScript
// object and @HV_NAME@, @HV_NEEDS_SCRIPT@, @HV_RESTART@ their text for HTML.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "frame/program.hpp"

namespace {

// A string literal that may stand inside a <script> element.
std::string js_string(const std::string& text) {
  std::string out = "\"";
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20 || ch == '<' || ch == '>' || ch == '&') {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

std::string html_text(const std::string& text) {
  std::string out;
  for (const char ch : text) {
    switch (ch) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default: out += ch;
    }
  }
  return out;
}

void replace_all(std::string& text, const std::string& what, const std::string& with) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: horavant-page-words TEMPLATE OUT\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "horavant-page-words: cannot read %s\n", argv[1]);
    return 1;
  }
  std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  const hv::ProgramWords& w = hv::program_words();
  const std::vector<std::pair<const char*, const char*>> words = {
      {"name", w.name},
      {"ended", w.ended},
      {"failed", w.failed},
      {"cannotLoad", w.cannot_load},
      {"needsServer", w.needs_server},
      {"asFile", w.as_file},
      {"restart", w.restart},
  };
  std::string object = "{";
  for (const auto& [key, text] : words) {
    object += std::string(object.size() > 1 ? ", " : "") + key + ": " + js_string(text);
  }
  object += "}";
  replace_all(page, "@HV_PAGE_WORDS@", object);
  replace_all(page, "@HV_NAME@", html_text(w.name));
  replace_all(page, "@HV_NEEDS_SCRIPT@", html_text(w.needs_script));
  replace_all(page, "@HV_RESTART@", html_text(w.restart));

  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << page;
  out.close();
  if (!out) {
    std::fprintf(stderr, "horavant-page-words: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
