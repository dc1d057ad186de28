// dialogs.h — the dialog manager: modal dialog boxes built from templates, the built-in
// controls (button, edit, static), message boxes, the caption and frame painter, and help.
//
// Sections of the implementation:
//   dialogs.cpp       construction (the system classes), accounting
//   dialog_box.cpp    building a dialog from its template, the modal loop, EndDialog
//   dialog_proc.cpp   the dialog window procedure and its default handling (DefDlgProc)
//   dialog_keys.cpp   IsDialogMessage: Tab, arrows, Enter, Escape, mnemonics; tab/group order
//   dialog_items.cpp  GetDlgItem .. IsDlgButtonChecked
//   button.cpp, edit.cpp, static.cpp   the controls' window procedures and drawing
//   drawing.cpp       what the controls and the frame painter draw alike
//   message_box.cpp   MessageBox, built as a dialog of its own
//   nonclient.cpp     the caption bar, frame and system-menu box of captioned windows
//   help.cpp          WinHelp and the help viewer window
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "win16.h"

namespace zp {

class System;
struct Holdings;
struct DialogTemplate;

// Class names of the dialog manager's own window classes (system classes: every instance
// finds them and they are not the module's).
inline constexpr const char* kDialogClass = "#32770";
inline constexpr const char* kButtonClass = "button";
inline constexpr const char* kEditClass = "edit";
inline constexpr const char* kStaticClass = "static";
inline constexpr const char* kHelpClass = "#HelpViewer";

// A dialog procedure of the platform itself (message boxes, tests), instead of a module
// procedure instance.
using NativeDlgProc = std::function<BOOL(HWND, UINT, WPARAM, LPARAM)>;

class Dialogs {
public:
    // Registers the system classes and installs the caption and frame painter.
    explicit Dialogs(System& sys);
    // Closes a help viewer that is still open.
    ~Dialogs();
    Dialogs(const Dialogs&) = delete;
    Dialogs& operator=(const Dialogs&) = delete;

    // Dialogs, boxes and their fonts live only while they run, so nothing of theirs persists.
    // The help viewer's window counts (through User) while a window that opened it is alive
    // and has not quit it; once all of them are gone without quitting, the viewer is the
    // platform's own (as the old help program was a task of its own): it is taken out of
    // the count here and closed when the system ends.
    void Hold(Holdings& h) const;

    // Runs a dialog from an in-memory template with a procedure of our own; used by
    // MessageBox and by tests. traceName is the id shown in the dialog trace lines (empty: no
    // dialog lines); filterCode is what the message-filter hook is told (MSGF_DIALOGBOX or
    // MSGF_MESSAGEBOX). When pixels is true the template's numbers are pixels, not dialog units.
    SHORT RunNative(const DialogTemplate& tpl, HWND owner, NativeDlgProc proc,
                    const std::string& traceName, SHORT filterCode, bool pixels = false);

    // The help viewer: its window and the windows that opened it (WinHelp keeps them).
    struct HelpState {
        HWND window = 0;         // 0 when no viewer is open
        std::set<HWND> callers;  // windows that opened help and have not quit it
    };
    HelpState& help() { return help_; }
    // The help viewer window, 0 when none is open.
    HWND HelpWindow() const { return help_.window; }
    // Called by the viewer when its window goes away (closed by the user or by HELP_QUIT).
    void HelpClosed();

private:
    System& sys_;
    HelpState help_;
};

// Dialog units to pixels for a font's base units, multiplying first.
inline int DluToPixelsX(int x, int baseX) { return x * baseX / 4; }
inline int DluToPixelsY(int y, int baseY) { return y * baseY / 8; }

// Reads a text as GetDlgItemInt does; exposed for tests. Skips leading blanks, takes a '-'
// when signed, then decimal digits up to trailing blanks and the end; anything else, no
// digits, or a value beyond -32768..32767 (signed) / 65535 (unsigned) gives 0 with *ok false.
// A negative value comes back as its 16-bit pattern.
UINT ParseDlgInt(const char* text, bool isSigned, bool* ok);

}  // namespace zp
