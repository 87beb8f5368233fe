/*
 * Reads files within a size limit, takes a file name apart into its base, its probe and its about
 * file's path without touching the disk, and walks folders depth first in name order. walk calls
 * entered before a folder's entries, visit for each file and left after them, so a caller can keep
 * per-folder state on a stack.
 */
#include "disk.h"

#include "printable.h"
#include "utf8-path.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fstream>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

std::string shownPath(const fs::path &path) { return printable(genericUtf8Of(path)); }

std::string errorReason(int error) {
  return error != 0 ? ": " + std::generic_category().message(error) : std::string();
}

bool readFile(const fs::path &path, std::size_t limit, std::string &bytes, bool &tooLong,
              std::string &why) {
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    why = "cannot be opened" + errorReason(errno);
    return false;
  }
  bytes.clear();
  std::array<char, 1 << 14> chunk{};
  // Reads on until more than limit bytes are held. With limit 10 and a 20-byte file, one read
  // holds 20, tooLong is set and bytes is cut to 10; a file of exactly 10 bytes reads to end of
  // file and is not too long.
  while (bytes.size() <= limit && in) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    bytes.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
  }
  // End of file sets failbit, which only ends the loop; badbit alone is a read failure.
  if (in.bad()) {
    why = "cannot be read" + errorReason(errno);
    return false;
  }
  tooLong = bytes.size() > limit;
  if (tooLong) {
    bytes.resize(limit);
  }
  return true;
}

namespace {

bool endsWith(const std::string &text, const std::string &end) {
  // Strictly longer, so a match always leaves a non-empty stem: a base of just "_about" is no
  // about file.
  return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

FileName nameOf(const fs::path &path) {
  FileName name;
  const std::string file = utf8Of(path.filename());
  const std::size_t dot = file.rfind('.');
  // A leading dot is no extension: ".txt" stays whole as base, while "a.b.txt" gives base "a.b"
  // and extension ".txt".
  name.base = dot != std::string::npos && dot > 0 ? file.substr(0, dot) : file;
  const std::string extension = file.substr(name.base.size());
  std::string stem;
  // A later kind's match overwrites an earlier one, so kind holds one bit at most.
  for (const ReportKind kind : allKinds) {
    const std::string suffix = std::string("_") + kindName(kind);
    if (endsWith(name.base, suffix)) {
      name.kind = kindBit(kind);
      stem = name.base.substr(0, name.base.size() - suffix.size());
    }
  }
  name.isAbout = endsWith(name.base, "_about");
  if (name.isAbout) {
    stem = name.base.substr(0, name.base.size() - 6);
  }
  if (!stem.empty()) {
    name.aboutAt = utf8Of(path.parent_path() / pathOfUtf8(stem + "_about" + extension));
  }
  if (name.isAbout) {
    name.lastReport = path.parent_path() / pathOfUtf8(stem + "_varnek2w" + extension);
  }
  return name;
}

void walk(const fs::path &folder, const Walk &walking, std::vector<std::string> &skipped) {
  walking.entered();
  // Each entry's name and what it is, as the folder listing gives it (which
  // spares a look-up per file), and nothing more: a folder that holds a whole
  // fleet's reports lists tens of thousands. A fleet's list of paths is not kept.
  enum class Kind { subfolder, file, other };
  std::vector<std::pair<fs::path, Kind>> entries;
  std::error_code error;
  // A listing error ends the loop but keeps the entries gathered so far, which are still walked.
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    fs::path name = entry->path().filename();
    if (name.empty() || name.native()[0] == '.') {
      continue;
    }
    std::error_code statusError;
    const bool link = entry->is_symlink(statusError);
    const Kind kind = !link && entry->is_directory(statusError) ? Kind::subfolder
                      : entry->is_regular_file(statusError)     ? Kind::file
                                                                : Kind::other;
    entries.emplace_back(std::move(name), kind);
  }
  if (error) {
    skipped.push_back(shownPath(folder) + ": cannot be read" + errorReason(error.value()));
  }
  std::sort(entries.begin(), entries.end(),
            [](const auto &a, const auto &b) { return a.first < b.first; });
  for (const auto &[name, kind] : entries) {
    const fs::path path = folder / name;
    if (kind == Kind::subfolder) {
      walk(path, walking, skipped);
    } else if (kind == Kind::file) {
      walking.visit(path);
    } else {
      skipped.push_back(shownPath(path) + ": not a file (a link to a folder, or a device)");
    }
  }
  walking.left();
}
