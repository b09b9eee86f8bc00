/*
 * Sends Enter to the box's action when one is set; other events go to Fl_Input, and pointer events
 * then get the wait pointer back while the window reports busy.
 */
#include "app/edit_box.h"

#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <FL/Fl_Window.H>

namespace dalvex {

EditBox::EditBox(int x, int y, int width, int height) : Fl_Input(x, y, width, height) {
  textsize(12);
}

int EditBox::handle(int event) {
  if (event == FL_KEYBOARD && enterAction_ &&
      (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter)) {
    // A copy: the action may replace this box's action while it runs.
    const std::function<void()> action = enterAction_;
    action();
    return 1;
  }
  const int handled = Fl_Input::handle(event);
  const bool pointerEvent = event == FL_ENTER || event == FL_MOVE || event == FL_LEAVE;
  // Fl_Input::handle may just have set the text or default pointer, so this overwrites it
  // afterwards.
  if (pointerEvent && isBusy_ && isBusy_() && window() != nullptr) window()->cursor(FL_CURSOR_WAIT);
  return handled;
}

}  // namespace dalvex
