/*
 * Declares the category and supplier dialogs. Each exposes its fields and Save button through
 * accessors, plus a public save that validates, calls the inventory service and accepts on
 * success.
 */
#pragma once

// The category and supplier forms of the inventory screen.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class CategoryDialog : public QDialog {
    Q_OBJECT
public:
    // Used when a new category starts and when a stored category has no color.
    static constexpr const char* DEFAULT_COLOR = "#4F7EFF";
    // An empty uuid adds a new category.
    CategoryDialog(QWidget* parent, const QString& category_uuid = QString());

    QLineEdit* name_ar() const { return name_ar_; }
    QLineEdit* name_en() const { return name_en_; }
    QLineEdit* emoji() const { return emoji_; }
    QLineEdit* color() const { return color_; }
    QPushButton* save_button() const { return save_; }
    void choose_image(const QString& path);

    void save();

private:
    void set_color(const QString& color);

    QString uuid_;
    // Path of the picture chosen for the category, empty for none; it is copied only on save.
    QString image_;
    // Last accepted color, the value save sends.
    QString color_value_ = QString::fromLatin1(DEFAULT_COLOR);
    QLineEdit* name_ar_ = nullptr;
    QLineEdit* name_en_ = nullptr;
    QLineEdit* emoji_ = nullptr;
    QLineEdit* color_ = nullptr;
    QPushButton* swatch_ = nullptr;
    QLabel* preview_ = nullptr;
    QPushButton* save_ = nullptr;
};

class SupplierDialog : public QDialog {
    Q_OBJECT
public:
    explicit SupplierDialog(QWidget* parent = nullptr);

    QLineEdit* name() const { return name_; }
    QLineEdit* phone() const { return phone_; }
    QLineEdit* email() const { return email_; }
    QPushButton* save_button() const { return save_; }
    void save();

private:
    QLineEdit* name_ = nullptr;
    QLineEdit* phone_ = nullptr;
    QLineEdit* email_ = nullptr;
    QPushButton* save_ = nullptr;
};
