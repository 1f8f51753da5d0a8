/*
 * Builds the till's payment method picker as a titled column holding either a muted notice, when
 * no methods are offered, or a grid of checkable buttons with one per entry, followed by a cancel
 * button. A method button records its entry's code in chosen_ and accepts the dialog. Cancel
 * rejects and leaves chosen_ empty, so callers read chosen_code() only after the dialog returns
 * Accepted.
 */
#include "ui/checkout/payment_method_dialog.h"

#include "core/i18n/i18n.h"

#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

PaymentMethodDialog::PaymentMethodDialog(const QList<PosMethodEntry>& entries,
                                         const QString& current_code, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("payment_method_dialog"));
    const QString title = i18n::tr(QStringLiteral("pos.choose_payment"));
    setWindowTitle(title);
    setLayoutDirection(i18n::get_direction());
    setModal(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(12);

    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("pm_heading"));
    heading->setStyleSheet(QStringLiteral("font-size:15px; font-weight:bold;"));
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);

    // With no entries there are no method buttons, so cancel or closing the window is the only way
    // out and the dialog can only end rejected.
    if (entries.isEmpty()) {
        auto* none = new QLabel(i18n::tr(QStringLiteral("settings.pm_none")), this);
        none->setObjectName(QStringLiteral("label_muted"));
        none->setAlignment(Qt::AlignCenter);
        none->setWordWrap(true);
        column->addWidget(none);
    } else {
        auto* grid = new QGridLayout();
        grid->setSpacing(10);
        for (int i = 0; i < entries.size(); ++i) {
            const PosMethodEntry& e = entries.at(i);
            auto* b = new QPushButton(e.label, this);
            b->setCheckable(true);
            // Only buttons whose code equals current_code start checked and styled as primary; if
            // current_code matches no entry, no button is marked.
            const bool current = e.code == current_code;
            b->setChecked(current);
            b->setObjectName(current ? QStringLiteral("btn_primary") : QStringLiteral("btn_ghost"));
            b->setProperty("method_code", e.code);
            b->setMinimumSize(BUTTON_SIZE, BUTTON_SIZE);
            // No method button is auto-default, so pressing Enter does not choose whichever method
            // happens to have focus.
            b->setAutoDefault(false);
            b->setToolTip(e.label);
            if (!e.image_path.isEmpty()) {
                const QPixmap picture(e.image_path);
                if (!picture.isNull()) {
                    b->setIcon(QIcon(picture));
                    b->setIconSize(QSize(ICON_SIZE, ICON_SIZE));
                }
            }
            // The code is captured by value, so each button still answers its own entry's code
            // after the loop has moved on.
            connect(b, &QPushButton::clicked, this, [this, code = e.code] {
                chosen_ = code;
                accept();
            });
            // Buttons fill rows of COLUMNS from the start of the row; with COLUMNS at 3, the entry
            // at index 4 lands in row 1, column 1.
            grid->addWidget(b, i / COLUMNS, i % COLUMNS);
            buttons_.append(b);
        }
        column->addLayout(grid);
    }

    cancel_ = new QPushButton(i18n::tr(QStringLiteral("common.cancel")), this);
    cancel_->setObjectName(QStringLiteral("btn_ghost"));
    cancel_->setMinimumHeight(36);
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    column->addWidget(cancel_);
}
