#pragma once

// A product's serial numbers as an editor: what the stock, the recorded units
// and the rest hold, every unit of the session's branch with its state and
// warranty, a number field that records a unit on Enter (so a scanner's
// trailing Enter records it), marking a unit faulty or sound again, and
// deleting one. The product dialog shows it as a tab; SerialsDialog alone.

#include "modules/serials/serials.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QWidget>

class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SmartTable;

class SerialsTab : public QWidget {
    Q_OBJECT
public:
    explicit SerialsTab(const QString& product_uuid, QWidget* parent = nullptr);

    void load();
    void add_unit();
    void toggle_faulty();
    void delete_unit();

    QLabel* summary_label() const { return summary_; }
    SmartTable* table() const { return table_; }
    QLineEdit* number_edit() const { return number_; }
    QDoubleSpinBox* cost_box() const { return cost_; }
    QPushButton* add_button() const { return add_; }
    QPushButton* faulty_button() const { return faulty_; }
    QPushButton* delete_button() const { return delete_; }
    const QList<serials::Unit>& shown() const { return shown_; }

private:
    const serials::Unit* selected() const;

    QString product_uuid_;
    QList<serials::Unit> shown_;
    QLabel* summary_ = nullptr;
    SmartTable* table_ = nullptr;
    QLineEdit* number_ = nullptr;
    QDoubleSpinBox* cost_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* faulty_ = nullptr;
    QPushButton* delete_ = nullptr;
};

class SerialsDialog : public QDialog {
    Q_OBJECT
public:
    SerialsDialog(QWidget* parent, const QString& product_uuid);
    SerialsTab* tab() const { return tab_; }

private:
    SerialsTab* tab_ = nullptr;
};

// The label of a unit's state in the current language; an unknown state
// reads as in stock.
QString serial_status_label(const QString& status);
