#pragma once

// The payment method picker of the till: one large button per method the
// till offers (a picture when the method has one), the current one marked.
// Pressing a button chooses that method and closes.

#include "ui/checkout/checkout_flow.h"

#include <QDialog>
#include <QList>
#include <QString>

class QPushButton;

class PaymentMethodDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int COLUMNS = 3;
    static constexpr int BUTTON_SIZE = 104;  // at least, each way
    static constexpr int ICON_SIZE = 44;

    PaymentMethodDialog(const QList<PosMethodEntry>& entries, const QString& current_code,
                        QWidget* parent = nullptr);

    // The code pressed; empty until a button is pressed.
    const QString& chosen_code() const { return chosen_; }

    // One per entry, in the entries' order.
    const QList<QPushButton*>& method_buttons() const { return buttons_; }
    QPushButton* cancel_button() const { return cancel_; }

private:
    QString chosen_;
    QList<QPushButton*> buttons_;
    QPushButton* cancel_ = nullptr;
};
