// dialog_internal.h — state and helpers shared by the files of platform/dialog, and by
// nothing else.
//
// The state of a dialog and of each control of ours lives in the window's data slot
// (User::SetExtra), so it goes away with the window. The window procedures reach it through
// the window alone and never need the Dialogs object, which keeps them safe while the system
// is being taken down.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/secret.h"
#include "core/system.h"
#include "dialog/dialogs.h"
#include "user/user.h"
#include "win16.h"

namespace zp {

// The dialog manager of the current system: what DialogBox, MessageBox and WinHelp work on.
inline Dialogs& CurrentDialogs() { return Sys().dialogs(); }

// ---------------------------------------------------------------- dialogs
// What EndDialog leaves for the modal loop; it lives on the loop's stack, so it outlives the
// dialog window (and its state) when the window is destroyed under the loop.
struct ModalRun {
    bool ended = false;
    SHORT result = 0;
};

struct DialogState : WindowExtra {
    FARPROC proc = nullptr;  // the module's dialog procedure, or
    NativeDlgProc native;    // one of the platform's
    HWND owner = 0;
    WORD defId = 0;           // what DM_GETDEFID answers; 0 when there is no default button
    HFONT font = 0;           // the dialog's font (WM_SETFONT / WM_GETFONT)
    HWND savedFocus = 0;      // the control that gets the focus back when the dialog is activated
    ModalRun* run = nullptr;  // the modal loop running the dialog
    int inProc = 0;           // depth of calls into the dialog procedure
};

DialogState* DialogStateOf(HWND dlg);
// The dialog that a control belongs to (hwnd itself when it is a dialog), or 0.
HWND DialogOf(HWND hwnd);

// The dialog window procedure (the class procedure of "#32770"): the dialog procedure first,
// then, when it answers FALSE, the default handling.
LRESULT CALLBACK DialogWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
// The default handling alone (what DefDlgProc gives for a message the procedure left).
LRESULT DialogDefault(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
// Calls the dialog procedure of a dialog; FALSE when there is none.
BOOL CallDialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
// Gives the focus to a control the way the keyboard interface does: an edit field gets its
// whole text selected when selectAll is set; the default-button look follows.
void FocusDialogControl(HWND dlg, HWND ctl, bool selectAll);
// Gives the focus back to the control that had it, or to the first tab stop.
void RestoreDialogFocus(HWND dlg);
// The focus moved to ctl (any window of the dialog): a focused push button is drawn as the
// default; otherwise the default button (DM_GETDEFID) gets the heavy border back.
void UpdateDefaultLook(HWND dlg, HWND focus);
// Changes the default button (DM_SETDEFID).
void SetDefaultId(HWND dlg, WORD id);
// What WM_GETDLGCODE answers for a window (0 for a bad window).
UINT DlgCode(HWND hwnd);

// ---------------------------------------------------------------- controls
struct ControlState : WindowExtra {
    enum class Type : uint8_t { Button, Edit, Static };
    explicit ControlState(Type t) : type(t) {}
    Type type;
    HFONT font = 0;
    bool focused = false;
    // button
    UINT kind = 0;          // BS_ type, low four bits of the style (BM_SETSTYLE changes it)
    int check = 0;          // BM_GETCHECK
    bool pushed = false;    // drawn pressed: mouse held inside, or Space held
    bool tracking = false;  // a mouse press is being followed (capture held)
    bool spaceDown = false;
    // edit: the text of a password field lives only here, never in the window text, and
    // leaves no copy in memory; while the field is a password field the process makes no
    // core dump
    SecretText text;
    std::unique_ptr<NoCoreDumps> noCoreDumps;
    size_t caret = 0, anchor = 0;  // the selection is [min, max) of the two
    size_t limit = 65535;
    char passwordChar = 0;  // 0: shown as typed
    size_t scroll = 0;      // first character shown
    // static
    HICON icon = 0;
};

ControlState* ControlOf(HWND hwnd);
// Makes the state of a control of ours (on its first message) and gives it.
ControlState& NewControl(HWND hwnd, ControlState::Type type);
// Draws a control of ours on the DC of its WM_PAINT, its client area given.
using ControlPainter = void (*)(HDC hdc, HWND hwnd, ControlState& st, const RECT& client);
// What the controls handle alike (drawing.cpp): WM_PAINT (paint is called between BeginPaint
// and EndPaint) and WM_ERASEBKGND (nothing is erased: the paint covers the whole control).
// True, with *result set, when msg was one of them.
bool HandlePaintMessages(HWND hwnd, UINT msg, ControlState& st, ControlPainter paint,
                         LRESULT* result);

LRESULT CALLBACK ButtonWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK EditWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK StaticWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK HelpWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

// Clicks a button of ours as a mouse click would (an auto check box toggles), and tells its
// parent. False when hwnd is not a button of ours.
bool ClickButton(HWND hwnd);

// Draws the caption, frame and system-menu box of a window (the non-client painter).
void PaintNonClient(HWND hwnd, bool active);

// ---------------------------------------------------------------- small helpers
// The text behind a WM_SETTEXT / WM_GETTEXT pointer token.
inline const char* TextParam(LPARAM lp) { return static_cast<const char*>(FarPtr::Resolve(lp)); }
inline char* BufferParam(LPARAM lp) { return static_cast<char*>(FarPtr::Resolve(lp)); }
// Copies text into a WM_GETTEXT buffer of size max; returns the count copied.
LRESULT CopyTextOut(std::string_view text, WPARAM max, LPARAM lp);
// The style of a window.
inline DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }
// The window text as stored by the window manager (no messages).
std::string StoredText(HWND hwnd);
// Sends WM_COMMAND with a control's notification code to its parent.
void Notify(HWND ctl, WORD code);
// Colours of the era.
inline constexpr COLORREF kBlack = RGB(0, 0, 0);
inline constexpr COLORREF kWhite = RGB(255, 255, 255);
inline constexpr COLORREF kFace = RGB(192, 192, 192);
inline constexpr COLORREF kShadow = RGB(128, 128, 128);
inline constexpr COLORREF kNavy = RGB(0, 0, 128);
// Drawing the controls and the frame painter share (drawing.cpp).
// A filled rectangle in a solid colour.
void FillSolid(HDC hdc, int left, int top, int right, int bottom, COLORREF c);
// A dotted focus rectangle (every other pixel inverted... drawn black).
void DrawFocusDots(HDC hdc, const RECT& r);
// Selects the font for drawing (0: the DC keeps the system font); gives what to restore.
HGDIOBJ SelectFontFor(HDC hdc, HFONT font);

// Changes a window's style bits; the window manager keeps its state bits (visible,
// disabled, child, popup).
inline void SetWindowStyleBits(HWND hwnd, DWORD style) { Sys().user().SetStyleBits(hwnd, style); }
// True when proc is a live dialog-procedure instance.
inline bool IsLiveDlgProc(FARPROC proc) { return Sys().user().IsLiveDlgProc(proc); }

}  // namespace zp
