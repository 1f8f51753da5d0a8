/*
 * Builds the printers settings tab as one scrolling column with four parts: a form that registers
 * a printer by label, device and role; a column of cards for the registered printers; a receipt
 * footer with a fixed-width text preview; and the cash drawer options. load() fills all of it from
 * the printer registry and settings. The add form and each card's buttons change the registry
 * inside guarded calls, then call load() to rebuild. Each add, default or delete is followed by
 * sync_printer_settings, which copies each role's default printer into the flat printer_name,
 * printer_kitchen, printer_report and auto-print settings. load writes into widgets the
 * constructor creates, so the constructor must run first.
 */
#include "ui/settings/printers_tab.h"

#include "core/i18n/i18n.h"
#include "core/settings/settings.h"
#include "core/settings/settings_edit.h"
#include "modules/printing/drawer.h"
#include "modules/printing/printer_rules.h"
#include "ui/routing/routing_rules_editor.h"
#include "ui/settings/guarded.h"
#include "ui/widgets/simple_widgets.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Column width of the receipt preview. centred, right and the separator lines all measure against
// it, and the sample item rows are written to fit inside it.
constexpr int kWidth = 38;

// Card accent colour for each role. Any role other than the three named ones, including an empty
// one, gets the last, neutral colour.
QString role_tint(const QString& role) {
    if (role == printers::ROLE_RECEIPT) return QStringLiteral("#3B82F6");
    if (role == printers::ROLE_KITCHEN) return QStringLiteral("#059669");
    if (role == printers::ROLE_REPORT) return QStringLiteral("#7C3AED");
    return QStringLiteral("#64748B");
}

// Pads on the left only, by half the spare width rounded down: a 10-character text gets (38 − 10)
// / 2 = 14 spaces and no trailing padding. Text of 38 characters or more is returned whole, not
// cut.
QString centred(const QString& text) {
    if (text.size() >= kWidth) return text;
    const int left = (kWidth - int(text.size())) / 2;
    return QString(left, u' ') + text;
}

// rightJustified pads on the left to 38 columns. Without its truncate flag it leaves longer text
// at full length.
QString right(const QString& text) { return text.rightJustified(kWidth); }

// i18n::tr is applied to the key here, so callers pass translation keys rather than display text.
QGroupBox* group(const char* title_key, QWidget* parent) {
    return new QGroupBox(i18n::tr(title_key), parent);
}

}  // namespace

