// POSIX systems have no frame-based termination handlers: the fault is plain.
#include "unwound-fault.h"

void fault_in_frame_with_termination_handler(void (*fault)(), void (* /*on_unwind*/)()) { fault(); }
