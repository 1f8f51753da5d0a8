/*
 * Size helpers that treat sizes given in code as floors for widgets with text. own_text decides
 * whether a widget has text at all. pin_size, floor_height, pin_row, fit_row and unclip compare
 * the requested sizes with size hints measured after polishing. The window helpers clamp a
 * requested minimum size to the primary screen, less the window frame and title bar. They fall
 * back to fixed values when no style or screen exists.
 */
#include "ui/widgets/sizing.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyle>
#include <QTableWidget>
#include <QTextEdit>

#include <algorithm>

namespace ui {

QString own_text(const QWidget* widget) {
    if (!widget) return {};
    QString text;
    QString placeholder;
    QString current;
    // For a combo box the placeholder wins over the current text. An editable combo with
    // placeholder "Pick" and current text "Tea" yields "Pick".
    if (auto* b = qobject_cast<const QAbstractButton*>(widget)) {
        text = b->text();
    } else if (auto* l = qobject_cast<const QLabel*>(widget)) {
        text = l->text();
    } else if (auto* e = qobject_cast<const QLineEdit*>(widget)) {
        text = e->text();
        placeholder = e->placeholderText();
    } else if (auto* c = qobject_cast<const QComboBox*>(widget)) {
        if (c->lineEdit()) placeholder = c->lineEdit()->placeholderText();
        // The line edit's placeholder is preferred; the combo's own placeholder is used only when
        // that one is empty.
        if (placeholder.isEmpty()) placeholder = c->placeholderText();
        current = c->currentText();
    } else if (auto* g = qobject_cast<const QGroupBox*>(widget)) {
        text = g->title();
    } else if (auto* t = qobject_cast<const QTextEdit*>(widget)) {
        placeholder = t->placeholderText();
    } else if (auto* p = qobject_cast<const QPlainTextEdit*>(widget)) {
        placeholder = p->placeholderText();
    }
    if (!text.isEmpty()) return text;
    if (!placeholder.isEmpty()) return placeholder;
    return current;
}

QWidget* pin_size(QWidget* widget, int width, int height) {
    if (!widget) return widget;
    if (own_text(widget).isEmpty()) {
        if (width > 0) widget->setFixedWidth(width);
        if (height > 0) widget->setFixedHeight(height);
        return widget;
    }
    // Polishing first applies the style sheet, so the size hint includes its fonts and padding.
    widget->ensurePolished();
    const QSize hint = widget->sizeHint();
    // Width 80 with a hint of 120 fixes the width at 120; with a hint of 60 it stays at 80.
    if (width > 0) widget->setFixedWidth(std::max(width, hint.width()));
    if (height > 0) widget->setFixedHeight(std::max(height, hint.height()));
    return widget;
}

QWidget* floor_height(QWidget* widget, int height) {
    if (!widget) return widget;
    widget->ensurePolished();
    // This uses minimumSizeHint rather than sizeHint, so the floor is the least the content needs,
    // not its preferred height.
    widget->setMinimumHeight(std::max(height, widget->minimumSizeHint().height()));
    return widget;
}

int pin_row(const QList<QWidget*>& widgets, int height) {
    int tallest = height;
    for (QWidget* w : widgets) {
        if (!w) continue;
        w->ensurePolished();
        // Null entries are skipped both when measuring and when fixing the heights.
        tallest = std::max(tallest, w->sizeHint().height());
    }
    for (QWidget* w : widgets)
        if (w) w->setFixedHeight(tallest);
    return tallest;
}

int fit_row(QTableWidget* table, int row, int minimum, int padding) {
    // A null table or a row out of range changes nothing and just returns minimum.
    if (!table || row < 0 || row >= table->rowCount()) return minimum;
    bool any = false;
    int tallest = 0;
    for (int c = 0; c < table->columnCount(); ++c) {
        QWidget* w = table->cellWidget(row, c);
        if (!w) continue;
        any = true;
        w->ensurePolished();
        tallest = std::max(tallest, w->sizeHint().height());
    }
    // Cell widgets 30 and 24 high with padding 8 and minimum 32 give 38. A row with no cell widget
    // gets minimum, whatever its plain items need.
    const int h = any ? std::max(minimum, tallest + padding) : minimum;
    table->setRowHeight(row, h);
    return h;
}

int unclip(QWidget* root) {
    if (!root) return 0;
    int grown = 0;
    const auto children = root->findChildren<QWidget*>();
    for (QWidget* w : children) {
        if (own_text(w).isEmpty()) continue;
        w->ensurePolished();
        const QSize hint = w->sizeHint();
        if (!hint.isValid()) continue;
        const QSize lo = w->minimumSize();
        const QSize hi = w->maximumSize();
        // A dimension grows only when it is truly fixed (min equals max), has a positive maximum
        // and is smaller than the hint. A widget fixed in both dimensions can add two to the
        // count.
        if (lo.height() == hi.height() && hi.height() > 0 && hi.height() < hint.height()) {
            w->setFixedHeight(hint.height());
            ++grown;
        }
        if (lo.width() == hi.width() && hi.width() > 0 && hi.width() < hint.width()) {
            w->setFixedWidth(hint.width());
            ++grown;
        }
    }
    return grown;
}

QSize window_chrome() {
    QStyle* style = QApplication::style();
    // Without a style, the chrome is assumed to be 8 to the side and 32 on top.
    if (!style) return {8, 32};
    const int border = std::max(0, style->pixelMetric(QStyle::PM_DefaultFrameWidth));
    const int title = std::max(0, style->pixelMetric(QStyle::PM_TitleBarHeight));
    // The side is both borders, at least 8; the top is the title bar plus both borders, at least
    // 32. Border 1 and title 20 give (8, 32).
    return {std::max(2 * border, 8), std::max(title + 2 * border, 32)};
}

QSize minimum_within(QSize requested, QSize available, QSize chrome) {
    // A request of 1200×800 on a 1366×728 screen with chrome (8, 32) gives width min(1200, 1358) =
    // 1200 and height min(800, 696) = 696.
    const int w = std::min(requested.width(), std::max(available.width() - chrome.width(), 320));
    const int h = std::min(requested.height(), std::max(available.height() - chrome.height(), 240));
    return {w, h};
}

void set_minimum_within_screen(QWidget* widget, int width, int height) {
    if (!widget) return;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        // With no primary screen, the requested size is used unclamped.
        widget->setMinimumSize(width, height);
        return;
    }
    widget->setMinimumSize(
        minimum_within({width, height}, screen->availableSize(), window_chrome()));
}

}  // namespace ui
