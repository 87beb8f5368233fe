// The fuzz target of varnek-compare's readers: any bytes, read as a report
// and as an about file, as the program reads the files it is given. Built
// with libFuzzer by the fuzz preset, and with fuzz-replay.cc as an ordinary
// program that runs saved inputs through the same function.
#include "about.h"
#include "comparison.h"
#include "report.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char *>(data), size);

  ReportText text = splitLines(bytes.substr(0, reportSizeLimit));
  text.tooLong = bytes.size() > reportSizeLimit;
  const Recognition recognition = recognise(text);
  for (const ReportKind kind : allKinds) {
    for (const Answer &answer : recognition.answers[static_cast<std::size_t>(kind)]) {
      if (cellText(answer).size() + cellDetail(answer, kind).size() == 0) {
        std::abort();  // every cell shows something
      }
    }
  }

  About about;
  if (readAbout(bytes.substr(0, aboutSizeLimit), about)) {
    const std::string label = aboutLabel(about);
    if (label.empty() || compareVersions(about.windowsVersion, about.windowsVersion) != 0 ||
        compareVersions(about.windowsVersion, "10.0.19045") !=
            -compareVersions("10.0.19045", about.windowsVersion)) {
      std::abort();  // a label names something; the order is antisymmetric
    }
  }
  return 0;
}