PrintersTab::PrintersTab(QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The whole tab sits inside a resizable scroll area so the four groups can grow taller than
    // the window. body becomes the scroll area's widget and holds the column.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* body = new QWidget(scroll);
    scroll->setWidget(body);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(14);

    auto* hint = new QLabel(i18n::tr("settings.printers_hint"), body);
    hint->setObjectName(QStringLiteral("label_accent"));
    hint->setWordWrap(true);
    column->addWidget(hint);

    // Registering a printer.
    auto* adding = group("settings.add_printer", body);
    auto* form = new QFormLayout(adding);
    label_ = new QLineEdit(adding);
    label_->setPlaceholderText(i18n::tr("settings.printer_label_hint"));
    device_ = new QComboBox(adding);
    device_->setMinimumWidth(240);
    auto* refresh_devices = new QPushButton(i18n::tr("settings.refresh_printers"), adding);
    refresh_devices->setObjectName(QStringLiteral("btn_ghost"));
    // Rebuilds the device list when asked; load() fills it only while it is empty.
    connect(refresh_devices, &QPushButton::clicked, this, &PrintersTab::load_devices);
    auto* device_row = new QHBoxLayout();
    device_row->addWidget(device_, 1);
    device_row->addWidget(refresh_devices);
    role_ = new QComboBox(adding);
    // Each role item shows an icon and a label but carries the role id as its item data, which
    // add_printer reads.
    for (const printers::RoleInfo& r : printers::ROLES)
        role_->addItem(r.icon.toString() + QStringLiteral("  ") + r.label.toString(),
                       r.role.toString());
    default_ = new QCheckBox(i18n::tr("settings.printer_default_for_role"), adding);
    auto_ = new QCheckBox(i18n::tr("settings.printer_auto"), adding);
    add_ = new QPushButton(i18n::tr("settings.add_printer_confirm"), adding);
    add_->setObjectName(QStringLiteral("btn_primary"));
    connect(add_, &QPushButton::clicked, this, &PrintersTab::add_printer);
    form->addRow(i18n::tr("settings.printer_label") + QStringLiteral(":"), label_);
    form->addRow(i18n::tr("settings.printer_device") + QStringLiteral(":"), device_row);
    form->addRow(i18n::tr("settings.printer_role") + QStringLiteral(":"), role_);
    form->addRow(default_);
    form->addRow(auto_);
    form->addRow(add_);
    column->addWidget(adding);

    // The registered printers.
    auto* registered = group("settings.registered_printers", body);
    auto* registered_column = new QVBoxLayout(registered);
    // cards_ has its own column, so load_cards can clear and refill it without touching the
    // group's layout.
    cards_ = new QWidget(registered);
    cards_column_ = new QVBoxLayout(cards_);
    cards_column_->setContentsMargins(0, 0, 0, 0);
    cards_column_->setSpacing(8);
    registered_column->addWidget(cards_);
    column->addWidget(registered);

    // Receipt footer and preview.
    auto* footer_group = group("settings.receipt_footer", body);
    auto* footer_column = new QVBoxLayout(footer_group);
    auto* footer_row = new QHBoxLayout();
    footer_ = new QLineEdit(footer_group);
    footer_->setPlaceholderText(i18n::tr("settings.receipt_footer_hint"));
    footer_save_ = new QPushButton(i18n::tr("common.save_icon"), footer_group);
    footer_save_->setObjectName(QStringLiteral("btn_primary"));
    connect(footer_save_, &QPushButton::clicked, this, &PrintersTab::save_footer);
    footer_row->addWidget(footer_, 1);
    footer_row->addWidget(footer_save_);
    footer_column->addLayout(footer_row);
    auto* preview_title = new QLabel(i18n::tr("settings.receipt_preview"), footer_group);
    footer_column->addWidget(preview_title);
    preview_ = new QPlainTextEdit(footer_group);
    preview_->setObjectName(QStringLiteral("receipt_preview"));
    preview_->setReadOnly(true);
    // Forced left to right with a monospaced font, so the 38-column preview keeps its columns
    // lined up even when the interface runs right to left.
    preview_->setLayoutDirection(Qt::LeftToRight);
    QFont mono(QStringLiteral("Courier New"), 9);
    mono.setStyleHint(QFont::Monospace);
    preview_->setFont(mono);
    preview_->setProperty("noRemap", true);
    preview_->setStyleSheet(QStringLiteral(
        "QPlainTextEdit { background:#0F172A; color:#E2E8F0; font-family:'Courier New', "
        "'DejaVu Sans Mono', monospace; font-size:9pt; border-radius:8px; }"));
    preview_->setMinimumHeight(300);
    preview_->setMaximumWidth(420);
    footer_column->addWidget(preview_);
    auto* refresh_preview = new QPushButton(i18n::tr("settings.refresh_preview"), footer_group);
    refresh_preview->setObjectName(QStringLiteral("btn_ghost"));
    connect(refresh_preview, &QPushButton::clicked, this, &PrintersTab::refresh_preview);
    footer_column->addWidget(refresh_preview, 0, Qt::AlignLeading);
    column->addWidget(footer_group);

    // Cash drawer.
    auto* drawer_group = group("settings.drawer", body);
    auto* drawer_form = new QFormLayout(drawer_group);
    auto* drawer_hint = new QLabel(i18n::tr("settings.drawer_hint"), drawer_group);
    drawer_hint->setObjectName(QStringLiteral("label_muted"));
    drawer_hint->setWordWrap(true);
    drawer_form->addRow(drawer_hint);
    drawer_on_cash_ = new QCheckBox(i18n::tr("settings.drawer_open_on_cash"), drawer_group);
    drawer_form->addRow(drawer_on_cash_);
    drawer_printer_ = new QComboBox(drawer_group);
    drawer_printer_->setMinimumWidth(240);
    drawer_form->addRow(i18n::tr("settings.drawer_printer") + QStringLiteral(":"), drawer_printer_);
    drawer_pin_ = new QComboBox(drawer_group);
    // The item data is the integer pin that save_drawer writes as drawer_pin and that load_drawer
    // looks up.
    drawer_pin_->addItem(i18n::tr("settings.drawer_pin_2"), 2);
    drawer_pin_->addItem(i18n::tr("settings.drawer_pin_5"), 5);
    drawer_form->addRow(i18n::tr("settings.drawer_pin") + QStringLiteral(":"), drawer_pin_);
    auto* drawer_buttons = new ToolbarRow(drawer_group);
    drawer_save_ =
        drawer_buttons->add_button(i18n::tr("settings.drawer_save"), QStringLiteral("btn_primary"));
    auto* drawer_test =
        drawer_buttons->add_button(i18n::tr("settings.drawer_test"), QStringLiteral("btn_ghost"));
    drawer_buttons->add_stretch();
    connect(drawer_save_, &QPushButton::clicked, this, &PrintersTab::save_drawer);
    connect(drawer_test, &QPushButton::clicked, this, &PrintersTab::test_drawer);
    drawer_form->addRow(drawer_buttons);
    drawer_status_ = new QLabel(drawer_group);
    drawer_status_->setWordWrap(true);
    drawer_form->addRow(drawer_status_);
    column->addWidget(drawer_group);
    column->addStretch(1);
}

