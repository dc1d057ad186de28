// win16/ini.h — private-profile (INI) files (defined in platform/ini/).
//
// Included by win16.h, the one header the module includes.
#pragma once

#include "win16/types.h"

// Private-profile (INI) files, in the platform's settings directory.
UINT GetPrivateProfileInt(LPCSTR lpSection, LPCSTR lpKey, int nDefault, LPCSTR lpFile);
int GetPrivateProfileString(LPCSTR lpSection, LPCSTR lpKey, LPCSTR lpDefault, LPSTR lpReturned,
                            int nSize, LPCSTR lpFile);
BOOL WritePrivateProfileString(LPCSTR lpSection, LPCSTR lpKey, LPCSTR lpValue, LPCSTR lpFile);
