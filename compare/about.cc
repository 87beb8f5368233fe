#include "about.h"

#include "printable.h"

#include <algorithm>

namespace {

// Longer values are cut: a label names a machine, it does not quote a file.
constexpr std::size_t valueLimit = 80;

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) {
    return {};
  }
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::string value(std::string_view text) { return printableExcerpt(trimmed(text), valueLimit); }

// "varnek1 0, varnek2 0, varnek2w 0": each probe's exit status.
void readExitStatus(std::string_view text, About &about) {
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    const std::string_view item = trimmed(text.substr(0, comma));
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    const std::size_t space = item.find(' ');
    if (space == std::string_view::npos) {
      continue;
    }
    for (const ReportKind kind : allKinds) {
      if (item.substr(0, space) == kindName(kind)) {
        about.exitStatus[static_cast<std::size_t>(kind)] = value(item.substr(space + 1));
      }
    }
  }
}

bool isDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Whole numbers of any length: without their leading zeros, the shorter is the smaller.
int compareNumbers(std::string_view a, std::string_view b) {
  a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
  b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
  if (a.size() != b.size()) {
    return a.size() < b.size() ? -1 : 1;
  }
  return a.compare(b);
}

std::string_view nextPart(std::string_view &version) {
  const std::size_t dot = version.find('.');
  const std::string_view part = version.substr(0, dot);
  version = dot == std::string_view::npos ? std::string_view() : version.substr(dot + 1);
  return part;
}

}  // namespace

bool readAbout(std::string_view bytes, About &about) {
  about = About();
  for (const std::string_view line : splitLines(bytes).lines) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) {
      continue;
    }
    const std::string_view key = trimmed(std::string_view(line).substr(0, colon));
    std::string_view text = std::string_view(line).substr(colon + 1);
    std::string *field = nullptr;
    if (key == "computer") {
      field = &about.computer;
    } else if (key == "windows version") {
      field = &about.windowsVersion;
    } else if (key == "architecture") {
      field = &about.architecture;
    } else if (key == "probes") {
      field = &about.build;
      // "varnek 1.0.0, x86_64-mingw-gcc": the build follows the version.
      const std::size_t comma = text.rfind(',');
      text.remove_prefix(comma == std::string_view::npos ? 0 : comma + 1);
    } else if (key == "exit status") {
      readExitStatus(text, about);
    }
    if (field != nullptr && !trimmed(text).empty()) {
      *field = value(text);  // a later line says it again: the later holds
    }
  }
  return !aboutLabel(about).empty();
}

std::string aboutLabel(const About &about) {
  std::string label;
  for (const std::string *part :
       {&about.windowsVersion, &about.architecture, &about.build, &about.computer}) {
    if (!part->empty()) {
      label += (label.empty() ? "" : " ") + *part;
    }
  }
  return label;
}

int compareVersions(std::string_view a, std::string_view b) {
  while (!a.empty() || !b.empty()) {
    if (a.empty() || b.empty()) {
      return a.empty() ? -1 : 1;
    }
    const std::string_view partA = nextPart(a);
    const std::string_view partB = nextPart(b);
    const bool numberA = isDigits(partA);
    const bool numberB = isDigits(partB);
    int order = 0;
    if (numberA && numberB) {
      order = compareNumbers(partA, partB);
    } else if (numberA != numberB) {
      order = numberA ? -1 : 1;  // numbers first
    } else {
      order = partA.compare(partB);
    }
    if (order != 0) {
      return order < 0 ? -1 : 1;
    }
  }
  return 0;
}
