// varnek-compare: the reports of many machines side by side, one table per
// probe. One row per case (varnek1) or line (varnek2), one column per group
// of identical reports, and the rows where the reports differ marked.
#include "baseline.h"
#include "comparison.h"
#include "fleet.h"
#include "output.h"
#include "printable.h"
#include "since.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr int allAgree = 0;
constexpr int someDiffer = 1;
constexpr int badUse = 2;

// As the file of --html or --json: standard output, which then carries it in place of the text.
constexpr const char *standardOutput = "-";

// Text tables wider than this wrap into blocks of columns, unless COLUMNS says otherwise.
constexpr std::size_t defaultWidth = 140;

const char *const usage =
    "usage: varnek-compare [--by-case|--by-column] [--all] [--html FILE] [--json FILE]\n"
    "                      [--since EARLIER.json] REPORT|FOLDER...\n"
    "Shows the reports of the probes (varnek1, varnek2, varnek2w) side by side, one table\n"
    "per probe, and marks the rows where they differ. A folder gives every report in it\n"
    "and its subfolders, labelled from the _about.txt files that collect.cmd writes.\n"
    "Identical reports share one column, which lists them. Where the columns would not\n"
    "fit (over 200 reports, or a table wider than three screens), a probe is shown by\n"
    "case instead: each row's distinct answers, how many reports give each and on which\n"
    "platforms.\n"
    "  --by-case    every probe by case\n"
    "  --by-column  every probe in columns, however many\n"
    "  --all        one column per report, identical or not (in columns unless --by-case)\n"
    "  --html FILE  also write the comparison as one self-contained HTML page\n"
    "  --json FILE  also write the comparison as JSON (docs/compare.md gives its schema)\n"
    "  FILE - writes the page or the JSON to standard output, in place of the text\n"
    "  --since EARLIER.json  first show what changed since an earlier result of --json:\n"
    "               per machine (its computer and build) the rows whose answer changed,\n"
    "               the machines gone and new, and per platform the answers that\n"
    "               appeared and disappeared\n"
    "Exit status: 0 all agree, 1 some rows differ, 2 failed (standard error says why):\n"
    "bad use (an unknown option, fewer than two reports found, or none with --since; a\n"
    "folder that cannot be read gives none), a named file that cannot be read or is\n"
    "neither a report nor an about file, or a page, JSON file or the text that cannot be\n"
    "written. With --since: 0 nothing changed, 1 something did, 2 failed as above or an\n"
    "earlier result that cannot be read.\n";

int fail(const std::string &message) {
  std::cerr << "varnek-compare: " << message << '\n';
  return badUse;
}

int failUse(const std::string &message) {
  std::cerr << "varnek-compare: " << message << '\n' << usage;
  return badUse;
}

std::string reason() {
  return errno != 0 ? ": " + std::generic_category().message(errno) : std::string();
}

std::size_t textWidth() {
  const char *columns = std::getenv("COLUMNS");
  if (columns != nullptr) {
    char *end = nullptr;
    const unsigned long width = std::strtoul(columns, &end, 10);
    if (end != columns && *end == '\0' && width > 0) {
      return width;
    }
  }
  return defaultWidth;
}

// Whether two paths name one file that is there.
bool sameFile(const std::string &a, const std::string &b) {
  std::error_code error;
  return a == b || std::filesystem::equivalent(a, b, error);
}

