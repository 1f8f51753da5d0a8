#pragma once

// Lots near expiry, for the reports screen and the stock alerts: an alert
// line counting the lots already expired and those expiring within the days
// asked for, and the lots soonest first (expired ones red, the rest of the
// month amber). Empty and deleted lots are left out by the service.

#include "modules/batches/batches.h"

#include <QList>
#include <QWidget>

class QCheckBox;
class QLabel;
class QSpinBox;
class SmartTable;

class ExpiryList : public QWidget {
    Q_OBJECT
public:
    // The reports ask for 90 days.
    explicit ExpiryList(int days = 90, QWidget* parent = nullptr);
    ~ExpiryList() override;

    void load();

    QSpinBox* days_box() const { return days_; }
    QCheckBox* expired_check() const { return expired_; }
    QLabel* alert_label() const { return alert_; }
    SmartTable* table() const { return table_; }
    const QList<batches::ExpiringLot>& shown() const { return shown_; }

private:
    QList<batches::ExpiringLot> shown_;
    QSpinBox* days_ = nullptr;
    QCheckBox* expired_ = nullptr;
    QLabel* alert_ = nullptr;
    SmartTable* table_ = nullptr;
};