void PrintersTab::load() {
    // The device box is filled only once, so a reload keeps the user's current device choice. The
    // refresh button is what rebuilds it.
    if (device_->count() == 0) load_devices();
    load_cards();
    load_drawer();
    // Only an empty footer box takes the stored footer, so text typed but not yet saved survives a
    // reload.
    if (footer_->text().isEmpty()) footer_->setText(get_settings()->receipt_footer);
    // Runs after the footer box is set, because the preview prefers the box's typed text.
    refresh_preview();
}

void PrintersTab::load_devices() {
    device_->clear();
    const QStringList names = printers::list_available_printers();
    // With no installed printers, a single placeholder item with empty data is shown. Adding a
    // printer at that point passes an empty device name.
    if (names.isEmpty()) device_->addItem(i18n::tr("settings.no_printers_installed"), QString());
    for (const QString& n : names) device_->addItem(n, n);
}

void PrintersTab::load_cards() {
    // Empties the column until takeAt returns null. deleteLater defers each deletion to the event
    // loop, so a card whose own button started this reload is not destroyed while its click
    // handler is still running.
    while (QLayoutItem* item = cards_column_->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    QList<printers::Printer> list;
    // The old cards are already gone at this point. If the guarded listing fails, the area is left
    // blank rather than showing stale cards.
    if (!settings_ui::guarded(this, [&] { list = printers::list_printers(); })) return;
    if (list.isEmpty()) {
        auto* none = new QLabel(i18n::tr("settings.no_printers_registered"), cards_);
        none->setObjectName(QStringLiteral("label_muted"));
        cards_column_->addWidget(none);
        return;
    }
    // One card for each registered printer, in the order list_printers returns them.
    for (const printers::Printer& p : list) cards_column_->addWidget(printer_card(p));
}

QWidget* PrintersTab::printer_card(const printers::Printer& p) {
    auto* card = new QFrame(cards_);
    card->setObjectName(QStringLiteral("printer_card"));
    // The same tint draws the border. Its red, green and blue parts, with alpha 20 out of 255,
    // also give the card a faint background wash.
    const QString tint = role_tint(p.role);
    const QColor wash(tint);
    card->setStyleSheet(QStringLiteral("QFrame#printer_card { border:1.5px solid %1; "
                                       "border-radius:10px; background:rgba(%2, %3, %4, 20); }")
                            .arg(tint)
                            .arg(wash.red())
                            .arg(wash.green())
                            .arg(wash.blue()));
    auto* column = new QVBoxLayout(card);
    auto* title_row = new QHBoxLayout();
    auto* title = new QLabel(p.role_icon() + QStringLiteral("  ") + p.label, card);
    title->setStyleSheet(QStringLiteral("font-weight:bold; color:%1;").arg(tint));
    title_row->addWidget(title);
    if (p.is_default)
        title_row->addWidget(
            new Badge(i18n::tr("settings.badge_default"), QStringLiteral("badge_blue"), card));
    if (p.auto_print)
        title_row->addWidget(
            new Badge(i18n::tr("settings.badge_auto"), QStringLiteral("badge_green"), card));
    title_row->addStretch(1);
    column->addLayout(title_row);
    column->addWidget(new QLabel(p.printer_name + QStringLiteral("  |  ") + p.role_label(), card));

    QStringList rules;
    try {
        // Each rule shows its own label, or its layout label when the label is empty. Inactive
        // rules get a disabled tag.
        for (const printer_rules::PrinterRule& r : printer_rules::list_rules(p.uuid)) {
            QString text = r.label.isEmpty() ? r.layout_label() : r.label;
            if (!r.is_active) text += QStringLiteral(" ") + i18n::tr("settings.badge_disabled");
            rules << text;
        }
    } catch (const std::exception&) {
        // The card still shows; its rules line says none.
    }
    // An empty rule list shows the no-rules text in a warning colour. Otherwise the rules are
    // joined on one wrapping line in a success colour.
    auto* rules_line = new QLabel(
        rules.isEmpty() ? i18n::tr("settings.no_rules")
                        : QStringLiteral("⚙️  ") + rules.join(QStringLiteral("  ·  ")),
        card);
    rules_line->setWordWrap(true);
    rules_line->setStyleSheet(rules.isEmpty() ? QStringLiteral("color:#F59E0B;")
                                              : QStringLiteral("color:#10B981;"));
    column->addWidget(rules_line);

    auto* buttons = new ToolbarRow(card);
    QPushButton* what =
        buttons->add_button(i18n::tr("settings.what_prints"), QStringLiteral("btn_primary"));
    const QString printer_uuid = p.uuid;
    // The editor runs modally. After it closes, load() rebuilds every card, because rules may have
    // changed for any printer. The uuid is copied into the lambda because p refers into
    // load_cards' local list, which is gone once the card is built.
    connect(what, &QPushButton::clicked, this, [this, printer_uuid] {
        RoutingRulesEditor editor(this);
        editor.show_printer(printer_uuid);
        editor.exec();
        load();  // the rules line of every card
    });
    QPushButton* test =
        buttons->add_button(i18n::tr("settings.test_print"), QStringLiteral("btn_ghost"));
    const QString uuid = p.uuid;
    const QString device = p.printer_name;
    // The test page is sent to the device name, not the registry entry. Its result is shown in an
    // info or an alert dialog.
    connect(test, &QPushButton::clicked, this, [this, device] {
        const printing::PrintResult r = printers::test_print(device);
        if (r.ok)
            ui::info(this,
                     i18n::tr("settings.printer_works", {{QStringLiteral("printer"), device}}));
        else
            ui::alert(this,
                      i18n::tr("settings.printer_failed", {{QStringLiteral("error"), r.error}}));
    });
    // Only printers that are not the default get this button. set_default and the settings sync
    // share one guarded block, and the cards are rebuilt only when that block reports success.
    if (!p.is_default) {
        QPushButton* make_default =
            buttons->add_button(i18n::tr("settings.make_default"), QStringLiteral("btn_ghost"));
        connect(make_default, &QPushButton::clicked, this, [this, uuid] {
            if (settings_ui::guarded(this, [&] {
                    printers::set_default(uuid);
                    sync_printer_settings();
                }))
                load();
        });
    }
    // The button's text is only an icon, so a fixed accessible name identifies it.
    QPushButton* remove = buttons->add_button(QStringLiteral("🗑"), QStringLiteral("btn_danger"));
    remove->setObjectName(QStringLiteral("btn_danger"));
    remove->setAccessibleName(QStringLiteral("delete_printer"));
    // Nothing changes unless the user confirms. Deletion and the settings sync share one guarded
    // block, and the cards reload only when that block reports success.
    connect(remove, &QPushButton::clicked, this, [this, uuid] {
        if (!ui::confirm(this, i18n::tr("settings.delete_printer_q"))) return;
        if (settings_ui::guarded(this, [&] {
                printers::delete_printer(uuid);
                sync_printer_settings();
            }))
            load();
    });
    buttons->add_stretch();
    column->addWidget(buttons);
    return card;
}

void PrintersTab::load_drawer() {
    // One settings snapshot is taken here, and every drawer widget is set from it.
    const auto s = get_settings();
    drawer_on_cash_->setChecked(s->drawer_open_on_cash);
    drawer_printer_->clear();
    // The first entry carries empty data and stands for the default choice. Each registered
    // printer follows, with its device name as the item data.
    drawer_printer_->addItem(i18n::tr("settings.drawer_printer_default"), QString());
    try {
        for (const printers::Printer& p : printers::list_printers())
            drawer_printer_->addItem(p.label + QStringLiteral(" — ") + p.printer_name,
                                     p.printer_name);
    } catch (const std::exception&) {
        // Only the default entry then.
    }
    // A stored name that matches no entry is appended and selected at the last index. Any other
    // miss falls back through std::max to index 0, the default entry.
    int at = drawer_printer_->findData(s->drawer_printer);
    if (at < 0 && !s->drawer_printer.isEmpty()) {
        // A stored printer no longer registered stays visible rather than lost.
        drawer_printer_->addItem(s->drawer_printer, s->drawer_printer);
        at = drawer_printer_->count() - 1;
    }
    drawer_printer_->setCurrentIndex(std::max(at, 0));
    // A stored pin that matches neither 2 nor 5 selects the first item.
    const int pin = drawer_pin_->findData(s->drawer_pin);
    drawer_pin_->setCurrentIndex(std::max(pin, 0));
}

void PrintersTab::add_printer() {
    // The label is trimmed. Device and role come from item data, so the placeholder device gives
    // an empty name.
    const bool ok = settings_ui::guarded(this, [&] {
        printers::add_printer(label_->text().trimmed(), device_->currentData().toString(),
                              role_->currentData().toString(), default_->isChecked(),
                              auto_->isChecked());
        sync_printer_settings();
    });
    if (!ok) return;
    // After a successful add, the label and both check boxes are cleared while the device and role
    // stay selected. load() then rebuilds the cards and the drawer list.
    label_->clear();
    default_->setChecked(false);
    auto_->setChecked(false);
    load();
    ui::info(this, i18n::tr("settings.printer_added"));
}

void PrintersTab::save_footer() {
    const bool ok = settings_ui::guarded(this, [&] {
        // The footer is saved trimmed, and the printer settings sync runs in the same guarded
        // block.
        settings_edit::save_values({{QStringLiteral("receipt_footer"), footer_->text().trimmed()}});
        sync_printer_settings();
    });
    if (!ok) return;
    // The preview is refreshed only after a successful save.
    refresh_preview();
    ui::info(this, i18n::tr("settings.save_ok"));
}

void PrintersTab::save_drawer() {
    const bool ok = settings_ui::guarded(this, [&] {
        // The check box is stored as "1" or "0" and the pin as its decimal number. The default
        // printer entry stores an empty printer name.
        settings_edit::save_values(
            {{QStringLiteral("drawer_open_on_cash"),
              drawer_on_cash_->isChecked() ? QStringLiteral("1") : QStringLiteral("0")},
             {QStringLiteral("drawer_printer"), drawer_printer_->currentData().toString()},
             {QStringLiteral("drawer_pin"), QString::number(drawer_pin_->currentData().toInt())}});
    });
    if (!ok) return;
    drawer_status_->setStyleSheet(QStringLiteral("color:#10B981;"));
    drawer_status_->setText(i18n::tr("settings.drawer_saved"));
}

void PrintersTab::test_drawer() {
    // The save runs first and its result is not checked. The test is sent even when saving failed,
    // and its outcome then replaces the status text.
    save_drawer();
    const printing::PrintResult r = drawer::test();
    if (r.ok) {
        drawer_status_->setStyleSheet(QStringLiteral("color:#10B981;"));
        drawer_status_->setText(i18n::tr("settings.drawer_test_sent"));
    } else {
        drawer_status_->setStyleSheet(QStringLiteral("color:#EF4444;"));
        drawer_status_->setText(
            i18n::tr("settings.drawer_test_failed", {{QStringLiteral("err"), r.error}}));
    }
}

QString PrintersTab::preview_text(const QString& store_name, const QString& address,
                                  const QString& phone, const QString& footer) {
    // The separator lines span the full 38 columns.
    const QString equals(kWidth, u'=');
    const QString dashes(kWidth, u'-');
    QStringList lines;
    // An empty store name falls back to a fixed sample name. The address and phone lines appear
    // only when they are set.
    lines << centred(store_name.isEmpty() ? QStringLiteral("Davo") : store_name);
    if (!address.isEmpty()) lines << centred(address);
    if (!phone.isEmpty()) lines << centred(phone);
    // The invoice, date, item rows and total are fixed sample content; only the header texts and
    // the footer come from the arguments. An empty footer still gives a line: centred("") returns
    // 19 spaces.
    lines << equals << right(QStringLiteral("Invoice: MAIN-2026-00001"))
          << right(QStringLiteral("2026-01-15 10:30")) << dashes
          << QStringLiteral("Item              Qty   Price    Total") << dashes
          << QStringLiteral("Tea 250g            2   3.500    7.000")
          << QStringLiteral("Sugar 1kg           1   4.250    4.250") << dashes
          << right(QStringLiteral("TOTAL: 11.250")) << equals << centred(footer);
    // Lines are joined with \n, with no trailing newline.
    return lines.join(u'\n');
}

void PrintersTab::refresh_preview() {
    const auto s = get_settings();
    // Typed footer text wins when it is not blank, so the preview shows an edit before it is
    // saved. Otherwise the stored footer is used.
    const QString footer =
        footer_->text().trimmed().isEmpty() ? s->receipt_footer : footer_->text().trimmed();
    preview_->setPlainText(preview_text(s->store_name, s->store_address, s->store_phone, footer));
}

void PrintersTab::sync_printer_settings() {
    // A role with no default printer gives an empty printer name and an auto-print flag of "0".
    const auto receipt = printers::get_default_printer(QStringLiteral("receipt"));
    const auto kitchen = printers::get_default_printer(QStringLiteral("kitchen"));
    const auto report = printers::get_default_printer(QStringLiteral("report"));
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    // The report printer has a name setting but no auto-print flag. All five values are written in
    // a single save_values call.
    settings_edit::save_values({
        {QStringLiteral("printer_name"), receipt ? receipt->printer_name : QString()},
        {QStringLiteral("printer_kitchen"), kitchen ? kitchen->printer_name : QString()},
        {QStringLiteral("printer_report"), report ? report->printer_name : QString()},
        {QStringLiteral("auto_print_receipt"), flag(receipt && receipt->auto_print)},
        {QStringLiteral("kitchen_auto_print"), flag(kitchen && kitchen->auto_print)},
    });
}
