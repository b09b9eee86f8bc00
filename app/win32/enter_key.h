#pragma once
// Enter in a one-line edit box as a click on a button: the box tells the
// button's parent BN_CLICKED from the button, the very command a click sends,
// so whatever the click does runs, once per press (a held key's repeats do
// nothing). The command is posted, not sent: it runs from the message loop
// once the key's own handling has ended, and the box keeps the focus.
//
// The box takes Enter from the dialog manager (IsDialogMessage, which would
// otherwise turn it into a command for a default button) and swallows the
// character Enter makes, at which a one-line box would beep. Every other key
// reaches the box as before.

#include <windows.h>

namespace dalvex {

// False when the box could not be given the behaviour (it then keeps its own).
bool ClickOnEnter(HWND edit, HWND button);

}  // namespace dalvex
