/*
 * PaymentMethodEditor is a modal form for one method's two names and optional picture;
 * PaymentMethodsGroup lists the methods in a table and drives that editor. load() keeps the full
 * list in methods_ and stores each row's uuid as row data. current() maps the selected row back to
 * its record by that uuid. The add, edit, show/hide and delete actions start from it, call the
 * payments module through guarded and then call load() again. The delete button is enabled only
 * for a selected method that is not built in.
 */
#include "ui/settings/payment_methods_group.h"

#include "core/i18n/i18n.h"
#include "ui/settings/guarded.h"
#include "ui/spreadsheet/background.h"
#include "ui/widgets/simple_widgets.h"
#include "ui/widgets/smart_table.h"
#include "ui/widgets/table_toolbar.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// An empty name shows as "-" so the cell is visibly blank rather than empty.
QString or_dash(const QString& text) { return text.isEmpty() ? QStringLiteral("-") : text; }

QString yes_no(bool flag) { return i18n::tr(flag ? "common.yes" : "common.no"); }

}  // namespace

PaymentMethodEditor::PaymentMethodEditor(const std::optional<payments::PaymentMethod>& method,
                                         QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("payment_method_editor"));
    // A given method means editing: its names fill the fields, and the picture label shows only
    // the file name of the resolved image path.
    setWindowTitle(i18n::tr(method ? "common.edit" : "settings.pm_add"));
    setMinimumWidth(380);
    setLayoutDirection(i18n::get_direction());
    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    name_ar_ = new QLineEdit(this);
    name_en_ = new QLineEdit(this);
    form->addRow(i18n::tr("settings.pm_name_ar") + QStringLiteral(":"), name_ar_);
    form->addRow(i18n::tr("settings.pm_name_en") + QStringLiteral(":"), name_en_);
    auto* picture = new QHBoxLayout();
    pick_ = new QPushButton(i18n::tr("settings.pm_pick_image"), this);
    pick_->setObjectName(QStringLiteral("btn_ghost"));
    image_name_ = new QLabel(QStringLiteral("-"), this);
    picture->addWidget(pick_);
    picture->addWidget(image_name_, 1);
    form->addRow(picture);
    column->addLayout(form);
    if (method) {
        name_ar_->setText(method->name_ar);
        name_en_->setText(method->name);
        // image_path_ holds the resolved path but image_changed_ stays false, so saving without
        // picking a new file sends no image change.
        image_path_ = payments::resolve_image_path(method->image_path);
        if (!image_path_.isEmpty()) image_name_->setText(QFileInfo(image_path_).fileName());
    }
    connect(pick_, &QPushButton::clicked, this, &PaymentMethodEditor::pick_image);

    auto* buttons = new QHBoxLayout();
    save_ = new QPushButton(i18n::tr("common.save"), this);
    save_->setObjectName(QStringLiteral("btn_primary"));
    save_->setDefault(true);
    auto* cancel = new QPushButton(i18n::tr("common.cancel"), this);
    cancel->setObjectName(QStringLiteral("btn_ghost"));
    buttons->addStretch(1);
    buttons->addWidget(save_);
    buttons->addWidget(cancel);
    column->addLayout(buttons);
    connect(save_, &QPushButton::clicked, this, &PaymentMethodEditor::try_accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString PaymentMethodEditor::name_ar() const { return name_ar_->text().trimmed(); }
QString PaymentMethodEditor::name_en() const { return name_en_->text().trimmed(); }

// A cancelled picker keeps the old picture. A chosen file sets image_changed_, so edit_method
// passes the path on as the new image source.
void PaymentMethodEditor::pick_image() {
    const QString path = spreadsheet_ui::choose_open_file(
        this, i18n::tr("settings.pm_pick_image"),
        QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp *.webp)"));
    if (path.isEmpty()) return;
    image_path_ = path;
    image_changed_ = true;
    image_name_->setText(QFileInfo(path).fileName());
}

// At least one name is required. Both getters trim, so a pair of spaces-only names counts as
// empty; the message is shown and the dialog stays open.
void PaymentMethodEditor::try_accept() {
    if (name_ar().isEmpty() && name_en().isEmpty()) {
        ui::alert(this, i18n::tr("settings.pm_name"));
        return;
    }
    accept();
}

PaymentMethodsGroup::PaymentMethodsGroup(QWidget* parent)
    : QGroupBox(i18n::tr("settings.pay_methods"), parent) {
    setObjectName(QStringLiteral("payment_methods_group"));
    auto* column = new QVBoxLayout(this);
    auto* hint = new QLabel(i18n::tr("settings.pay_methods_hint"), this);
    hint->setObjectName(QStringLiteral("label_muted"));
    hint->setWordWrap(true);
    column->addWidget(hint);
    table_ = new SmartTable({i18n::tr("settings.pm_picture"), i18n::tr("settings.pm_name_ar"),
                             i18n::tr("settings.pm_name_en"), i18n::tr("settings.pm_shown"),
                             i18n::tr("settings.pm_builtin")},
                            this);
    table_->setMinimumHeight(150);
    table_->setIconSize(QSize(28, 28));
    column->addWidget(
        new TableToolbar(table_, i18n::tr("settings.pay_methods"), true, false, this));
    column->addWidget(table_);

    auto* row = new ToolbarRow(this);
    add_ = row->add_button(i18n::tr("settings.pm_add"), QStringLiteral("btn_primary"));
    edit_ = row->add_button(i18n::tr("common.edit"), QStringLiteral("btn_ghost"));
    toggle_ = row->add_button(i18n::tr("settings.pm_toggle"), QStringLiteral("btn_ghost"));
    delete_ = row->add_button(i18n::tr("common.delete"), QStringLiteral("btn_danger"));
    row->add_stretch();
    column->addWidget(row);
    connect(add_, &QPushButton::clicked, this, &PaymentMethodsGroup::add_method);
    connect(edit_, &QPushButton::clicked, this, &PaymentMethodsGroup::edit_method);
    connect(toggle_, &QPushButton::clicked, this, &PaymentMethodsGroup::toggle_method);
    connect(delete_, &QPushButton::clicked, this, &PaymentMethodsGroup::delete_method);
    // The button states follow the current cell, and a double-click opens the editor on the
    // current row.
    connect(table_, &QTableWidget::currentCellChanged, this, &PaymentMethodsGroup::update_buttons);
    connect(table_, &QTableWidget::cellDoubleClicked, this, &PaymentMethodsGroup::edit_method);
    // With the table still empty, current() is empty, so edit, toggle and delete start disabled.
    update_buttons();
}

void PaymentMethodsGroup::load() {
    // The selected method's uuid is kept so the same method is selected again after the refill,
    // even if its row moved. If it no longer exists, nothing is reselected.
    const QString keep = current() ? current()->uuid : QString();
    // If listing fails, guarded shows the error and both methods_ and the table keep their old
    // contents.
    const bool ok = settings_ui::guarded(this, [&] { methods_ = payments::list_methods(false); });
    if (!ok) return;
    table_->populate_start();
    int keep_row = -1;
    for (const payments::PaymentMethod& m : std::as_const(methods_)) {
        // Column 0 has no text; the picture appears there as an icon only when resolve_image_path
        // gives a non-empty path.
        const int row = table_->add_row({QString(), or_dash(m.name_ar), or_dash(m.name),
                                         yes_no(m.is_active), yes_no(m.is_builtin)},
                                        m.uuid);
        const QString picture = payments::resolve_image_path(m.image_path);
        if (!picture.isEmpty()) table_->item(row, 0)->setIcon(QIcon(picture));
        if (m.uuid == keep) keep_row = row;
    }
    table_->populate_end();
    if (keep_row >= 0) table_->selectRow(keep_row);
    update_buttons();
}

// Returns a copy of the record found by the row's uuid rather than by row index. It is empty when
// no row is current or when that uuid is not in methods_.
std::optional<payments::PaymentMethod> PaymentMethodsGroup::current() const {
    const int row = table_->currentRow();
    if (row < 0) return std::nullopt;
    const QString uuid = table_->get_data(row).toString();
    for (const payments::PaymentMethod& m : methods_)
        if (m.uuid == uuid) return m;
    return std::nullopt;
}

void PaymentMethodsGroup::update_buttons() {
    const auto m = current();
    edit_->setEnabled(m.has_value());
    toggle_->setEnabled(m.has_value());
    delete_->setEnabled(m && !m->is_builtin);
}

void PaymentMethodsGroup::add_method() {
    // A cancelled editor saves nothing. After an accepted one, the list is reloaded even if
    // guarded showed an error.
    PaymentMethodEditor editor(std::nullopt, this);
    if (editor.exec() != QDialog::Accepted) return;
    settings_ui::guarded(this, [&] {
        payments::add_method(editor.name_en(), editor.name_ar(), editor.image_path());
    });
    load();
}

void PaymentMethodsGroup::edit_method() {
    const auto m = current();
    if (!m) return;
    PaymentMethodEditor editor(m, this);
    if (editor.exec() != QDialog::Accepted) return;
    // Both names are always sent, even if unchanged; the image source is set only when a new file
    // was picked.
    payments::MethodChanges changes{.name = editor.name_en(), .name_ar = editor.name_ar()};
    if (editor.image_changed()) changes.image_source = editor.image_path();
    settings_ui::guarded(this, [&] { payments::update_method(m->uuid, changes); });
    load();
}

void PaymentMethodsGroup::toggle_method() {
    const auto m = current();
    if (!m) return;
    // Only is_active is passed, set to the opposite of the value held in methods_.
    settings_ui::guarded(this,
                         [&] { payments::update_method(m->uuid, {.is_active = !m->is_active}); });
    load();
}

void PaymentMethodsGroup::delete_method() {
    const auto m = current();
    // Checked again here because the method is public and can be called while the button is
    // disabled.
    if (!m || m->is_builtin) return;
    // The confirmation names the method by name_ar, otherwise by name, otherwise by its code.
    const QString shown =
        !m->name_ar.isEmpty() ? m->name_ar : (!m->name.isEmpty() ? m->name : m->code);
    if (!ui::confirm(this,
                     i18n::tr("settings.pm_delete_confirm", {{QStringLiteral("name"), shown}})))
        return;
    settings_ui::guarded(this, [&] { payments::delete_method(m->uuid); });
    load();
}
