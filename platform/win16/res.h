// win16/res.h — resources of a module instance (defined in platform/res/).
//
// Included by win16.h, the one header the module includes.
#pragma once

#include "win16/types.h"

// Resource types
#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_RCDATA MAKEINTRESOURCE(10)
#define RT_GROUP_ICON MAKEINTRESOURCE(14)

// Resources of a module instance. Names and types match without regard to
// case; a damaged resource is not found or not loaded (0 / NULL).
HRSRC FindResource(HINSTANCE hInstance, LPCSTR lpName, LPCSTR lpType);
HGLOBAL LoadResource(HINSTANCE hInstance, HRSRC hResInfo);
LPSTR LockResource(HGLOBAL hResData);  // NULL on failure; counts a lock
BOOL GlobalUnlock(HGLOBAL hMem);       // undoes one lock; FALSE when none left
BOOL FreeResource(HGLOBAL hResData);   // FALSE on success, as the platform gave it
DWORD SizeofResource(HINSTANCE hInstance, HRSRC hResInfo);
// Copies at most nBufferMax - 1 characters and a zero; 0 when the text is absent.
int LoadString(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int nBufferMax);
