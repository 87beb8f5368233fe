#include "fleet.h"

#include "about.h"
#include "disk.h"
#include "utf8-path.h"

#include <filesystem>
#include <queue>
#include <system_error>
#include <unordered_map>
#include <utility>

namespace fs = std::filesystem;

namespace {

// An about file found in a folder, and the last name a report of its can have.
struct Remembered {
  fs::path lastReport;
  std::string key;
};
struct LaterLast {
  bool operator()(const Remembered &a, const Remembered &b) const {
    return b.lastReport < a.lastReport;
  }
};

struct Collector {
  Grouping grouping;
  // About files by path (null: the file is not one). collect.cmd's about file
  // lies beside its reports and sorts before them ("_about" before
  // "_varnek1"), so the walk forgets one as soon as it passes the last name
  // its reports can have, or leaves the folder: however the reports are laid
  // out, a folder per machine or all in one, the memory they take is that of
  // the few whose reports are still to come, not the fleet's.
  std::unordered_map<std::string, FactsPointer> abouts;
  std::vector<std::priority_queue<Remembered, std::vector<Remembered>, LaterLast>>
      foldersAbouts;  // per folder being walked, the innermost last
};

// The about file at `path`, read from disk where no input gave it.
FactsPointer aboutOnDisk(Collector &collector, const std::string &path) {
  std::string bytes;
  bool tooLong = false;
  std::string why;
  About about;
  FactsPointer facts;
  if (readFile(pathOfUtf8(path), aboutSizeLimit, bytes, tooLong, why) && !tooLong &&
      readAbout(bytes, about)) {
    facts = factsOf(collector.grouping, std::move(about));
  }
  collector.abouts.emplace(path, facts);
  return facts;
}

// Reads one file; false when a named file fails the run.
bool take(Collector &collector, const fs::path &path, bool named, std::vector<std::string> &skipped,
          std::string &error) {
  const FileName name = nameOf(path);
  const auto refuse = [&](const std::string &why) {
    if (named) {
      error = shownPath(path) + ": " + why;
      return false;
    }
    skipped.push_back(shownPath(path) + ": " + why);
    return true;
  };
  std::string bytes;
  bool tooLong = false;
  std::string why;
  if (!readFile(path, name.isAbout ? aboutSizeLimit : reportSizeLimit, bytes, tooLong, why)) {
    return refuse(why);
  }
  if (name.isAbout) {
    About about;
    const bool isAbout = !tooLong && readAbout(bytes, about);
    std::string key = utf8Of(path);
    collector.abouts[key] = isAbout ? factsOf(collector.grouping, std::move(about)) : nullptr;
    if (!named && !collector.foldersAbouts.empty()) {
      collector.foldersAbouts.back().push({name.lastReport, std::move(key)});
    }
    if (!isAbout) {
      return refuse(
          "not an about file: no line gives the computer, the Windows version, the "
          "architecture or the probes' build");
    }
    return true;
  }
  ReportText text = splitLines(bytes);
  text.tooLong = tooLong;
  Recognition recognition = recognise(text);
  if (recognition.kinds == 0) {
    return refuse(recognition.error);
  }
  Arrival report{genericUtf8Of(path), name.base, nullptr, named};
  const auto about = collector.abouts.find(name.aboutAt);
  if (about != collector.abouts.end()) {
    report.facts = about->second;
  } else if (named && !name.aboutAt.empty()) {
    report.facts = aboutOnDisk(collector, name.aboutAt);
  }
  // The name settles it when the text fits either way.
  if ((recognition.kinds & name.kind) != 0) {
    recognition.kinds = name.kind;
  }
  addReport(collector.grouping, std::move(report), std::move(recognition), text.lines.size());
  return true;
}

}  // namespace

bool collectFleet(const std::vector<std::string> &inputs, bool eachApart, std::size_t memberLimit,
                  Sources *sources, Fleet &fleet, std::string &error) {
  Collector collector{startGrouping(eachApart, memberLimit, sources), {}, {}};
  std::vector<std::string> &skipped = fleet.skipped;
  const auto visit = [&](const fs::path &file) {
    // The folder's files come in name order: no file from here on is a report
    // of an about file whose reports' last name is passed.
    auto &remembered = collector.foldersAbouts.back();
    while (!remembered.empty() && remembered.top().lastReport < file) {
      collector.abouts.erase(remembered.top().key);
      remembered.pop();
    }
    (void)take(collector, file, false, skipped, error);  // only a named file fails the run
  };
  const auto entered = [&] { collector.foldersAbouts.emplace_back(); };
  const auto left = [&] {
    for (auto &remembered = collector.foldersAbouts.back(); !remembered.empty(); remembered.pop()) {
      collector.abouts.erase(remembered.top().key);
    }
    collector.foldersAbouts.pop_back();
  };
  const Walk walking{visit, entered, left};
  for (const std::string &input : inputs) {
    const fs::path path(input);
    std::error_code statusError;
    if (fs::is_directory(path, statusError)) {
      walk(path, walking, skipped);
    } else if (!take(collector, path, true, skipped, error)) {
      return false;
    }
  }
  collector.abouts.clear();  // the reports share the ones they need
  return finishGrouping(collector.grouping, fleet, error);
}
