// varnek-compare: the reports of many machines side by side, one table per
// probe. One row per case (varnek1) or line (varnek2), one column per group
// of identical reports, and the rows where the reports differ marked.
#include "comparison.h"
#include "fleet.h"
#include "output.h"
#include "printable.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr int allAgree = 0;
constexpr int someDiffer = 1;
constexpr int badUse = 2;

// Text tables wider than this wrap into blocks of columns, unless COLUMNS says otherwise.
constexpr std::size_t defaultWidth = 140;

const char *const usage =
    "usage: varnek-compare [--all] [--html FILE] REPORT|FOLDER...\n"
    "Shows the reports of the probes (varnek1, varnek2, varnek2w) side by side, one table\n"
    "per probe, and marks the rows where they differ. A folder gives every report in it\n"
    "and its subfolders, labelled from the _about.txt files that collect.cmd writes.\n"
    "Identical reports share one column, which lists them.\n"
    "  --all        one column per report, identical or not\n"
    "  --html FILE  also write the comparison as one self-contained HTML page\n"
    "Exit status: 0 all agree, 1 some rows differ, 2 bad use or a named file that is not\n"
    "a report.\n";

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

// On failure a file this run created is removed; one that was there before
// (a device, say) is left alone.
bool writeHtmlFile(const std::string &path, const std::vector<Comparison> &comparisons,
                   const std::vector<std::string> &skipped) {
  std::ostringstream page;
  writeHtmlPage(page, comparisons, skipped);
  const std::string text = page.str();
  const bool existed = std::ifstream(path).is_open();
  errno = 0;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) {
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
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
      std::cout << usage;
      return allAgree;
    } else if (arg == "--all") {
      eachApart = true;
    } else if (arg == "--html") {
      if (a + 1 == argc) {
        return failUse("--html needs a file name");
      }
      if (wantsHtml) {
        return failUse("--html given twice");
      }
      wantsHtml = true;
      htmlPath = argv[++a];
    } else {
      return failUse("unknown option " + printable(arg));
    }
  }
  if (inputs.empty()) {
    return failUse("give two or more reports, or folders of them");
  }

  Fleet fleet;
  std::string error;
  if (!collectFleet(inputs, eachApart, fleet, error)) {
    return fail(error);
  }
  for (const std::string &skip : fleet.skipped) {
    std::cerr << "varnek-compare: skipped " << skip << '\n';
  }
  if (fleet.reports < 2) {
    return failUse("give two or more reports, or folders of them (found " +
                   std::to_string(fleet.reports) + (fleet.reports == 1 ? " report)" : " reports)"));
  }
  std::vector<Comparison> comparisons;
  bool differs = false;
  for (const ReportKind kind : allKinds) {
    std::vector<Column> &columns = fleet.columns[static_cast<std::size_t>(kind)];
    if (!columns.empty()) {
      comparisons.push_back(compareColumns(
          kind, std::move(columns), std::move(fleet.answers[static_cast<std::size_t>(kind)])));
      differs = differs || comparisons.back().differing > 0;
    }
  }
  if (wantsHtml && !writeHtmlFile(htmlPath, comparisons, fleet.skipped)) {
    return fail(printable(htmlPath) + ": cannot write the HTML page" + reason());
  }
  writeTextTables(std::cout, comparisons, textWidth());
  std::cout.flush();
  return differs ? someDiffer : allAgree;
}
