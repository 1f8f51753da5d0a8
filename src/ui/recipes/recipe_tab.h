#pragma once

// A dish's recipe as an editor: whether selling it deducts its ingredients
// or itself, the ingredients with their quantity per portion and cost, a
// card to add one (found by name or barcode as it is typed, so a catalogue of
// any size never fills a list), removing one or all, and the cost of one
// portion. The product dialog shows it as a tab; RecipeDialog alone.

#include "modules/recipes/recipes.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QTimer>
#include <QWidget>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SmartTable;

class RecipeTab : public QWidget {
    Q_OBJECT
public:
    explicit RecipeTab(const QString& product_uuid, QWidget* parent = nullptr);

    void load();
    // Fills the ingredient list from the search text now (it also follows
    // typing after a short pause).
    void search_ingredients();
    void add_line();
    void remove_line();
    void clear_all();

    QLabel* notice_label() const { return notice_; }
    SmartTable* table() const { return table_; }
    QLineEdit* search_edit() const { return search_; }
    QComboBox* ingredient_box() const { return ingredient_; }
    QDoubleSpinBox* quantity_box() const { return quantity_; }
    QLineEdit* notes_edit() const { return notes_; }
    QLabel* cost_label() const { return cost_; }
    QPushButton* add_button() const { return add_; }
    QPushButton* remove_button() const { return remove_; }
    QPushButton* clear_button() const { return clear_; }
    const QList<recipes::RecipeLine>& shown() const { return shown_; }

private:
    QString product_uuid_;
    QList<recipes::RecipeLine> shown_;
    QTimer search_timer_;
    QLabel* notice_ = nullptr;
    SmartTable* table_ = nullptr;
    QLineEdit* search_ = nullptr;
    QComboBox* ingredient_ = nullptr;
    QDoubleSpinBox* quantity_ = nullptr;
    QLineEdit* notes_ = nullptr;
    QLabel* cost_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* remove_ = nullptr;
    QPushButton* clear_ = nullptr;
};

class RecipeDialog : public QDialog {
    Q_OBJECT
public:
    RecipeDialog(QWidget* parent, const QString& product_uuid);
    RecipeTab* tab() const { return tab_; }

private:
    RecipeTab* tab_ = nullptr;
};
