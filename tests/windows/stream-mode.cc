// Shows how report_open set up the C runtime's standard output. It prints one
// report line, then writes to the file named by its first argument what the
// stream holds: "the runtime's own mode" (no buffer of its own, as the
// runtime leaves a console: each print gets one for the length of the call),
// "unbuffered" (a buffer of a character or none, as setvbuf's _IONBF gives),
// or "buffered N" (a buffer of N bytes); and whether the runtime's isatty
// calls it a device. Then it ends as a probe does.
#include "platform.h"

#include <io.h>
#include <stdio.h>

#ifdef _UCRT
// The UCRT's stream is opaque; it shows its buffer through this export.
extern "C" errno_t __cdecl _get_stream_buffer_pointers(FILE *stream, char ***base, char ***next,
                                                       int **count);
#endif

namespace {

struct StreamBuffer {
  char *base;  // where the buffer begins; null when there is none
  char *next;  // where the next byte goes
  int count;   // the room left
};

StreamBuffer bufferOf(FILE *stream) {
#ifdef _UCRT
  char **base = nullptr;
  char **next = nullptr;
  int *count = nullptr;
  if (_get_stream_buffer_pointers(stream, &base, &next, &count) != 0) return {nullptr, nullptr, -1};
  return {*base, *next, *count};
#else
  return {stream->_base, stream->_ptr, stream->_cnt};
#endif
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) return 2;
  report_open();
  report_printf("line %d\n", 1);  // eight bytes with its CR LF
  const StreamBuffer buffer = bufferOf(stdout);
  FILE *finding = fopen(argv[1], "w");
  if (finding == nullptr) return 3;
  const int size =
      buffer.base == nullptr ? 0 : static_cast<int>(buffer.next - buffer.base) + buffer.count;
  if (buffer.count < 0) {
    (void)fprintf(finding, "unknown");
  } else if (buffer.base == nullptr) {
    (void)fprintf(finding, "the runtime's own mode");
  } else if (size <= 2) {
    (void)fprintf(finding, "unbuffered");
  } else {
    (void)fprintf(finding, "buffered %d", size);
  }
  (void)fprintf(finding, ", isatty %d\n", _isatty(_fileno(stdout)) != 0 ? 1 : 0);
  (void)fclose(finding);
  return report_close();
}
