// Calls fault() inside a frame of the double's own that has a termination
// handler, as platform code with __try/__finally has: when a guard further
// out takes the fault, the system unwinds this frame and the handler calls
// on_unwind() before the guard's own code runs. On platforms without such
// frames fault() is called plainly and on_unwind() never.
#ifndef VARNEK_UNWOUND_FAULT_H
#define VARNEK_UNWOUND_FAULT_H

void fault_in_frame_with_termination_handler(void (*fault)(), void (*on_unwind)());

#endif