// On failure a file this run created is removed; one that was there before
// (a device, say) is left alone.
// Written as it is made: a fleet's page is megabytes, and need not be held whole.
bool writeOutputFile(const std::string &path, const std::function<void(std::ostream &)> &write) {
  const bool existed = std::ifstream(path).is_open();
  errno = 0;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) {
    write(out);
    out.close();
  }
  if (!out) {
    const int writeError = errno;
    if (!existed) {
      (void)std::remove(path.c_str());  // the write error is what is reported
    }
    errno = writeError;
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  std::string htmlPath;
  bool wantsHtml = false;
  std::string jsonPath;
  bool wantsJson = false;
  std::string sincePath;
  bool wantsSince = false;
  bool byCase = false;
  bool byColumn = false;
  bool eachApart = false;
  bool optionsEnded = false;
  std::vector<std::string> inputs;
  for (int a = 1; a < argc; ++a) {
    const std::string arg = argv[a];
    if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
      inputs.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help" || arg == "-h") {
      errno = 0;
      if (!(std::cout << usage).flush()) {
        return fail("standard output: cannot write the usage" + reason());
      }
      return allAgree;
    } else if (arg == "--all") {
      eachApart = true;
    } else if (arg == "--by-case" || arg == "--by-column") {
      (arg == "--by-case" ? byCase : byColumn) = true;
      if (byCase && byColumn) {
        return failUse("--by-case and --by-column: give one");
      }
    } else if (arg == "--html" || arg == "--json" || arg == "--since") {
      bool &wanted = arg == "--html" ? wantsHtml : arg == "--json" ? wantsJson : wantsSince;
      if (a + 1 == argc) {
        return failUse(arg + " needs a file name");
      }
      if (wanted) {
        return failUse(arg + " given twice");
      }
      wanted = true;
      (arg == "--html" ? htmlPath : arg == "--json" ? jsonPath : sincePath) = argv[++a];
    } else {
      return failUse("unknown option " + printable(arg));
    }
  }
  if (inputs.empty()) {
    return failUse(wantsSince ? "give reports, or folders of them"
                              : "give two or more reports, or folders of them");
  }
  const bool htmlToOutput = wantsHtml && htmlPath == standardOutput;
  const bool jsonToOutput = wantsJson && jsonPath == standardOutput;
  if (htmlToOutput && jsonToOutput) {
    return failUse("--html - and --json -: only one of them can go to standard output");
  }
  for (const auto &[wanted, path, option] : {std::make_tuple(wantsHtml, &htmlPath, "--html"),
                                             std::make_tuple(wantsJson, &jsonPath, "--json")}) {
    if (wantsSince && wanted && sameFile(*path, sincePath)) {
      return failUse(std::string(option) + " " + printable(*path) +
                     " would overwrite the earlier result that --since reads");
    }
  }

  // The earlier result first: a baseline that cannot be read ends the run
  // before a fleet's files are.
  PlatformTable sincePlatforms;
  Collection before;
  Sources sources;
  std::string error;
  if (wantsSince) {
    std::ifstream in(sincePath, std::ios::binary);
    if (!in) {
      return fail(printable(sincePath) + ": cannot be opened" + reason());
    }
    if (!readBaseline(in, sincePlatforms, before, error)) {
      return fail(printable(sincePath) + ": " + error);
    }
    sources.systemFacts = hasSystemFacts(before);
    sources.platforms = &sincePlatforms;
  }

  // The column view, the page and the JSON list every report; by case, the
  // text lists none, and a fleet's reports are not held for it.
  const bool listsReports = wantsHtml || wantsJson || byColumn || (eachApart && !byCase);
  const std::size_t memberLimit = listsReports ? SIZE_MAX : byCase ? 0 : columnViewReports;
  Fleet fleet;
  if (!collectFleet(inputs, eachApart, memberLimit, wantsSince ? &sources : nullptr, fleet,
                    error)) {
    return fail(error);
  }
  for (const std::string &skip : fleet.skipped) {
    std::cerr << "varnek-compare: skipped " << skip << '\n';
  }
  // Against an earlier result, one machine's reports say what changed on it.
  if (fleet.reports < (wantsSince ? 1U : 2U)) {
    return failUse(std::string(wantsSince ? "give reports" : "give two or more reports") +
                   ", or folders of them (found " + std::to_string(fleet.reports) +
                   (fleet.reports == 1 ? " report)" : " reports)"));
  }
  const std::size_t width = textWidth();
  std::vector<Comparison> comparisons;
  bool differs = false;
  for (const ReportKind kind : allKinds) {
    const auto k = static_cast<std::size_t>(kind);
    std::vector<Column> &columns = fleet.columns[k];
    if (!columns.empty()) {
      comparisons.push_back(compareColumns(kind, std::move(columns), std::move(fleet.answers[k]),
                                           fleet.platforms.names));
      Comparison &comparison = comparisons.back();
      // --all asks for a column per report: it keeps the columns unless --by-case.
      // Past the member limit the columns would not fit anyway.
      if (byCase) {
        comparison.view = View::cases;
      } else if (!byColumn && !eachApart) {
        comparison.crowding =
            fleet.membersListed[k] ? crowdingOf(comparison, width) : Crowding::reports;
        comparison.view = comparison.crowding == Crowding::none ? View::columns : View::cases;
      }
      differs = differs || comparison.differing > 0;
    }
  }
  Collection now;
  Since since;
  if (wantsSince) {
    now = collectionOf(comparisons, sources);
    since = compareSince(printable(sincePath), before, now, sincePlatforms);
  }
  const Since *changes = wantsSince ? &since : nullptr;
  if (wantsHtml && !htmlToOutput && !writeOutputFile(htmlPath, [&](std::ostream &out) {
        writeHtmlPage(out, comparisons, fleet.skipped, changes);
      })) {
    return fail(printable(htmlPath) + ": cannot write the HTML page" + reason());
  }
  if (wantsJson && !jsonToOutput && !writeOutputFile(jsonPath, [&](std::ostream &out) {
        writeJson(out, comparisons, fleet.skipped, changes);
      })) {
    return fail(printable(jsonPath) + ": cannot write the JSON" + reason());
  }
  errno = 0;
  if (htmlToOutput) {
    writeHtmlPage(std::cout, comparisons, fleet.skipped, changes);
  } else if (jsonToOutput) {
    writeJson(std::cout, comparisons, fleet.skipped, changes);
  } else {
    if (changes != nullptr) {
      writeSinceText(std::cout, since, width);
    }
    writeTextTables(std::cout, comparisons, width);
  }
  if (!std::cout.flush()) {
    const char *what = htmlToOutput   ? "the HTML page"
                       : jsonToOutput ? "the JSON"
                                      : "the text tables";
    return fail(std::string("standard output: cannot write ") + what + reason());
  }
  if (wantsSince) {
    return since.changed() ? someDiffer : allAgree;
  }
  return differs ? someDiffer : allAgree;
}
