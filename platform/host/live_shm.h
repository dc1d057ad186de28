// live_shm.h — a whole screen into an X window through shared memory (MIT-SHM), where the
// server has it: the server reads the pixels from memory it shares with us instead of
// through the socket. The screen goes in bands through one small segment, so the process
// holds no second screen-sized copy; the segment is given back when the screen is in.
#pragma once

#include <cstdint>

struct _XDisplay;
struct _XGC;

namespace zp {

// Puts w×h pixels (0x00RRGGBB words, row-major, on a visual whose pixels they are) at 0,0 of
// the window. False (nothing sent) when the server cannot share memory with us (a remote
// one, or no MIT-SHM): the caller puts them through the socket then.
bool PutThroughSharedMemory(_XDisplay* dpy, unsigned long window, _XGC* gc, void* visual, int depth,
                            const uint32_t* pixels, int w, int h);

}  // namespace zp
