/*
 * Reads an about file's "key: value" lines into an About, then builds a one-line label from it,
 * the platform parts of that label, and sort keys for ordering many about files. readAbout resets
 * the About, matches each line's key against a fixed table, and keeps the trimmed, shortened
 * value; exit statuses and the probes' build are picked out of their own lines. aboutLabel joins
 * the system, architecture, build, code page and computer parts, and readAbout treats an empty
 * label as no about file. aboutOrder copies from and points into an About so compareOrders can
 * sort them, with compareVersions ordering dotted versions part by part.
 */
#include "about.h"

#include "printable.h"

#include <algorithm>
#include <array>
#include <tuple>
#include <utility>

namespace {

// Longer values are cut: a label names a machine, it does not quote a file.
constexpr std::size_t valueLimit = 80;

// Strips spaces and tabs from both ends only; text of nothing but blanks gives an empty view, so "
// \t " and "" read the same.
std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) {
    return {};
  }
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Every stored value passes here: blanks at the ends go first, then printableExcerpt shortens it
// to valueLimit.
std::string value(std::string_view text) { return printableExcerpt(trimmed(text), valueLimit); }

// "varnek1 0, varnek2 0, varnek2w 0": each probe's exit status.
void readExitStatus(std::string_view text, About &about) {
  // Splits at each comma; an item is a probe name, one space, then its status. An item without a
  // space is skipped, as is a name that matches no kind, and a later item for the same probe
  // overwrites the earlier one.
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
  // Leading zeros go first, so "007" equals "7"; "000" leaves an empty view, equal to any other
  // all-zero number. The min keeps npos from reaching remove_prefix.
  a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
  b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
  if (a.size() != b.size()) {
    return a.size() < b.size() ? -1 : 1;
  }
  // At equal lengths, digit strings compare as the numbers do: "19045" before "22631".
  return a.compare(b);
}

// Takes the text up to the first dot and moves the view past it; the last part empties the view,
// so "10.0.22631" gives "10", "0", "22631" and then nothing.
std::string_view nextPart(std::string_view &version) {
  const std::size_t dot = version.find('.');
  const std::string_view part = version.substr(0, dot);
  version = dot == std::string_view::npos ? std::string_view() : version.substr(dot + 1);
  return part;
}

// Only ASCII A to Z change, which makes "AMD64" and "amd64" compare equal.
std::string lowered(std::string text) {
  for (char &c : text) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return text;
}

bool startsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

// Wine, or another system that is not Windows but runs its programs.
bool isCompatibleSystem(const About &about) {
  return !about.system.empty() && about.system != "Windows";
}

// The version that the system is: varnek-facts' with its update build
// revision, else what `ver` said.
std::string ownVersion(const About &about) {
  // Without varnek-facts' system version the `ver` text stands; with it, "10.0.22631" and revision
  // "4460" give "10.0.22631.4460".
  if (about.systemVersion.empty()) {
    return about.windowsVersion;
  }
  return about.updateRevision.empty() ? about.systemVersion
                                      : about.systemVersion + "." + about.updateRevision;
}

// Known versions first, in numeric order.
int versionOrder(std::string_view a, std::string_view b) {
  // An empty version sorts after any known one; two empty ones reach compareVersions, which
  // returns 0 for them.
  if (a.empty() != b.empty()) {
    return a.empty() ? 1 : -1;
  }
  return compareVersions(a, b);
}

// Windows 11 calls itself "Windows 10" in ProductName; its build numbers
// begin at 22000.
std::string windowsName(const About &about) {
  std::string name = about.systemName;
  // The 10 characters of "Microsoft " are dropped: "Microsoft Windows 10 Pro" becomes "Windows 10
  // Pro".
  if (startsWith(name, "Microsoft ")) {
    name.erase(0, 10);
  }
  if (name.empty()) {
    return "Windows";
  }
  std::string_view version = about.systemVersion;
  const std::string_view major = nextPart(version);
  (void)nextPart(version);
  const std::string_view build = nextPart(version);
  // The name must be "Windows 10" alone or followed by a space, with major version 10: "Windows 10
  // Pro" at "10.0.22631" becomes "Windows 11 Pro", while build "19045" leaves it as it is. A build
  // that is not all digits never renames.
  if (startsWith(name, "Windows 10") && (name.size() == 10 || name[10] == ' ') && major == "10" &&
      isDigits(build) && compareNumbers(build, "22000") >= 0) {
    name.replace(0, 10, "Windows 11");
  }
  return name;
}

