/*
 * Draws and hit-tests BarChart. set_bars stores the bars with any non-finite value set to 0, and
 * each query (bar_rect, bar_at, shown_labels, paintEvent) recomputes the same Geometry from the
 * current size and font, so drawing, hover and tooltips agree. geometry() fixes the plot area, a
 * value range that always contains 0, the baseline and each bar's slot, and slot_rect mirrors the
 * order in right-to-left layouts. Mouse tracking keeps hovered_ for the highlight, a left release
 * emits bar_clicked, and tooltip events show tooltip_text.
 */
#include "ui/widgets/bar_chart.h"

#include "utils/format/format.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

constexpr int SIDE_MARGIN = 6;
// For example, a 40 px slot gives a 28 px bar and 12 px of gap.
constexpr double BAR_SHARE = 0.7;  // of each slot; the rest is the gap
constexpr int MAX_BAR_WIDTH = 56;

}  // namespace

BarChart::BarChart(QWidget* parent) : QWidget(parent), color_(QStringLiteral("#4F7EFF")) {
    setObjectName(QStringLiteral("bar_chart"));
    // Tracking delivers move events without a pressed button, which the hover highlight needs.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void BarChart::set_data(const QStringList& labels, const QList<double>& values,
                        const QStringList& tooltips) {
    QList<Bar> bars;
    // Tooltips beyond the end of their list are left empty, so those bars fall back to "label:
    // value".
    const qsizetype n = std::min(labels.size(), values.size());
    bars.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        bars.append(
            Bar{labels.at(i), values.at(i), i < tooltips.size() ? tooltips.at(i) : QString()});
    set_bars(bars);
}

void BarChart::set_bars(const QList<Bar>& bars) {
    bars_ = bars;
    // A value that is not a number would poison the scale of every bar.
    for (Bar& b : bars_)
        if (!std::isfinite(b.value)) b.value = 0;
    // The old hovered index may not exist among the new bars.
    hovered_ = -1;
    update();
}

void BarChart::clear() { set_bars({}); }

void BarChart::set_empty_text(const QString& text) {
    empty_text_ = text;
    update();
}

void BarChart::set_value_format(std::function<QString(double)> format) {
    format_ = std::move(format);
    update();
}

void BarChart::set_tooltips_enabled(bool on) { tooltips_ = on; }

void BarChart::set_bar_color(const QColor& color) {
    color_ = color;
    update();
}

QColor BarChart::bar_color() const { return color_; }

QString BarChart::format(double v) const { return format_ ? format_(v) : fmt_num(v); }

BarChart::Geometry BarChart::geometry() const {
    const QFontMetrics fm = fontMetrics();
    Geometry g;
    // The top band leaves room for the scale figure, and the bottom band for the labels.
    const int top = fm.height() + 4;  // room for the scale's top figure
    const int bottom = fm.height() + 6;
    g.plot = rect().adjusted(SIDE_MARGIN, top, -SIDE_MARGIN, -bottom);
    for (const Bar& b : bars_) {
        // low and high start at 0, so the range always includes zero. For example, with values 5
        // and -2 and a 140 px plot, span is 7 and zero_y is top + 100.
        g.high = std::max(g.high, b.value);
        g.low = std::min(g.low, b.value);
    }
    // With no bars or all zeros, high becomes 1, so span is 1 and the baseline sits at the plot's
    // bottom.
    if (g.high - g.low <= 0) g.high = 1;  // nothing to scale: an empty plot over its baseline
    const double span = g.high - g.low;
    g.zero_y = g.plot.top() + static_cast<int>(std::lround(g.high / span * g.plot.height()));
    g.slot = bars_.isEmpty() ? 0.0 : static_cast<double>(g.plot.width()) / bars_.size();
    return g;
}

QRect BarChart::slot_rect(const Geometry& g, int index) const {
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // For example, with a plot at x 6 that is 300 px wide and three 100 px slots, index 0 starts
    // at 6 left-to-right and at 206 right-to-left.
    const double start = rtl ? g.plot.left() + g.plot.width() - (index + 1) * g.slot
                             : g.plot.left() + index * g.slot;
    const int x0 = static_cast<int>(std::lround(start));
    // Both edges are rounded from the same doubles, so neighbouring slots meet without gaps or
    // overlap.
    const int x1 = static_cast<int>(std::lround(start + g.slot));
    return QRect(x0, g.plot.top(), std::max(1, x1 - x0), g.plot.height());
}

QRect BarChart::bar_rect(int index) const {
    if (index < 0 || index >= count()) return {};
    const Geometry g = geometry();
    const QRect slot = slot_rect(g, index);
    // The width is 70% of the slot, clamped to 1–56 px, so a 100 px slot gives 56. The bar is then
    // centred in its slot.
    const int w = std::clamp(static_cast<int>(g.slot * BAR_SHARE), 1, MAX_BAR_WIDTH);
    const int x = slot.left() + (slot.width() - w) / 2;
    const double v = bars_.at(index).value;
    const double span = g.high - g.low;
    const int h = static_cast<int>(std::lround(std::abs(v) / span * g.plot.height()));
    // A bar that rounds to 0 px gives an empty rect, which paintEvent skips.
    if (h == 0) return {};
    return v > 0 ? QRect(x, g.zero_y - h, w, h) : QRect(x, g.zero_y, w, h);
}

int BarChart::bar_at(const QPoint& pos) const {
    if (bars_.isEmpty()) return -1;
    const Geometry g = geometry();
    if (pos.y() < g.plot.top() || pos.y() > g.plot.bottom()) return -1;
    for (int i = 0; i < count(); ++i)
        if (slot_rect(g, i).contains(pos)) return i;
    return -1;
}

