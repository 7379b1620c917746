// SPDX-License-Identifier: BSD-2-Clause
#include "bench/paths.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/path_families.h"

namespace bench {

namespace {

std::string path_names(const sorvex::PathFamily& f) {
  std::string names;
  for (int i = 0; i < f.count; ++i) names += (i ? ", " : "") + std::string(f.paths[i].name);
  return names;
}

const sorvex::PathFamily* family_named(const std::string& name) {
  for (const sorvex::PathFamily* f : path_families()) {
    if (name == sorvex::primitive_name(f->id)) return f;
  }
  return nullptr;
}

std::string primitive_names() {
  std::string names;
  for (const sorvex::PathFamily* f : path_families()) names += (names.empty() ? "" : ", ") + std::string(sorvex::primitive_name(f->id));
  return names;
}

const char* reason_text(sorvex::PathReason r) {
  switch (r) {
    case sorvex::PathReason::measured: return "measured";
    case sorvex::PathReason::pinned: return "pinned by SORVEX_PATHS";
    case sorvex::PathReason::switched_off: return "switched off by SORVEX_NO_HW";
  }
  return "?";
}

}  // namespace

const char kPathsHelp[] =
    "Usage: sorvex-cli paths\n"
    "\n"
    "Lists, for every primitive with more than one implementation (path), its\n"
    "paths, which of them this processor supports, the best time of each on a\n"
    "short job, and the path in use with the reason: measured (the fastest,\n"
    "taken only when clearly ahead of the portable path), pinned by\n"
    "SORVEX_PATHS, or switched off by SORVEX_NO_HW.\n"
    "\n"
    "  SORVEX_NO_HW=1                         the portable path everywhere\n"
    "  SORVEX_PATHS=serpent=portable,aes=aesni  pin the named paths\n"
    "\n"
    "A setting that cannot be honoured is refused at start by every command.\n";

const std::vector<const sorvex::PathFamily*>& path_families() {
#define SORVEX_PATH_FAMILY_ADDRESS(id, family) &sorvex::family,
  static const std::vector<const sorvex::PathFamily*> families = {SORVEX_PATH_FAMILIES(SORVEX_PATH_FAMILY_ADDRESS)};
#undef SORVEX_PATH_FAMILY_ADDRESS
  return families;
}

bool path_settings_ok(std::string* message) {
  const auto& families = path_families();
  const sorvex::PathSettingsReport r = sorvex::check_path_settings(families.data(), static_cast<int>(families.size()));
  if (r.problem == sorvex::PathProblem::none) return true;
  const std::string entry = r.entry;
  const std::string name = entry.substr(0, entry.find('='));
  const std::string path = entry.find('=') == std::string::npos ? "" : entry.substr(entry.find('=') + 1);
  const sorvex::PathFamily* f = family_named(name);
  std::string why;
  switch (r.problem) {
    case sorvex::PathProblem::none:
      break;
    case sorvex::PathProblem::malformed:
      why = "not of the form primitive=path, or a primitive named twice";
      break;
    case sorvex::PathProblem::unknown_primitive:
      why = "no primitive \"" + name + "\" with paths (there are " + primitive_names() + ")";
      break;
    case sorvex::PathProblem::unknown_path:
      why = name + " has no path \"" + path + "\" (it has " + (f ? path_names(*f) : std::string("?")) + ")";
      break;
    case sorvex::PathProblem::unsupported_path:
      why = "this processor cannot run the " + name + " path " + path;
      break;
    case sorvex::PathProblem::failed_known_answers:
      why = "the " + name + " path " + path + " failed its known answers here";
      break;
    case sorvex::PathProblem::hardware_off:
      why = "SORVEX_NO_HW is set, so only the portable path can be named";
      break;
  }
  *message = "SORVEX_PATHS: \"" + entry + "\": " + why;
  return false;
}

std::string cpu_line() {
  const sorvex::CpuInfo& cpu = sorvex::process_cpu();
  std::string line = std::string("CPU: ") + cpu.name;
  if (cpu.family != 0) line += " (family " + std::to_string(cpu.family) + ", model " + std::to_string(cpu.model) + ")";
  return line;
}

std::string paths_report() {
  std::string out = cpu_line() + "\n";
  double total_ns = 0;
  // The name column fits the longest name of any family, so every row lines up.
  int width = 0;
  for (const sorvex::PathFamily* f : path_families()) {
    for (int i = 0; i < f->count; ++i) width = std::max(width, static_cast<int>(std::strlen(f->paths[i].name)));
  }
  for (const sorvex::PathFamily* f : path_families()) {
    const sorvex::PathChoice& c = sorvex::path_choice(*f);
    total_ns += c.choice_ns;
    out += "\n" + std::string(sorvex::primitive_name(f->id)) + ": " + f->paths[c.chosen].name + " (" +
           reason_text(c.reason) + ")\n";
    for (int i = 0; i < f->count; ++i) {
      const sorvex::PathInfo& p = f->paths[i];
      char line[160];
      const char* state = !c.supported[i] ? "not supported by this CPU"
                          : c.ns[i] == 0  ? "not run"
                          : !c.passed[i]  ? "failed its known answers"
                                          : "";
      if (c.ns[i] > 0 && c.passed[i] && c.ns[0] > 0) {
        std::snprintf(line, sizeof line, "  %s %-*s %8.2f us per job, %.2fx portable\n", i == c.chosen ? "*" : " ",
                      width, p.name, c.ns[i] / 1000.0, c.ns[i] / c.ns[0]);
      } else if (c.ns[i] > 0 && c.passed[i]) {
        std::snprintf(line, sizeof line, "  %s %-*s %8.2f us per job\n", i == c.chosen ? "*" : " ", width,
                      p.name, c.ns[i] / 1000.0);
      } else {
        std::snprintf(line, sizeof line, "  %s %-*s %s\n", i == c.chosen ? "*" : " ", width, p.name,
                      state);
      }
      out += line;
    }
  }
  char tail[96];
  std::snprintf(tail, sizeof tail, "\nchoosing took %.2f ms in all\n", total_ns / 1e6);
  return out + tail;
}

}  // namespace bench
