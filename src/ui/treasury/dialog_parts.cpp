/*
 * Small builders shared by the treasury dialogs. dialog_frame prepares the dialog and returns its
 * column, the caller adds its fields to that column, and dialog_buttons then appends the cancel
 * and confirm row at the bottom. show_failure turns an exception caught by attempt() into an
 * alert.
 */
#include "ui/treasury/dialog_parts.h"

#include "core/i18n/i18n.h"
#include "ui/widgets/message_box.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace treasury_ui {

QVBoxLayout* dialog_frame(QDialog* d, const QString& object_name, const QString& title,
                          int min_width) {
    d->setObjectName(object_name);
    d->setWindowTitle(title);
    d->setLayoutDirection(i18n::get_direction());
    d->setModal(true);
    d->setMinimumWidth(min_width);
    // Created with the dialog as its parent, so this column becomes the dialog's layout.
    auto* column = new QVBoxLayout(d);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(10);
    return column;
}

QPushButton* dialog_buttons(QDialog* d, QVBoxLayout* column, const QString& text,
                            const QString& object_name) {
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    auto* cancel = new QPushButton(i18n::tr(QStringLiteral("common.cancel")), d);
    cancel->setMinimumHeight(40);
    // Cancel rejects at once. The confirm button is left unconnected, so the caller decides when
    // to accept.
    QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
    auto* ok = new QPushButton(text, d);
    ok->setObjectName(object_name);
    ok->setMinimumHeight(40);
    ok->setDefault(true);
    row->addWidget(cancel);
    // A stretch factor of 1 gives the confirm button the spare width.
    row->addWidget(ok, 1);
    column->addLayout(row);
    return ok;
}

QLabel* plain_label(const QString& text, QWidget* parent, const QString& style) {
    auto* l = new QLabel(text, parent);
    // PlainText stops text that comes from stored data from being read as markup.
    l->setTextFormat(Qt::PlainText);
    if (!style.isEmpty()) l->setStyleSheet(style);
    return l;
}

QLineEdit* text_line(const QString& placeholder, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setPlaceholderText(placeholder);
    e->setMinimumHeight(36);
    return e;
}

void show_failure(QWidget* parent, const std::exception& e) {
    // An AppError already holds a message written for the user. Any other exception's what() text
    // is placed into the common.error_detail text through its err placeholder.
    if (const auto* app = dynamic_cast<const AppError*>(&e)) {
        ui::alert(parent, app->message());
        return;
    }
    ui::alert(parent, i18n::tr(QStringLiteral("common.error_detail"),
                               {{QStringLiteral("err"), QString::fromUtf8(e.what())}}));
}

}  // namespace treasury_ui