QString BarChart::tooltip_text(int index) const {
    if (index < 0 || index >= count()) return {};
    const Bar& b = bars_.at(index);
    if (!b.tooltip.isEmpty()) return b.tooltip;
    return b.label + QStringLiteral(": ") + format(b.value);
}

int BarChart::label_step(const Geometry& g) const {
    if (g.slot <= 0) return 1;
    const QFontMetrics fm = fontMetrics();
    int widest = 0;
    for (const Bar& b : bars_) widest = std::max(widest, fm.horizontalAdvance(b.label));
    // Counts how many slots the widest label needs with 8 px of padding. For example, a 52 px
    // label over 20 px slots gives ceil(60 / 20) = 3, so every third label is drawn.
    return std::max(1, static_cast<int>(std::ceil((widest + 8) / g.slot)));
}

QList<int> BarChart::shown_labels() const {
    QList<int> shown;
    const int step = label_step(geometry());
    for (int i = 0; i < count(); i += step) shown.append(i);
    return shown;
}

QSize BarChart::sizeHint() const {
    const QFontMetrics fm = fontMetrics();
    // 14 px per bar, but never less than 240 px wide.
    return {std::max(240, count() * 14 + 2 * SIDE_MARGIN), fm.height() * 8};
}

QSize BarChart::minimumSizeHint() const {
    const QFontMetrics fm = fontMetrics();
    return {120, fm.height() * 4};
}

void BarChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Antialiasing stays off so the 1 px lines are crisp; it is switched on only while filling the
    // rounded bars.
    p.setRenderHint(QPainter::Antialiasing, false);
    const Geometry g = geometry();
    const QPalette pal = palette();
    QColor grid = pal.color(QPalette::Mid);
    grid.setAlpha(90);
    const QColor text = pal.color(QPalette::WindowText);
    QColor faint = text;
    faint.setAlpha(150);
    const QFontMetrics fm = fontMetrics();

    bool any = false;
    for (const Bar& b : bars_) any = any || b.value != 0;

    // The scale: a faint line at the top with its figure at the reading start.
    if (any) {
        p.setPen(QPen(grid, 1, Qt::DashLine));
        p.drawLine(g.plot.left(), g.plot.top(), g.plot.right(), g.plot.top());
        p.setPen(faint);
        const QRect top_text(g.plot.left(), 0, g.plot.width(), g.plot.top() - 2);
        // The scale shows the top value, written at the reading start above the plot.
        p.drawText(top_text, Qt::AlignBottom | Qt::AlignLeading, format(g.high));
    }
    p.setPen(QPen(pal.color(QPalette::Mid), 1));
    // The baseline is drawn even when every bar is zero.
    p.drawLine(g.plot.left(), g.zero_y, g.plot.right(), g.zero_y);

    for (int i = 0; i < count(); ++i) {
        const QRect r = bar_rect(i);
        if (r.isEmpty()) continue;
        QColor fill = bars_.at(i).value < 0 ? QColor(QStringLiteral("#EF4444")) : color_;
        if (i == hovered_) fill = fill.lighter(125);
        QPainterPath path;
        // The corner radius is at most 3 px and at most a third of the width, so thin bars keep
        // their shape.
        path.addRoundedRect(QRectF(r), std::min(3.0, r.width() / 3.0),
                            std::min(3.0, r.width() / 3.0));
        p.setRenderHint(QPainter::Antialiasing, true);
        p.fillPath(path, fill);
        p.setRenderHint(QPainter::Antialiasing, false);
    }

    p.setPen(text);
    const int step = label_step(g);
    const int label_top = g.plot.bottom() + 4;
    for (int i = 0; i < count(); i += step) {
        const QRect slot = slot_rect(g, i);
        // Each drawn label gets the width of step slots, centred on its own slot, and is elided to
        // fit.
        const int room = static_cast<int>(g.slot * step);
        const QRect box(slot.center().x() - room / 2, label_top, room, fm.height());
        p.drawText(box, Qt::AlignHCenter | Qt::AlignTop,
                   fm.elidedText(bars_.at(i).label, Qt::ElideRight, room));
    }

    // This also covers a chart with no bars, since any stays false.
    if (!any && !empty_text_.isEmpty()) {
        p.setPen(faint);
        p.drawText(g.plot, Qt::AlignCenter, empty_text_);
    }
}

bool BarChart::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int i = tooltips_ ? bar_at(help->pos()) : -1;
        if (i >= 0)
            QToolTip::showText(help->globalPos(), tooltip_text(i), this);
        else
            QToolTip::hideText();
        // The tooltip event is always consumed; it hides any tooltip when the pointer is off every
        // bar or tooltips are off.
        return true;
    }
    return QWidget::event(event);
}

void BarChart::mouseMoveEvent(QMouseEvent* event) {
    const int i = bar_at(event->position().toPoint());
    // Repaints only when the bar under the pointer changes.
    if (i != hovered_) {
        hovered_ = i;
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void BarChart::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const int i = bar_at(event->position().toPoint());
        if (i >= 0) Q_EMIT bar_clicked(i);
    }
    QWidget::mouseReleaseEvent(event);
}

void BarChart::leaveEvent(QEvent* event) {
    // Leaving the widget clears the highlight.
    if (hovered_ != -1) {
        hovered_ = -1;
        update();
    }
    QWidget::leaveEvent(event);
}

}  // namespace ui
