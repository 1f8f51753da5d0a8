#pragma once

// The packaging units of one product in a dialog of their own (from the
// product dialog and the product list's context menu): the units editor, a
// cancel and a save button. Accepted once the units are stored.

#include "core/money/money.h"

#include <QDialog>

class QPushButton;
class UnitsTab;

class UnitsDialog : public QDialog {
    Q_OBJECT
public:
    UnitsDialog(QWidget* parent, const QString& product_uuid, const QString& name, Money base_price,
                Qty stock);

    UnitsTab* tab() const { return tab_; }
    QPushButton* save_button() const { return save_; }

private:
    void submit();
    UnitsTab* tab_ = nullptr;
    QPushButton* save_ = nullptr;
};
