#include "app/toolkit_setup.h"

#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <FL/x.H>

#include <string>

namespace dalvex {

namespace {

// FLTK 1.3 reads its global options (Fl::option) from preference files the
// first time any widget asks for one, and on the way writes them back: the
// user's ~/.fltk/fltk.org/fltk.prefs and, when it may, the machine's
// /etc/fltk/fltk.org/fltk.prefs. Setting an option does the same, since the
// setter reads the files first. The program keeps no files, so the options are
// marked as read before anything asks, and then set to FLTK's own defaults.
//
// The "read" mark is a private static member of Fl. An explicit instantiation
// may name private members (the access rules do not apply there), which is how
// its address gets out: the friend function defined in the instantiated
// class hands it back.
template <unsigned char* Flag>
struct OptionsReadFlagAccess {
  friend unsigned char* FltkOptionsReadFlag() { return Flag; }
};
unsigned char* FltkOptionsReadFlag();
template struct OptionsReadFlagAccess<&Fl::options_read_>;

void UseDefaultOptionsWithoutPreferenceFiles() {
  *FltkOptionsReadFlag() = 1;
  Fl::option(Fl::OPTION_ARROW_FOCUS, false);
  Fl::option(Fl::OPTION_VISIBLE_FOCUS, true);
  Fl::option(Fl::OPTION_DND_TEXT, true);
  Fl::option(Fl::OPTION_SHOW_TOOLTIPS, true);
  Fl::option(Fl::OPTION_FNFC_USES_GTK, true);
}

}  // namespace

void InitialiseToolkit() {
  UseDefaultOptionsWithoutPreferenceFiles();
  fl_open_display();
  Fl::scheme("gtk+");
  // FLTK's Xft fonts draw every glyph of a string from one font, without a
  // fallback: the default sans font has no Chinese, so the widgets' fonts are
  // pointed at a family that has both. The first character of an FLTK font
  // name is its style: " " plain, "B" bold.
  static const std::string plain = std::string(" ") + kWindowFontFamily;
  static const std::string bold = std::string("B") + kWindowFontFamily;
  Fl::set_font(FL_HELVETICA, plain.c_str());
  Fl::set_font(FL_HELVETICA_BOLD, bold.c_str());
}

}  // namespace dalvex
