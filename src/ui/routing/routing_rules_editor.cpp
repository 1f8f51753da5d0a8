/*
 * Shows a modal dialog where the user picks a printer and manages its routing rules, each shown as
 * a RuleCard. The constructor builds the layout, fill_printers loads the printer list into the
 * combo box, and pick makes one printer current and calls reload. reload rebuilds every card from
 * printer_rules::list_rules. Each card's buttons call edit, toggle or remove with a copy of that
 * card's rule; these call the rules service and reload only when it succeeds. Changing anything
 * needs the session's "manager" permission, and each service failure is shown in an alert.
 */
#include "ui/routing/routing_rules_editor.h"

#include "core/errors.h"
#include "core/i18n/i18n.h"
#include "core/session/session.h"
#include "ui/pos/error_text.h"
#include "ui/routing/rule_editor_dialog.h"
#include "ui/widgets/message_box.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Border and title colour of a card: this one for an active rule, kInactive for a disabled one.
const QString kActive = QStringLiteral("#059669");
const QString kInactive = QStringLiteral("#94A3B8");

// Plain-text format keeps rule and printer names from being read as rich text; the style is set
// only when one is given.
QLabel* plain(const QString& text, QWidget* parent, const QString& style = QString()) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    if (!style.isEmpty()) label->setStyleSheet(style);
    return label;
}

// A rule without a label of its own is named by its layout label, both on its card and in the
// delete question.
QString rule_name(const printer_rules::PrinterRule& rule) {
    return rule.label.isEmpty() ? rule.layout_label() : rule.label;
}

QPushButton* small_button(const QString& text, const QString& tip, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QStringLiteral("btn_ghost"));
    b->setToolTip(tip);
    b->setMinimumSize(40, 34);
    return b;
}

}  // namespace

// Keeps its own copy of the rule; the colour, the disabled suffix and the toggle button's pause or
// play face all follow is_active at build time.
RuleCard::RuleCard(const printer_rules::PrinterRule& rule, bool can_change, QWidget* parent)
    : QFrame(parent), rule_(rule) {
    setObjectName(QStringLiteral("rule_card"));
    const QString color = rule.is_active ? kActive : kInactive;
    setStyleSheet(QStringLiteral("QFrame#rule_card { border: 2px solid %1; border-radius: 10px; }"
                                 " QLabel { background: transparent; border: none; }")
                      .arg(color));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    auto* text = new QVBoxLayout();
    text->setSpacing(2);
    QString title = rule.layout_icon() + QStringLiteral("  ") + rule_name(rule);
    if (!rule.is_active) title += u' ' + i18n::tr(QStringLiteral("prule.disabled"));
    title_ = plain(title, this, QStringLiteral("font-weight:bold; color:%1;").arg(color));
    description_ = plain(rule.describe(), this, QStringLiteral("color:#64748B;"));
    description_->setWordWrap(true);
    text->addWidget(title_);
    text->addWidget(description_);
    row->addLayout(text, 1);
    edit_ = small_button(QStringLiteral("✏️"), i18n::tr(QStringLiteral("common.edit")), this);
    toggle_ =
        rule.is_active
            ? small_button(QStringLiteral("⏸"), i18n::tr(QStringLiteral("prule.disable")), this)
            : small_button(QStringLiteral("▶"), i18n::tr(QStringLiteral("prule.enable")), this);
    delete_ = small_button(QStringLiteral("🗑"), i18n::tr(QStringLiteral("common.delete")), this);
    // Without the manager permission, all three buttons stay visible but cannot be clicked.
    for (QPushButton* b : {edit_, toggle_, delete_}) {
        b->setEnabled(can_change);
        row->addWidget(b);
    }
}

