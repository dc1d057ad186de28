// win16.h — the legacy API surface that the module calls.
//
// This header is the one seam between the two zones of the code: the module
// (frame/, saver/, password/, arrow/), written in the style of a 16-bit
// windowed program, and platform/, the modern C++ layer that emulates the old
// system. Types keep their 16-bit widths: handles, WPARAM, UINT and message
// numbers are 16 bits, LPARAM and LRESULT 32 bits. Numeric constants are the
// old platform's own values.
//
// Each subsystem's calls are declared in a header of its own under win16/ (named after the
// platform folder that defines them), included here; the module includes this file alone.
// A call on a bad handle fails with 0, FALSE or NULL and leaves a diagnostic line in the
// trace.
#pragma once

#include "win16/dialog.h"
#include "win16/gdi.h"
#include "win16/ini.h"
#include "win16/kernel.h"
#include "win16/messages.h"
#include "win16/res.h"
#include "win16/sound.h"
#include "win16/styles.h"
#include "win16/types.h"
#include "win16/user.h"

// What the module passes when it registers with the pen extensions.
#define RPA_DEFAULT 1

// ---------------------------------------------------------------- the module's entry
// Defined by the module; the platform's start-up calls it.
SHORT PASCAL WINMAIN(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpszCmdLine,
                     SHORT nCmdShow);
