#pragma once

// What each printer prints: the routing rules of one registered printer as
// cards (edit, switch on or off, delete) and the button that adds a rule.
// A picker at the top switches between the shop's printers; the dialog opens
// on the printer given, else on the first one.
//
//   RoutingRulesEditor editor(this);
//   editor.show_printer(printer_uuid);
//   editor.exec();   // the caller reloads its printer cards afterwards
//
// Changing rules needs a manager: for anyone else the buttons are disabled
// (and the service refuses the change anyway).

#include "modules/printing/printer_rules.h"
#include "modules/printing/printers.h"

#include <QDialog>
#include <QFrame>
#include <QList>

#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

// One rule as a card: green while active, grey while not.
class RuleCard : public QFrame {
    Q_OBJECT
public:
    RuleCard(const printer_rules::PrinterRule& rule, bool can_change, QWidget* parent = nullptr);
    const printer_rules::PrinterRule& rule() const { return rule_; }
    QLabel* title_label() const { return title_; }
    QLabel* description_label() const { return description_; }
    QPushButton* edit_button() const { return edit_; }
    QPushButton* toggle_button() const { return toggle_; }
    QPushButton* delete_button() const { return delete_; }

private:
    printer_rules::PrinterRule rule_;
    QLabel* title_ = nullptr;
    QLabel* description_ = nullptr;
    QPushButton* edit_ = nullptr;
    QPushButton* toggle_ = nullptr;
    QPushButton* delete_ = nullptr;
};

class RoutingRulesEditor : public QDialog {
    Q_OBJECT
public:
    explicit RoutingRulesEditor(QWidget* parent = nullptr);

    // Shows the rules of this printer (nothing changes for an unknown uuid).
    void show_printer(const QString& printer_uuid);
    // The printer shown, if the shop has any.
    const std::optional<printers::Printer>& printer() const { return printer_; }
    // Reads the printer's rules again and rebuilds the cards.
    void reload();

    QComboBox* printer_box() const { return printer_box_; }
    QLabel* printer_name_label() const { return name_; }
    QLabel* printer_label_label() const { return label_; }
    const QList<RuleCard*>& cards() const { return cards_; }
    QLabel* empty_label() const { return empty_; }
    QPushButton* add_button() const { return add_; }
    QPushButton* close_button() const { return close_; }

private:
    void fill_printers();
    void pick(int index);
    void edit(const std::optional<printer_rules::PrinterRule>& rule);
    void toggle(const printer_rules::PrinterRule& rule);
    void remove(const printer_rules::PrinterRule& rule);

    std::optional<printers::Printer> printer_;
    QList<printers::Printer> printers_;
    QComboBox* printer_box_ = nullptr;
    QLabel* label_ = nullptr;
    QLabel* name_ = nullptr;
    QWidget* cards_host_ = nullptr;
    QVBoxLayout* cards_column_ = nullptr;
    QList<RuleCard*> cards_;
    QLabel* empty_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* close_ = nullptr;
    bool can_change_ = false;
};
