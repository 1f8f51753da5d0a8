#pragma once

// Fonts for printed pictures (receipts, tickets). Thermal printers get text
// as drawn dots, so the font must carry Arabic letters: the shop's Windows
// fonts when present, else the free fonts a Linux machine installs.
//
// Qt's font database exists only in a process with a QGuiApplication;
// without one, loaded_families() is empty and print_font() must not be used.

#include <QFont>
#include <QString>
#include <QStringList>

namespace fonts {

// Font files tried for printed text, best first. Windows paths come first;
// Linux machines fall through to DejaVu Sans and the Noto Arabic faces.
QStringList candidate_files(bool bold);

// True when this process can draw text into an image (a QGuiApplication or
// QApplication exists). Without it Qt crashes on the first font it touches.
bool text_drawing_available();

// The family names of the candidate files that exist and load, in candidate
// order, each once. The first is the face printed text is drawn with; the
// others stand in for letters it lacks. Loaded once per process.
// Empty when nothing loads (or text drawing is unavailable).
QStringList loaded_families(bool bold);

// The font printed text is drawn with, at a pixel size. Falls back to the
// application's default font when no candidate loads.
QFont print_font(int pixel_size, bool bold);

}  // namespace fonts
