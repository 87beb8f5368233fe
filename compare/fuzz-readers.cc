// The fuzz target of varnek-compare's readers and outputs: any bytes, read as
// a report, as an about file and as an earlier result (--since), as the
// program reads the files it is given; then compared with the same report cut
// at half its length, and written in every view (text in columns and by case,
// the page, the JSON), the JSON read back as an earlier result, which must
// give no change since. Built with libFuzzer by the fuzz preset, and with
// fuzz-replay.cc as an ordinary program that runs saved inputs through the
// same function.
#include "about.h"
#include "baseline.h"
#include "columns.h"
#include "comparison.h"
#include "output.h"
#include "report.h"
#include "since.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

Recognition read(std::string_view bytes) {
  ReportText text = splitLines(bytes.substr(0, reportSizeLimit));
  text.tooLong = bytes.size() > reportSizeLimit;
  return recognise(text);
}

// Printable ASCII and line ends only: report bytes never reach the output raw.
bool isPrintableText(const std::string &text) {
  for (const char c : text) {
    if ((c < 0x20 || c > 0x7E) && c != '\n') {
      return false;
    }
  }
  return true;
}

// What --since shows of two collections, in every output, all of it printable.
void writeSince(const Since &since) {
  std::ostringstream text;
  std::ostringstream page;
  std::ostringstream json;
  writeSinceText(text, since, 80);
  writeSinceHtml(page, since);
  writeSinceJson(json, since);
  if (!isPrintableText(text.str()) || !isPrintableText(page.str()) ||
      !isPrintableText(json.str()) || !nlohmann::json::accept(json.str())) {
    std::abort();
  }
}

// The bytes as an earlier result: read, or refused with a message; what is
// read compared with itself gives no change.
void readAsBaseline(std::string_view bytes) {
  std::istringstream in{std::string(bytes)};
  PlatformTable platforms;
  Collection collection;
  std::string error;
  if (!readBaseline(in, platforms, collection, error)) {
    if (error.empty() || !isPrintableText(error)) {
      std::abort();  // a refusal says why, printably
    }
    return;
  }
  const Since since = compareSince("earlier.json", collection, collection, platforms);
  if (since.changed()) {
    std::abort();
  }
  writeSince(since);
}

void writeEveryView(ReportKind kind, std::vector<std::vector<Answer>> reports,
                    const std::shared_ptr<const About> &about) {
  AnswerTable table = answerTable(rowLabels(kind).size());
  const Member member{"path", about ? aboutLabel(*about) : "report", "3221225477", about};
  PlatformTable platforms;
  const std::uint32_t platform = platformOf(platforms, about.get());
  PlatformTable sincePlatforms;
  Sources sources;
  sources.platforms = &sincePlatforms;
  const std::uint32_t source = addSource(sources, about.get());
  std::vector<Column> columns;
  for (std::vector<Answer> &answers : reports) {
    Column column;
    column.cutShort = isCutShort(answers);
    column.unwritten = isUnwritten(answers);
    column.cells = intern(table, std::move(answers));
    column.members.push_back(member);
    countReport(column, platform, about ? about->ansiCodePage : "");
    column.sources.push_back(source);
    columns.push_back(std::move(column));
  }
  std::vector<Comparison> comparisons{
      compareColumns(kind, std::move(columns), std::move(table), std::move(platforms.names))};
  const Comparison &comparison = comparisons.front();
  for (std::size_t r = 0; r < comparison.rows.size(); ++r) {
    std::size_t counted = 0;
    for (const AnswerGroup &group : answerGroups(comparison, r)) {
      counted += group.reports;
      (void)platformsText(platformsOf(comparison, group));
    }
    if (counted != comparison.reports) {
      std::abort();  // every report gives one answer in every row
    }
  }
  const std::vector<std::string> skipped = {"skipped: \"why\""};
  for (const View view : {View::columns, View::cases}) {
    comparisons.front().view = view;
    std::ostringstream text;
    std::ostringstream page;
    std::ostringstream json;
    writeTextTables(text, comparisons, 80);
    writeHtmlPage(page, comparisons, skipped);
    writeJson(json, comparisons, skipped);
    if (!isPrintableText(text.str()) || !isPrintableText(page.str()) ||
        !isPrintableText(json.str()) || !nlohmann::json::accept(json.str())) {
      std::abort();
    }
    // Read back as an earlier result, the JSON gives the same reports: no change since.
    std::istringstream in(json.str());
    Collection before;
    std::string error;
    if (!readBaseline(in, sincePlatforms, before, error)) {
      std::abort();
    }
    const Collection now = collectionOf(comparisons, sources);
    const Since since = compareSince("earlier.json", before, now, sincePlatforms);
    if (since.changed()) {
      std::abort();
    }
    writeSince(since);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char *>(data), size);

  readAsBaseline(bytes);

  Recognition recognition = read(bytes);
  for (const ReportKind kind : allKinds) {
    for (const Answer &answer : recognition.answers[static_cast<std::size_t>(kind)]) {
      if (cellText(answer).size() + cellDetail(answer, kind).size() == 0) {
        std::abort();  // every cell shows something
      }
    }
  }

  About about;
  std::shared_ptr<const About> shared;
  if (readAbout(bytes.substr(0, aboutSizeLimit), about)) {
    const std::string label = aboutLabel(about);
    if (label.empty() || compareVersions(about.windowsVersion, about.windowsVersion) != 0 ||
        compareVersions(about.windowsVersion, "10.0.19045") !=
            -compareVersions("10.0.19045", about.windowsVersion)) {
      std::abort();  // a label names something; the order is antisymmetric
    }
    shared = std::make_shared<const About>(about);
  }

  Recognition half = read(bytes.substr(0, size / 2));
  for (const ReportKind kind : allKinds) {
    const auto k = static_cast<std::size_t>(kind);
    if ((recognition.kinds & kindBit(kind)) == 0) {
      continue;
    }
    std::vector<std::vector<Answer>> reports{std::move(recognition.answers[k])};
    if ((half.kinds & kindBit(kind)) != 0) {
      reports.push_back(std::move(half.answers[k]));
    }
    writeEveryView(kind, std::move(reports), shared);
  }
  return 0;
}
