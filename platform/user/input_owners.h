// input_owners.h — which windows own the input: the active window, the keyboard focus and
// the mouse capture. Each is 0 or a live window: a window that is destroyed keeps none of
// them, and a window tree that is destroyed or disabled gives up the focus and the capture.
//
// Private to platform/user; activation.cpp moves them (activation, SetFocus, SetCapture),
// windows.cpp takes them from windows that go, the default procedure gives up the capture
// on WM_CANCELMODE.
#pragma once

#include "win16.h"

namespace zp {

class InputOwners {
public:
    HWND Active() const { return active_; }
    HWND Focus() const { return focus_; }
    HWND Capture() const { return capture_; }

    // Each gives the window that had it before.
    HWND SetActive(HWND h) { return Swap(active_, h); }
    HWND SetFocus(HWND h) { return Swap(focus_, h); }
    HWND SetCapture(HWND h) { return Swap(capture_, h); }

    // The capture goes back to no window, or only when hwnd has it.
    void ReleaseCapture() { capture_ = 0; }
    void ReleaseCaptureOf(HWND hwnd) {
        if (capture_ == hwnd) capture_ = 0;
    }

    // A window tree that goes or is disabled (within(h): h is in it) keeps neither the focus
    // nor the capture. The focus is dropped without messages.
    template <class Within>
    void DropFocusAndCaptureWithin(Within within) {
        if (within(focus_)) focus_ = 0;
        if (within(capture_)) capture_ = 0;
    }
    // A destroyed window keeps nothing.
    void ForgetWindow(HWND hwnd) {
        if (focus_ == hwnd) focus_ = 0;
        if (capture_ == hwnd) capture_ = 0;
        if (active_ == hwnd) active_ = 0;
    }

private:
    static HWND Swap(HWND& owner, HWND h) {
        const HWND old = owner;
        owner = h;
        return old;
    }

    HWND active_ = 0, focus_ = 0, capture_ = 0;
};

}  // namespace zp
