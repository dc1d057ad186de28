// win16/kernel.h — the kernel's string functions (defined in platform/kernel/).
//
// Included by win16.h, the one header the module includes.
#pragma once

#include "win16/types.h"

int lstrlen(LPCSTR lpString);
int lstrcmpi(LPCSTR a, LPCSTR b);
int lstrcmp(LPCSTR a, LPCSTR b);
LPSTR lstrcpy(LPSTR dst, LPCSTR src);
LPSTR AnsiUpper(LPSTR lpString);
LPSTR AnsiLower(LPSTR lpString);
// Formats into lpOut (at most 1024 bytes, as the platform limits it).
// Supports %d %u %x %X %c %s with flags, width, and the l size prefix;
// integer arguments without l are 16-bit.
int wsprintf(LPSTR lpOut, LPCSTR lpFormat, ...);
