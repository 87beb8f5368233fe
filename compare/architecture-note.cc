#include "architecture-note.h"

#include <cstddef>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace {

// The rows a sentence names before "and N more".
constexpr std::size_t namedRows = 5;

struct Run {
  const Member *member = nullptr;
  std::size_t column = 0;
  std::string name;  // "AMD64", "x86 (WoW64)", "x64 (emulated)"
  bool native = false;
};

std::string lowered(std::string text) {
  for (char &c : text) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return text;
}

// What the build ran as on the machine: its own architecture where it ran
// natively, else the process's and how: 32-bit programs of the machine's own
// family run under WoW64, every other pairing emulated.
Run runOf(const Member &member, std::size_t column) {
  const About &about = *member.about;
  const std::string native =
      lowered(about.nativeArchitecture.empty() ? about.architecture : about.nativeArchitecture);
  const std::string process = lowered(about.processArchitecture);
  Run run{&member, column, {}, false};
  if (process.empty() || process == native) {
    run.name = about.nativeArchitecture.empty() ? about.architecture : about.nativeArchitecture;
    run.native = true;
    return run;
  }
  const bool wow64 =
      (process == "x86" && native == "amd64") || (process == "arm" && native == "arm64");
  run.name = (process == "amd64" ? std::string("x64") : about.processArchitecture) +
             (wow64 ? " (WoW64)" : " (emulated)");
  return run;
}

std::string_view folderOf(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

// "[1,1,2], [1,2,2] and 3 more": the rows where two columns differ.
std::string differingRows(const Comparison &comparison, std::size_t a, std::size_t b) {
  std::string rows;
  std::size_t count = 0;
  for (std::size_t r = 0; r < comparison.rows.size(); ++r) {
    if (comparison.columns[a].cells[r] == comparison.columns[b].cells[r]) {
      continue;
    }
    if (++count <= namedRows) {
      rows += (rows.empty() ? "" : ", ") + comparison.rows[r].label.key;
    }
  }
  if (count > namedRows) {
    rows += " and " + std::to_string(count - namedRows) + " more";
  }
  return rows;
}

}  // namespace

std::vector<std::string> architectureNotes(const Comparison &comparison) {
  // Each machine's runs, machines in the order they first come.
  std::vector<std::vector<Run>> machines;
  std::unordered_map<std::string, std::size_t> machineAt;
  for (std::size_t c = 0; c < comparison.columns.size(); ++c) {
    for (const Member &member : comparison.columns[c].members) {
      if (!member.about || member.about->computer.empty()) {
        continue;
      }
      std::string key = member.about->computer;
      key += '\0';
      key += folderOf(member.path);
      const auto found = machineAt.emplace(std::move(key), machines.size());
      if (found.second) {
        machines.emplace_back();
      }
      machines[found.first->second].push_back(runOf(member, c));
    }
  }
  std::vector<std::string> notes;
  for (std::vector<Run> &runs : machines) {
    if (runs.size() < 2) {
      continue;
    }
    // Two builds of one architecture are told apart by their builds. (Counted,
    // not compared pairwise: a folder of many runs of one computer name is
    // one "machine" here too.)
    std::unordered_map<std::string, std::size_t> named;
    for (const Run &run : runs) {
      ++named[lowered(run.name)];
    }
    for (Run &run : runs) {
      if (named[lowered(run.name)] > 1) {
        run.name += " " + run.member->about->build;
      }
    }
    std::size_t base = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      if (runs[i].native) {
        base = i;
        break;
      }
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
      if (i == base || runs[i].column == runs[base].column) {
        continue;
      }
      const std::string rows = differingRows(comparison, runs[i].column, runs[base].column);
      if (!rows.empty()) {
        notes.push_back("on " + runs[i].member->about->computer + ", " + runs[i].name +
                        " differs from " + runs[base].name + " at " + rows + ".");
      }
    }
  }
  return notes;
}
