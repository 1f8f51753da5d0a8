#pragma once
// The business profile and its capabilities. Choosing another kind of shop
// applies that profile (its capabilities, categories and words) and shows
// the capabilities it set; keeping the type stores the ticked capabilities.

#include <QGroupBox>
#include <QMap>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

class ProfileGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit ProfileGroup(QWidget* parent = nullptr);

    void load();
    void save();

    QComboBox* type_box() const { return type_; }
    QCheckBox* capability_box(const QString& cap) const { return caps_.value(cap); }
    QPushButton* save_button() const { return save_; }
    QLabel* status_label() const { return status_; }

Q_SIGNALS:
    void saved();

private:
    QComboBox* type_ = nullptr;
    QMap<QString, QCheckBox*> caps_;
    QPushButton* save_ = nullptr;
    QLabel* status_ = nullptr;
};