RoutingRulesEditor::RoutingRulesEditor(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("routing_rules_editor"));
    setLayoutDirection(i18n::get_direction());
    setModal(true);
    setMinimumSize(560, 460);
    // Read once here; a permission change during the dialog's life is not picked up.
    can_change_ = session().can(QStringLiteral("manager"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(10);

    auto* pick_row = new QHBoxLayout();
    pick_row->addWidget(plain(i18n::tr(QStringLiteral("prule.printer")), this));
    printer_box_ = new QComboBox(this);
    printer_box_->setMinimumHeight(34);
    pick_row->addWidget(printer_box_, 1);
    column->addLayout(pick_row);

    label_ = plain(QString(), this, QStringLiteral("font-weight:bold; font-size:15px;"));
    name_ = plain(QString(), this, QStringLiteral("color:#94A3B8;"));
    // The spooler's name is Latin text: keep it under the label on the reading side.
    name_->setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter |
                        (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
    column->addWidget(label_);
    column->addWidget(name_);
    auto* intro =
        plain(i18n::tr(QStringLiteral("prule.intro")), this, QStringLiteral("color:#64748B;"));
    intro->setWordWrap(true);
    column->addWidget(intro);

    // The cards column holds the cards first, then the "no rules" label, then a stretch that keeps
    // them at the top.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    cards_host_ = new QWidget(scroll);
    cards_column_ = new QVBoxLayout(cards_host_);
    cards_column_->setContentsMargins(0, 0, 0, 0);
    cards_column_->setSpacing(8);
    empty_ = plain(i18n::tr(QStringLiteral("prule.none")), cards_host_,
                   QStringLiteral("color:#94A3B8; padding:16px;"));
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setWordWrap(true);
    cards_column_->addWidget(empty_);
    cards_column_->addStretch(1);
    scroll->setWidget(cards_host_);
    column->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout();
    close_ = new QPushButton(i18n::tr(QStringLiteral("common.close")), this);
    close_->setMinimumHeight(38);
    add_ = new QPushButton(i18n::tr(QStringLiteral("prule.add")), this);
    add_->setObjectName(QStringLiteral("btn_primary"));
    add_->setMinimumHeight(38);
    buttons->addWidget(close_);
    buttons->addStretch(1);
    buttons->addWidget(add_);
    column->addLayout(buttons);

    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
    // No rule means the editor dialog creates a new one for the current printer.
    connect(add_, &QPushButton::clicked, this, [this] { edit(std::nullopt); });
    // The combo box is filled before its change signal is connected, so filling does not trigger
    // pick; pick then runs once by hand, with -1 when there are no printers.
    fill_printers();
    connect(printer_box_, &QComboBox::currentIndexChanged, this, [this](int i) { pick(i); });
    pick(printer_box_->currentIndex());
}

// If the list cannot be read, printers_ keeps its previous contents (empty on first use), and the
// combo box is rebuilt from them with each uuid as the item's data.
void RoutingRulesEditor::fill_printers() {
    try {
        printers_ = printers::list_printers();
    } catch (const std::exception& e) {
        ui::alert(this, pos_ui::error_text(e));
    }
    const QSignalBlocker block(printer_box_);
    printer_box_->clear();
    for (const printers::Printer& p : printers_)
        printer_box_->addItem(p.role_icon() + QStringLiteral("  ") + p.label, p.uuid);
}

// An unknown uuid is ignored. For the printer already shown, setCurrentIndex would not emit a
// change, so pick is called directly to reload its rules.
void RoutingRulesEditor::show_printer(const QString& printer_uuid) {
    const int i = printer_box_->findData(printer_uuid);
    if (i < 0) return;
    if (i == printer_box_->currentIndex())
        pick(i);
    else
        printer_box_->setCurrentIndex(i);
}

// An index outside printers_, such as -1 from an empty combo box, clears the current printer and
// shows the "no printers" text instead.
void RoutingRulesEditor::pick(int index) {
    if (index < 0 || index >= printers_.size()) {
        printer_.reset();
        setWindowTitle(i18n::tr(QStringLiteral("prule.title")));
        label_->setText(i18n::tr(QStringLiteral("prule.no_printers")));
        name_->clear();
    } else {
        printer_ = printers_.at(index);
        setWindowTitle(i18n::tr(QStringLiteral("prule.what_for"),
                                {{QStringLiteral("name"), printer_->label}}));
        label_->setText(printer_->label);
        name_->setText(printer_->printer_name);
    }
    // Adding needs both the permission and a current printer.
    add_->setEnabled(can_change_ && printer_.has_value());
    reload();
}

void RoutingRulesEditor::reload() {
    // A card may be the sender of the click being handled: hide it now, delete it later.
    for (RuleCard* card : cards_) {
        card->hide();
        cards_column_->removeWidget(card);
        card->deleteLater();
    }
    cards_.clear();
    // If reading the rules fails, the old cards are already gone, so the alert is followed by the
    // empty label.
    QList<printer_rules::PrinterRule> rules;
    if (printer_) {
        try {
            rules = printer_rules::list_rules(printer_->uuid);
        } catch (const std::exception& e) {
            ui::alert(this, pos_ui::error_text(e));
        }
    }
    empty_->setVisible(rules.isEmpty());
    // Each new card is inserted at the next position from 0, so it goes ahead of the empty label
    // and the stretch while keeping the service's order.
    int at = 0;
    for (const printer_rules::PrinterRule& rule : rules) {
        auto* card = new RuleCard(rule, can_change_, cards_host_);
        cards_column_->insertWidget(at++, card);
        cards_.append(card);
        // Each handler captures the rule by value, so it acts on the rule as read in this reload.
        connect(card->edit_button(), &QPushButton::clicked, this, [this, rule] { edit(rule); });
        connect(card->toggle_button(), &QPushButton::clicked, this, [this, rule] { toggle(rule); });
        connect(card->delete_button(), &QPushButton::clicked, this, [this, rule] { remove(rule); });
    }
}

// The list is reread only when the editor is accepted; a cancelled editor leaves the cards as they
// are.
void RoutingRulesEditor::edit(const std::optional<printer_rules::PrinterRule>& rule) {
    if (!printer_) return;
    RuleEditorDialog dialog(*printer_, rule, this);
    if (dialog.exec() == QDialog::Accepted) reload();
}

// Sets the opposite of the state the card showed. On failure the alert appears and the cards are
// not rebuilt.
void RoutingRulesEditor::toggle(const printer_rules::PrinterRule& rule) {
    try {
        printer_rules::set_active(rule.uuid, !rule.is_active);
    } catch (const std::exception& e) {
        ui::alert(this, pos_ui::error_text(e));
        return;
    }
    reload();
}

// Asks first with the rule's name; declining changes nothing. A failed delete leaves the cards
// unchanged.
void RoutingRulesEditor::remove(const printer_rules::PrinterRule& rule) {
    if (!ui::confirm(this, i18n::tr(QStringLiteral("prule.delete_q"),
                                    {{QStringLiteral("name"), rule_name(rule)}})))
        return;
    try {
        printer_rules::delete_rule(rule.uuid);
    } catch (const std::exception& e) {
        ui::alert(this, pos_ui::error_text(e));
        return;
    }
    reload();
}
