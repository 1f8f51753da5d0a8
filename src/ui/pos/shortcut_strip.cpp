/*
 * Builds the till's strip of product shortcut buttons inside a scroll area. reload() empties the
 * flow layout, asks the till's shortcut hook for the list and adds one coloured button per entry,
 * or a hint label when the list is empty or could not be read. A click emits product_clicked with
 * the product uuid. The button's context menu removes the shortcut through the hook and then
 * rebuilds the strip. resizeEvent picks wrapped rows or a single sideways row from the height, and
 * apply_wrap and fit_content keep the scroll bars and content size in step with that mode.
 */
#include "ui/pos/shortcut_strip.h"

#include "core/i18n/i18n.h"
#include "modules/pos/till_hooks.h"
#include "ui/pos/error_text.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/message_box.h"

#include <QColor>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>

// Scales each RGB channel by factor and truncates toward zero. For example "#3B82F6" at 0.85 gives
// 59→50, 130→110 and 246→209, so the result is "#326ed1". The hover and pressed shades are made
// this way.
QString darken_color(const QString& color, double factor) {
    const QColor c(color);
    const auto channel = [factor](int v) { return static_cast<int>(v * factor); };
    return QColor(channel(c.red()), channel(c.green()), channel(c.blue())).name();
}

// The scroll area takes the content widget through setWidget, and the flow layout is installed on
// that widget. apply_wrap(true) runs while wrap_ is still unset, so the strip starts in wrapped
// mode before any resize arrives.
ShortcutStrip::ShortcutStrip(QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("pos_shortcuts"));
    setFrameShape(QFrame::NoFrame);
    content_ = new QWidget();
    content_->setObjectName(QStringLiteral("pos_shortcuts_content"));
    flow_ = new FlowLayout(content_, 2, 6);
    setWidget(content_);
    apply_wrap(true);
}

bool ShortcutStrip::wrapping() const { return flow_->wrap(); }

// Keeps only the QPushButton widgets, in layout order. The hint label is never included, so a
// strip that shows only the hint returns an empty list.
QList<QPushButton*> ShortcutStrip::buttons() const {
    QList<QPushButton*> out;
    for (int i = 0; i < flow_->count(); ++i)
        if (auto* b = qobject_cast<QPushButton*>(flow_->itemAt(i)->widget())) out.append(b);
    return out;
}

void ShortcutStrip::reload() {
    // takeAt(0) is called until it returns null, which drains the layout from the front.
    while (QLayoutItem* item = flow_->takeAt(0)) {
        // Later: the reload may come from one of these buttons' own menus.
        if (QWidget* w = item->widget()) {
            // hide() removes the widget from view at once. deleteLater() waits to destroy it until
            // control is back in the event loop, so a button whose menu handler is still running
            // stays valid.
            w->hide();
            w->deleteLater();
        }
        // This frees only the layout item wrapper; the widget itself goes through deleteLater
        // above.
        delete item;
    }
    // Any old hint label was one of the items removed above, so the pointer is cleared before a
    // new hint may be created.
    hint_ = nullptr;

    QList<pos::till::Shortcut> shortcuts;
    try {
        shortcuts = pos::till::shortcuts().list_shortcuts();
    } catch (const std::exception&) {
        // An unreadable list shows as no shortcuts.
    }
    // When there are no shortcuts, the hint replaces the buttons. fit_content still runs so that,
    // in one-row mode, the content is sized to the hint.
    if (shortcuts.isEmpty()) {
        hint_ = new QLabel(i18n::tr("pos.no_shortcuts"), content_);
        hint_->setObjectName(QStringLiteral("pos_no_shortcuts"));
        hint_->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 11px;"));
        flow_->addWidget(hint_);
        fit_content();
        return;
    }
    // The currency text is looked up once and reused for every button label.
    const QString currency = i18n::tr("common.currency");
    for (const pos::till::Shortcut& s : shortcuts) {
        // The label uses name_ar when it is non-empty, otherwise name. The same text becomes the
        // tooltip, and the price and currency go on a second line.
        const QString name = s.name_ar.isEmpty() ? s.name : s.name_ar;
        auto* b = new QPushButton(name + u'\n' + s.price.text(2) + u' ' + currency, content_);
        b->setObjectName(QStringLiteral("pos_shortcut_btn"));
        b->setFixedSize(BUTTON_WIDTH, BUTTON_HEIGHT);
        b->setFocusPolicy(Qt::NoFocus);
        b->setCursor(Qt::PointingHandCursor);
        b->setToolTip(name);
        // A category_color that QColor cannot parse, such as an empty string, falls back to a
        // fixed blue.
        const QString bg =
            QColor(s.category_color).isValid() ? s.category_color : QStringLiteral("#3B82F6");
        // Hover uses 85% of the base colour and pressed uses 70%, both computed by darken_color.
        b->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: #FFFFFF; font-weight: bold;"
                           " font-size: 12px; border: none; border-radius: 8px; }"
                           " QPushButton:hover { background: %2; }"
                           " QPushButton:pressed { background: %3; }")
                .arg(bg, darken_color(bg, 0.85), darken_color(bg, 0.70)));
        // The product uuid is captured by value, because the loop's Shortcut does not outlive this
        // iteration.
        connect(b, &QPushButton::clicked, this,
                [this, uuid = s.product_uuid] { Q_EMIT product_clicked(uuid); });
        b->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(b, &QPushButton::customContextMenuRequested, this,
                [this, b, s, name](const QPoint& at) {
                    // exec() blocks in its own event loop. It returns the chosen action, or null
                    // when the menu is dismissed, and any result other than remove leaves the
                    // shortcut alone.
                    QMenu menu(b);
                    QAction* remove =
                        menu.addAction(QStringLiteral("🗑️  ") +
                                       i18n::tr("pos.remove_shortcut", {{"name", name}}));
                    if (menu.exec(b->mapToGlobal(at)) != remove) return;
                    try {
                        pos::till::shortcuts().remove_shortcut(s.shortcut_uuid);
                    } catch (const std::exception& e) {
                        // If removal fails, an alert is shown and the strip is left unchanged.
                        ui::alert(this, pos_ui::error_text(e));
                        return;
                    }
                    // This reload runs inside this button's own handler. The button is only
                    // scheduled for deletion, so b stays usable until the handler returns.
                    reload();
                });
        flow_->addWidget(b);
    }
    fit_content();
}

void ShortcutStrip::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // A height of 104 or more wraps; 103 gives a single scrolling row. Repeated resizes within the
    // same mode change nothing, because apply_wrap returns early.
    apply_wrap(event->size().height() >= WRAP_MIN_HEIGHT);
}

void ShortcutStrip::apply_wrap(bool wrap) {
    // On the first call wrap_ is unset and never equals a bool, so the mode is always applied
    // once.
    if (wrap_ == wrap) return;
    wrap_ = wrap;
    flow_->set_wrap(wrap);
    // Wrapped mode scrolls only vertically; single-row mode scrolls only sideways.
    setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(wrap ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // When resizable, the scroll area fits the content to its viewport so rows wrap at its width.
    // Otherwise the content keeps the size that fit_content gives it.
    setWidgetResizable(wrap);
    fit_content();
}

// In wrapped mode nothing is done, because the resizable scroll area already sizes the content.
void ShortcutStrip::fit_content() {
    // In one row the content keeps its natural size and the area pans sideways.
    if (!flow_->wrap()) content_->resize(flow_->sizeHint());
}
