#pragma once
// The label-printing scale's sticker layout, shown while weighed selling is
// on: prefixes, weight or price, digit counts and divisor, with a live
// example sticker (or the hint when the layout cannot make a 13-digit code).

#include <QGroupBox>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class ScaleGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit ScaleGroup(QWidget* parent = nullptr);

    // Shows or hides the group from cap_weight and fills the fields.
    void load();
    void save();

    // The example sticker for these fields, or nothing when they cannot make
    // one (a field not a number, a divisor of 0, digits not adding to 12).
    struct Example {
        QString code;
        QString value;
    };
    static std::optional<Example> example(const QString& prefix, const QString& item_digits,
                                          const QString& value_digits, const QString& divisor);

    QLineEdit* prefix_edit() const { return prefix_; }
    QComboBox* mode_box() const { return mode_; }
    QLineEdit* item_digits_edit() const { return item_digits_; }
    QLineEdit* value_digits_edit() const { return value_digits_; }
    QLineEdit* divisor_edit() const { return divisor_; }
    QLabel* example_label() const { return example_; }
    QPushButton* save_button() const { return save_; }

private:
    void update_example();

    QLineEdit* prefix_ = nullptr;
    QComboBox* mode_ = nullptr;
    QLineEdit* item_digits_ = nullptr;
    QLineEdit* value_digits_ = nullptr;
    QLineEdit* divisor_ = nullptr;
    QLabel* example_ = nullptr;
    QPushButton* save_ = nullptr;
};
