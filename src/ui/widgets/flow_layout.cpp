/*
 * Lays out FlowLayout items at their size hints, from the reading start of the parent widget. When
 * wrapping is on, an item that would pass the far edge starts a new row. do_layout both places the
 * items and returns the height they take, so setGeometry and heightForWidth share one calculation.
 * The layout owns its items and deletes them in its destructor. Without wrapping, its size is that
 * of a single row.
 */
#include "ui/widgets/flow_layout.h"

#include <QWidget>

#include <algorithm>

FlowLayout::FlowLayout(QWidget* parent, int margin, int spacing)
    : QLayout(parent), spacing_(spacing) {
    setContentsMargins(margin, margin, margin, margin);
}

// takeAt(0) returns null once the list is empty, which ends the loop.
FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::set_wrap(bool wrap) {
    if (wrap == wrap_) return;
    wrap_ = wrap;
    // The parent re-queries its size, because wrapping changes both sizeHint and
    // hasHeightForWidth.
    invalidate();
    if (QWidget* w = parentWidget()) w->updateGeometry();
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

int FlowLayout::count() const { return static_cast<int>(items_.size()); }

QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const { return {}; }

// The height depends on the width only when rows can wrap.
bool FlowLayout::hasHeightForWidth() const { return wrap_; }

// Measures without placing; only the width of the rect matters.
int FlowLayout::heightForWidth(int width) const { return do_layout(QRect(0, 0, width, 0), false); }

QSize FlowLayout::one_row_size() const {
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : items_) {
        const QSize hint = item->sizeHint();
        width += hint.width();
        height = std::max(height, hint.height());
    }
    // n items have n - 1 gaps. For example, widths 40, 50 and 60 with spacing 6 give 162 plus the
    // margins.
    if (!items_.isEmpty()) width += spacing_ * (static_cast<int>(items_.size()) - 1);
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

QSize FlowLayout::minimumSize() const {
    if (!wrap_) return one_row_size();
    QSize size;
    // While wrapping, the layout can shrink to its largest single item, and the height then comes
    // from heightForWidth.
    for (const QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const { return wrap_ ? minimumSize() : one_row_size(); }

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    do_layout(rect, true);
}

int FlowLayout::do_layout(const QRect& rect, bool place) const {
    const QMargins m = contentsMargins();
    const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    const QWidget* parent = parentWidget();
    const bool rtl = parent && parent->layoutDirection() == Qt::RightToLeft;

    // Inclusive edges: the right edge is left + width - 1.
    const int left = area.x();
    const int right = area.x() + area.width() - 1;
    int x = rtl ? right : left;
    int y = area.y();
    int row_height = 0;
    bool row_has_item = false;

    for (QLayoutItem* item : items_) {
        const QSize hint = item->sizeHint();
        const int w = hint.width();
        const int h = hint.height();
        if (!rtl) {
            // A row wraps only after it already holds an item, so an item wider than the whole row
            // still gets a row of its own.
            if (wrap_ && row_has_item && x + w > right) {
                x = left;
                y += row_height + spacing_;
                row_height = 0;
                row_has_item = false;
            }
            if (place) item->setGeometry(QRect(QPoint(x, y), hint));
            x += w + spacing_;
        } else {
            if (wrap_ && row_has_item && x - w < left) {
                x = right;
                y += row_height + spacing_;
                row_height = 0;
                row_has_item = false;
            }
            // Right-to-left, x is the item's right boundary, so the item starts w pixels to its
            // left.
            if (place) item->setGeometry(QRect(QPoint(x - w, y), hint));
            x -= w + spacing_;
        }
        row_has_item = true;
        row_height = std::max(row_height, h);
    }
    // The result counts from the rect's top and includes both margins. For example, with margin 4,
    // spacing 6 and rows 20 and 30 px high, the second row starts at 30, giving 30 + 30 + 4 = 64.
    return y + row_height - rect.y() + m.bottom();
}
