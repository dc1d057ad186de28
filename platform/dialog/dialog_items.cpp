// dialog_items.cpp — the dialog item calls: finding controls by id, their texts, numbers and
// check states. All of them go through the controls' messages, so a module class placed in a
// template answers them as it would answer the messages.
#include <cctype>
#include <cstdio>
#include <string>

#include "core/system.h"
#include "dialog/dialogs.h"
#include "win16.h"

namespace zp {

UINT ParseDlgInt(const char* text, bool isSigned, bool* ok) {
    *ok = false;
    if (!text) return 0;
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    if (isSigned && *p == '-') {
        negative = true;
        ++p;
    }
    if (!std::isdigit(static_cast<unsigned char>(*p))) return 0;
    long value = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        value = value * 10 + (*p - '0');
        if (value > 70000) return 0;  // out of range whatever follows
        ++p;
    }
    while (*p == ' ' || *p == '\t') ++p;
    // Digits must run to the end: "12abc" is not a number (the old platform's reference does
    // not say; rejecting keeps a mistyped speed from being saved as part of itself).
    if (*p != '\0') return 0;
    if (negative) value = -value;
    if (isSigned ? (value < -32768 || value > 32767) : value > 65535) return 0;
    *ok = true;
    return static_cast<UINT>(static_cast<uint16_t>(static_cast<int16_t>(value & 0xFFFF)));
}

}  // namespace zp

using zp::Sys;

HWND GetDlgItem(HWND hDlg, SHORT nIDDlgItem) {
    if (!IsWindow(hDlg)) {
        Sys().trace().Diag("GetDlgItem: bad window 0x%04X", hDlg);
        return 0;
    }
    for (HWND c = GetWindow(hDlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (GetWindowWord(c, GWW_ID) == static_cast<WORD>(nIDDlgItem)) return c;
    return 0;
}

SHORT GetDlgCtrlID(HWND hWnd) {
    if (!IsWindow(hWnd)) {
        Sys().trace().Diag("GetDlgCtrlID: bad window 0x%04X", hWnd);
        return 0;
    }
    return static_cast<SHORT>(GetWindowWord(hWnd, GWW_ID));
}

LONG SendDlgItemMessage(HWND hDlg, SHORT nIDDlgItem, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND c = GetDlgItem(hDlg, nIDDlgItem);
    return c ? SendMessage(c, msg, wParam, lParam) : 0;
}

void SetDlgItemText(HWND hDlg, SHORT nIDDlgItem, LPCSTR lpString) {
    if (HWND c = GetDlgItem(hDlg, nIDDlgItem)) SetWindowText(c, lpString ? lpString : "");
}

SHORT GetDlgItemText(HWND hDlg, SHORT nIDDlgItem, LPSTR lpString, SHORT nMaxCount) {
    if (!lpString || nMaxCount <= 0) return 0;
    lpString[0] = '\0';
    HWND c = GetDlgItem(hDlg, nIDDlgItem);
    return c ? GetWindowText(c, lpString, nMaxCount) : 0;
}

void SetDlgItemInt(HWND hDlg, SHORT nIDDlgItem, UINT uValue, BOOL bSigned) {
    char buf[8];
    if (bSigned)
        std::snprintf(buf, sizeof buf, "%d", static_cast<int>(static_cast<int16_t>(uValue)));
    else
        std::snprintf(buf, sizeof buf, "%u", static_cast<unsigned>(uValue));
    SetDlgItemText(hDlg, nIDDlgItem, buf);
}

UINT GetDlgItemInt(HWND hDlg, SHORT nIDDlgItem, BOOL FAR* lpTranslated, BOOL bSigned) {
    char buf[64];
    bool ok = false;
    UINT v = 0;
    if (GetDlgItem(hDlg, nIDDlgItem)) {
        GetDlgItemText(hDlg, nIDDlgItem, buf, sizeof buf);
        v = zp::ParseDlgInt(buf, bSigned != 0, &ok);
    }
    if (lpTranslated) *lpTranslated = ok ? TRUE : FALSE;
    return ok ? v : 0;
}

void CheckDlgButton(HWND hDlg, SHORT nIDButton, UINT uCheck) {
    SendDlgItemMessage(hDlg, nIDButton, BM_SETCHECK, uCheck, 0);
}

UINT IsDlgButtonChecked(HWND hDlg, SHORT nIDButton) {
    return static_cast<UINT>(SendDlgItemMessage(hDlg, nIDButton, BM_GETCHECK, 0, 0));
}
