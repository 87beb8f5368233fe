// The files varnek-compare reads: each read within its size limit, its name
// taken apart as collect.cmd makes it, and folders walked in name order.
#pragma once

#include "report.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// A path as messages and outputs show it: printable, with / between folders
// on every system (a Windows \ before an x would show as \x5C).
std::string shownPath(const std::filesystem::path &path);

// ": " and the system's words for an errno value; empty for 0.
std::string errorReason(int error);

// At most `limit` bytes of the file, and whether it goes on past them; false,
// with why, when it cannot be read.
bool readFile(const std::filesystem::path &path, std::size_t limit, std::string &bytes,
              bool &tooLong, std::string &why);

// What a file's name says, as collect.cmd names them: STEM_varnek1.txt,
// STEM_varnek2.txt, STEM_varnek2w.txt and STEM_about.txt.
struct FileName {
  std::string base;     // the name without its extension
  std::string aboutAt;  // where its about file would be; empty when it has no stem
  KindSet kind = 0;     // the probe the name gives
  bool isAbout = false;
  // An about file's: the last of its reports' names, STEM_varnek2w.EXT.
  std::filesystem::path lastReport;
};

FileName nameOf(const std::filesystem::path &path);

// What a walk through folders does with what it finds.
struct Walk {
  std::function<void(const std::filesystem::path &)> visit;  // each file, as it is found
  std::function<void()> entered;                             // a folder, before its files
  std::function<void()> left;                                // a folder, after them all
};

// Every file below a folder, in name order, but hidden ones (".git",
// ".DS_Store"). Links to folders are not followed, so that no loop can be;
// they, devices and folders that cannot be read go to `skipped`, with why.
void walk(const std::filesystem::path &folder, const Walk &walking,
          std::vector<std::string> &skipped);
