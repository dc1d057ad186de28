// win16/dialog.h — dialogs, controls, message boxes and the help viewer (defined in
// platform/dialog/).
//
// Included by win16.h, the one header the module includes.
#pragma once

#include "win16/types.h"

// Runs a dialog template of the instance modally; -1 when it cannot be made.
SHORT DialogBox(HINSTANCE hInstance, LPCSTR lpTemplate, HWND hWndParent, FARPROC lpDialogFunc);
void EndDialog(HWND hDlg, SHORT nResult);
BOOL IsDialogMessage(HWND hDlg, LPMSG lpMsg);
LRESULT DefDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
HWND GetDlgItem(HWND hDlg, SHORT nIDDlgItem);
SHORT GetDlgCtrlID(HWND hWnd);
LONG SendDlgItemMessage(HWND hDlg, SHORT nIDDlgItem, UINT msg, WPARAM wParam, LPARAM lParam);
void SetDlgItemText(HWND hDlg, SHORT nIDDlgItem, LPCSTR lpString);
SHORT GetDlgItemText(HWND hDlg, SHORT nIDDlgItem, LPSTR lpString, SHORT nMaxCount);
void SetDlgItemInt(HWND hDlg, SHORT nIDDlgItem, UINT uValue, BOOL bSigned);
UINT GetDlgItemInt(HWND hDlg, SHORT nIDDlgItem, BOOL FAR* lpTranslated, BOOL bSigned);
void CheckDlgButton(HWND hDlg, SHORT nIDButton, UINT uCheck);
UINT IsDlgButtonChecked(HWND hDlg, SHORT nIDButton);
SHORT MessageBox(HWND hWndParent, LPCSTR lpText, LPCSTR lpCaption, UINT uType);
HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious);
HWND GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious);

#define HELP_CONTEXT 0x0001
#define HELP_QUIT 0x0002
#define HELP_INDEX 0x0003
BOOL WinHelp(HWND hWndMain, LPCSTR lpszHelp, UINT uCommand, DWORD dwData);