// "Windows 11 Pro 23H2 10.0.22631.4460", "Wine 8.0 (as Windows 6.1.7601)",
// "10.0.19045.3803" from an about file without varnek-facts' lines.
std::string systemPart(const About &about) {
  std::string version = ownVersion(about);
  // Neither system nor system version: an about file without varnek-facts' lines, labelled by what
  // `ver` gave.
  if (about.system.empty() && about.systemVersion.empty()) {
    return version;
  }
  // An empty system with a known system version also counts as Windows: the name, then the display
  // version and the full version, each only when known.
  if (!isCompatibleSystem(about)) {
    std::string part = windowsName(about);
    for (const std::string &more : {about.displayVersion, version}) {
      if (!more.empty()) {
        part += " " + more;
      }
    }
    return part;
  }
  std::string part = about.system;
  // Wine adds its own version; another compatible system shows its product name in place of its
  // system word when it has one. Either way, the Windows version it presents follows in
  // parentheses.
  if (about.system == "Wine") {
    part += about.wineVersion.empty() ? "" : " " + about.wineVersion;
  } else if (!about.systemName.empty()) {
    part = about.systemName;
  }
  return version.empty() ? part : part + " (as Windows " + version + ")";
}

// "AMD64", "ARM64 (x64 emulated)", "AMD64 (x86 under WoW64)".
std::string architecturePart(const About &about) {
  const std::string &native =
      about.nativeArchitecture.empty() ? about.architecture : about.nativeArchitecture;
  const std::string &process = about.processArchitecture;
  // Equal native and process architectures, in any letter case, or either one unknown, give the
  // native one alone.
  if (process.empty() || native.empty() || lowered(process) == lowered(native)) {
    return native;
  }
  // Only "amd64" is renamed, to "x64"; any other process architecture is shown as written.
  const std::string shownProcess = lowered(process) == "amd64" ? "x64" : process;
  // 32-bit programs of the machine's own family run under WoW64 as they
  // are; every other pairing is emulated.
  const bool sameFamily = (lowered(process) == "x86" && lowered(native) == "amd64") ||
                          (lowered(process) == "arm" && lowered(native) == "arm64");
  // x86 on AMD64 gives "AMD64 (x86 under WoW64)"; AMD64 on ARM64 gives "ARM64 (x64 emulated)".
  return native + " (" + shownProcess + (sameFamily ? " under WoW64)" : " emulated)");
}

// "ANSI 1252 OEM 437": varnek2w's file names are in the ANSI code page.
std::string codePagePart(const About &about) {
  // Either code page may be missing: OEM alone gives "OEM 437".
  std::string part;
  if (!about.ansiCodePage.empty()) {
    part = "ANSI " + about.ansiCodePage;
  }
  if (!about.oemCodePage.empty()) {
    part += (part.empty() ? "OEM " : " OEM ") + about.oemCodePage;
  }
  return part;
}

}  // namespace

