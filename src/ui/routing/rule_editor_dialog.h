#pragma once

// One routing rule of a printer, new or edited: its name, ticket layout,
// trigger, the lines it takes (all, chosen categories or chosen products,
// included or left out), what the ticket shows, copies and printing. A new
// rule may start from a preset.
//
// Ticks are kept per kind: moving the scope from categories to products and
// back keeps the categories that were ticked. Products are listed from a
// search (a shop may hold hundreds of thousands); the ticked ones stay listed
// first whatever the search shows.

#include "modules/printing/printer_rules.h"
#include "modules/printing/printers.h"

#include <QDialog>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class SearchBar;

namespace routing_ui {

struct Preset {
    const char* button_key;
    const char* label_key;
    QStringView layout;
    QStringView scope;
    QStringView mode;
    bool prices;
    bool totals;
    int copies;
    bool auto_print;
};

// The presets a new rule may start from, in the order they are offered.
extern const std::array<Preset, 4> PRESETS;

// How many products the list shows for one search.
inline constexpr int PRODUCT_PAGE = 200;

}  // namespace routing_ui

class RuleEditorDialog : public QDialog {
    Q_OBJECT
public:
    RuleEditorDialog(const printers::Printer& printer,
                     const std::optional<printer_rules::PrinterRule>& rule,
                     QWidget* parent = nullptr);

    // Fills the form from PRESETS[index].
    void apply_preset(int index);
    // The uuid saved, once accepted.
    const QString& saved_uuid() const { return saved_uuid_; }

    const QList<QPushButton*>& preset_buttons() const { return preset_buttons_; }
    QLineEdit* name_edit() const { return name_; }
    QComboBox* layout_box() const { return layout_; }
    QComboBox* trigger_box() const { return trigger_; }
    QComboBox* scope_box() const { return scope_; }
    QComboBox* mode_box() const { return mode_; }
    QLabel* hint_label() const { return hint_; }
    SearchBar* product_search() const { return search_; }
    QListWidget* target_list() const { return targets_; }
    QCheckBox* prices_box() const { return prices_; }
    QCheckBox* totals_box() const { return totals_; }
    QCheckBox* qty_box() const { return qty_; }
    QCheckBox* auto_print_box() const { return auto_print_; }
    QCheckBox* skip_empty_box() const { return skip_empty_; }
    QSpinBox* copies_box() const { return copies_; }
    QPushButton* save_button() const { return save_; }

    // Ticks or unticks the listed entry with this uuid; false when not listed.
    bool set_ticked(const QString& uuid, bool ticked);
    // The uuids ticked for the scope shown (none for "all").
    QStringList ticked() const;

private:
    void sync_form();
    void rebuild_targets();
    void layout_changed();
    void save();
    QString scope_code() const;

    printers::Printer printer_;
    std::optional<printer_rules::PrinterRule> rule_;
    QString saved_uuid_;
    QSet<QString> ticked_categories_;
    QSet<QString> ticked_products_;
    bool rebuilding_ = false;

    QList<QPushButton*> preset_buttons_;
    QLineEdit* name_ = nullptr;
    QComboBox* layout_ = nullptr;
    QComboBox* trigger_ = nullptr;
    QComboBox* scope_ = nullptr;
    QComboBox* mode_ = nullptr;
    QLabel* hint_ = nullptr;
    SearchBar* search_ = nullptr;
    QListWidget* targets_ = nullptr;
    QCheckBox* prices_ = nullptr;
    QCheckBox* totals_ = nullptr;
    QCheckBox* qty_ = nullptr;
    QCheckBox* auto_print_ = nullptr;
    QCheckBox* skip_empty_ = nullptr;
    QSpinBox* copies_ = nullptr;
    QPushButton* save_ = nullptr;
};
