#pragma once

// Sizes given in code are floors, never ceilings: texts are measured in one
// language and shown in another, so a width that fits "Apply" must still grow
// for "تطبيق".

#include <QList>
#include <QSize>

class QTableWidget;
class QWidget;

namespace ui {

// The widget's own text (its text, else its placeholder, else its current
// text), or an empty string for a widget without text.
QString own_text(const QWidget* widget);

// Fixes width and/or height (a value of 0 leaves that dimension alone). A
// widget with text of its own is never fixed below its size hint; a widget
// without text gets exactly the values (a one-pixel divider stays one pixel).
QWidget* pin_size(QWidget* widget, int width, int height);

// Sets the widget's minimum height to `height`, or to what its own text needs
// under the style shown when that is more (an emoji can need more than a
// line of letters). Returns the widget.
QWidget* floor_height(QWidget* widget, int height);

// Fixes every widget of a row to the tallest size hint among them (at least
// `height`) and returns that height. Widths are left alone.
int pin_row(const QList<QWidget*>& widgets, int height = 0);

// Row height from the cell widgets of one table row: max(minimum, tallest +
// padding) when the row has a cell widget, else `minimum`. Sets and returns it.
int fit_row(QTableWidget* table, int row, int minimum = 0, int padding = 8);

// Grows every fixed dimension of a descendant with text that is smaller than
// its size hint. Returns how many dimensions grew.
int unclip(QWidget* root);

// How much larger than its client area a top-level window is: (side, top).
QSize window_chrome();

// The minimum a window may ask for on a screen: the request, clamped to the
// available area less the window chrome (never below 320 × 240).
QSize minimum_within(QSize requested, QSize available, QSize chrome);

// Sets the widget's minimum size, clamped to the primary screen when there is one.
void set_minimum_within_screen(QWidget* widget, int width, int height);

}  // namespace ui
