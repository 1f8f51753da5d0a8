#pragma once

// Adding or changing one product: names, codes, prices, category, selling
// unit, opening stock (new products), reorder level, weighed selling, expiry
// dates and a picture. Refusals of the catalogue service are shown and the
// dialog stays open with what was typed.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTextEdit;

class ProductDialog : public QDialog {
    Q_OBJECT
public:
    // An empty uuid adds a new product.
    ProductDialog(QWidget* parent, const QString& product_uuid = QString());

    const QString& product_uuid() const { return uuid_; }  // set once a new one is saved

    QLineEdit* name_ar() const { return name_ar_; }
    QLineEdit* name_en() const { return name_en_; }
    QLineEdit* barcode() const { return barcode_; }
    QLineEdit* sku() const { return sku_; }
    QDoubleSpinBox* price() const { return price_; }
    QDoubleSpinBox* cost() const { return cost_; }
    QComboBox* category() const { return category_; }
    QComboBox* unit() const { return unit_; }
    QSpinBox* opening_stock() const { return opening_; }
    QSpinBox* reorder_level() const { return reorder_; }
    QCheckBox* weighed() const { return weighed_; }  // null while weighed selling is off
    QCheckBox* track_expiry() const { return track_expiry_; }
    QDateEdit* production_date() const { return production_; }
    QDateEdit* expiry_date() const { return expiry_; }
    QPushButton* save_button() const { return save_; }
    QPushButton* generate_button() const { return generate_; }
    QLabel* image_preview() const { return preview_; }

    // The picture the save will store (empty: none chosen). Tests set it
    // instead of going through the file dialog.
    void choose_image(const QString& path);
    const QString& chosen_image() const { return image_; }

    // Checks and saves; on success the dialog is accepted.
    void save();

private:
    void load();
    void show_preview(const QString& file);

    QString uuid_;
    QString image_;
    QLineEdit* name_ar_ = nullptr;
    QLineEdit* name_en_ = nullptr;
    QLineEdit* barcode_ = nullptr;
    QPushButton* generate_ = nullptr;
    QLineEdit* sku_ = nullptr;
    QDoubleSpinBox* price_ = nullptr;
    QDoubleSpinBox* cost_ = nullptr;
    QComboBox* category_ = nullptr;
    QComboBox* unit_ = nullptr;
    QSpinBox* opening_ = nullptr;
    QLabel* opening_label_ = nullptr;
    QSpinBox* reorder_ = nullptr;
    QCheckBox* weighed_ = nullptr;
    QCheckBox* track_expiry_ = nullptr;
    QDateEdit* production_ = nullptr;
    QDateEdit* expiry_ = nullptr;
    QLabel* preview_ = nullptr;
    QTextEdit* notes_ = nullptr;
    QPushButton* save_ = nullptr;
};
