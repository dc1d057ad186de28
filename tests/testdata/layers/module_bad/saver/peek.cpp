/* A module source that reaches past win16.h into the window manager's state. */
#include "win16.h"
#include "saver/bouncer.h"
#include "user/user_state.h"
#include "platform/gdi/gdi.h"

int PeekAtWindows(void)
{
    return 0;
}
