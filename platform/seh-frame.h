// A frame-based exception handler around one call, the kind __try/__except
// builds, for the Windows builds' guard and for the frame in which MinGW
// builds run main. Windows calls a frame's handler while it dispatches an
// exception raised inside the call that no frame nearer to the exception
// handled, and only then; a debugger, when one is attached, is told of the
// exception first and passes it on.
#ifndef VARNEK_SEH_FRAME_H
#define VARNEK_SEH_FRAME_H

#include "platform.h"

// What the frame does with an exception: EXCEPTION_EXECUTE_HANDLER takes it,
// EXCEPTION_CONTINUE_SEARCH passes it on to the frames further out,
// EXCEPTION_CONTINUE_EXECUTION resumes where it was raised.
typedef LONG (*ExceptionFilter)(EXCEPTION_POINTERS *exception);

// Runs body(context) inside the frame. Returns true when the body returned;
// false when the filter took an exception: the frames between the exception
// and this one were then unwound, as __except unwinds them (their termination
// handlers ran), and the rest of the body abandoned.
extern "C" bool run_in_frame(void (*body)(void *context), void *context, ExceptionFilter filter);

#endif