bool readAbout(std::string_view bytes, About &about) {
  about = About();
  // The keys whose value is taken whole.
  const std::array<std::pair<std::string_view, std::string *>, 15> plainKeys = {{
      {"computer", &about.computer},
      {"windows version", &about.windowsVersion},
      {"architecture", &about.architecture},
      {"system", &about.system},
      {"system name", &about.systemName},
      {"system version", &about.systemVersion},
      {"edition", &about.edition},
      {"display version", &about.displayVersion},
      {"update build revision", &about.updateRevision},
      {"wine version", &about.wineVersion},
      {"ansi code page", &about.ansiCodePage},
      {"oem code page", &about.oemCodePage},
      {"native architecture", &about.nativeArchitecture},
      {"process architecture", &about.processArchitecture},
      {"collected", &about.collected},
  }};
  // Each line is split at its first colon, so a value may hold colons of its own; after trimming,
  // keys must match the table exactly, in lower case. Lines without a colon are skipped.
  for (const std::string_view line : splitLines(bytes).lines) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) {
      continue;
    }
    const std::string_view key = trimmed(std::string_view(line).substr(0, colon));
    std::string_view text = std::string_view(line).substr(colon + 1);
    std::string *field = nullptr;
    for (const auto &plain : plainKeys) {
      if (key == plain.first) {
        field = plain.second;
      }
    }
    // The build is taken from after the last comma; without a comma, the whole value is the build.
    if (key == "probes") {
      field = &about.build;
      // "varnek 1.0.0, x86_64-mingw-gcc": the build follows the version.
      const std::size_t comma = text.rfind(',');
      text.remove_prefix(comma == std::string_view::npos ? 0 : comma + 1);
    } else if (key == "exit status") {
      // Exit statuses go into their own array; field stays null, so nothing else is set from this
      // line.
      readExitStatus(text, about);
    }
    // A key given with an empty value leaves an earlier value in place.
    if (field != nullptr && !trimmed(text).empty()) {
      *field = value(text);  // a later line says it again: the later holds
    }
  }
  // The label uses none of the exit statuses, the edition or the collection time, so a file
  // holding only those is refused.
  return !aboutLabel(about).empty();
}

std::string aboutLabel(const About &about) {
  std::string label;
  const auto add = [&label](const std::string &part) {
    if (!part.empty()) {
      label += (label.empty() ? "" : " ") + part;
    }
  };
  add(systemPart(about));
  add(architecturePart(about));
  add(about.build);
  add(codePagePart(about));
  add(about.computer);
  return label;
}

std::string aboutSystem(const About &about) { return systemPart(about); }

std::string aboutArchitecture(const About &about) { return architecturePart(about); }

AboutOrder aboutOrder(const About &about) {
  AboutOrder order;
  // Only a compatible system keeps its name and Wine version; for Windows they stay empty and
  // never decide the order.
  order.compatible = isCompatibleSystem(about);
  if (order.compatible) {
    order.system = lowered(about.system);
    order.wineVersion = about.wineVersion;
  }
  order.version = ownVersion(about);
  order.architectures = {
      lowered(about.nativeArchitecture.empty() ? about.architecture : about.nativeArchitecture),
      lowered(about.processArchitecture)};
  // These views point into about's strings, as wineVersion does: the About must stay alive and
  // unchanged while the order is used.
  order.more = {about.build, about.ansiCodePage, about.oemCodePage, about.computer};
  return order;
}

int compareOrders(const AboutOrder &a, const AboutOrder &b) {
  // Windows, including about files without system lines, comes before any compatible system.
  if (a.compatible != b.compatible) {
    return a.compatible ? 1 : -1;
  }
  int order = 0;
  if (a.compatible) {
    order = a.system.compare(b.system);
    if (order == 0) {
      order = versionOrder(a.wineVersion, b.wineVersion);
    }
  }
  if (order == 0) {
    order = versionOrder(a.version, b.version);
  }
  // The remaining keys are compared as whole tuples, architectures first, bytewise, and only when
  // something differs, so equal keys give 0.
  if (order == 0 && (a.architectures != b.architectures || a.more != b.more)) {
    order = std::tie(a.architectures, a.more) < std::tie(b.architectures, b.more) ? -1 : 1;
  }
  // String compares may return any size; this clamps the result to -1, 0 or 1.
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

int compareVersions(std::string_view a, std::string_view b) {
  while (!a.empty() || !b.empty()) {
    // A side that runs out first is the shorter form, so "10.0" comes before "10.0.19045".
    if (a.empty() || b.empty()) {
      return a.empty() ? -1 : 1;
    }
    const std::string_view partA = nextPart(a);
    const std::string_view partB = nextPart(b);
    const bool numberA = isDigits(partA);
    const bool numberB = isDigits(partB);
    int order = 0;
    // Parts made of digits compare as numbers: "6" before "10". A numeric part comes before one
    // that is not, and two non-numeric parts compare bytewise, so "8.0" sorts before "8.0-rc1".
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
