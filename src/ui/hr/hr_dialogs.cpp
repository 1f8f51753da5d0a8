/*
 * Three modal dialogs: one adds or edits a user, one adds an employee and one adds a branch. Each
 * is laid out by frame() and filled with line() rows. Each constructor builds its fields and
 * connects Save to its own save(). save() checks the required fields, calls the hr module, shows
 * any thrown error in an alert while the dialog stays open, and calls accept() only on success.
 * Cancel is wired inside frame() to reject. UserDialog given a uuid loads that user first and
 * locks the username; without one it creates a user.
 */
#include "ui/hr/hr_dialogs.h"

#include "core/errors.h"
#include "core/i18n/i18n.h"
#include "core/money/money.h"
#include "core/session/session.h"
#include "modules/hr/branches.h"
#include "modules/hr/employees.h"
#include "modules/hr/users.h"
#include "ui/pos/error_text.h"
#include "ui/widgets/message_box.h"
#include "utils/format/format.h"

#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace hr_ui {
namespace {

// The form every dialog here uses: fields, then Cancel and the primary Save.
struct Frame {
    QFormLayout* form;
    QPushButton* save;
};

// Builds a vertical column on the dialog: the empty form on top, then a row pushed to the end
// holding Cancel and Save. Only Cancel is connected here, so the caller must connect the returned
// Save button. Save is the default button, so Enter triggers it. Layout direction follows the
// current language.
Frame frame(QDialog* dialog, const QString& title) {
    dialog->setLayoutDirection(i18n::get_direction());
    dialog->setModal(true);
    dialog->setWindowTitle(title);
    dialog->setMinimumWidth(360);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(12);
    auto* form = new QFormLayout();
    form->setSpacing(8);
    column->addLayout(form);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto* cancel = new QPushButton(i18n::tr(QStringLiteral("common.cancel")), dialog);
    cancel->setMinimumHeight(38);
    auto* save = new QPushButton(i18n::tr(QStringLiteral("common.save")), dialog);
    save->setObjectName(QStringLiteral("btn_primary"));
    save->setMinimumHeight(38);
    save->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    column->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return {form, save};
}

// Adds a row to the form with a translated label and a single-line edit, and returns the edit so
// save() can read it later.
QLineEdit* line(QWidget* parent, QFormLayout* form, const char* label_key) {
    auto* edit = new QLineEdit(parent);
    edit->setMinimumHeight(34);
    form->addRow(i18n::tr(QString::fromLatin1(label_key)), edit);
    return edit;
}

// Uses the Arabic name, or the plain name when the Arabic one is empty.
QString branch_name(const Branch& b) { return b.name_ar.isEmpty() ? b.name : b.name_ar; }

}  // namespace

// ---- user ---------------------------------------------------------------

UserDialog::UserDialog(QWidget* parent, const QString& uuid) : QDialog(parent), uuid_(uuid) {
    setObjectName(QStringLiteral("user_dialog"));
    const Frame f = frame(this, i18n::tr(uuid.isEmpty() ? QStringLiteral("hr.new_user")
                                                        : QStringLiteral("hr.edit_user_title")));
    save_ = f.save;
    // Raises the 360 minimum that frame() set.
    setMinimumWidth(440);  // room for the password field's hint
    full_name_ = line(this, f.form, "hr.full_name");
    username_ = line(this, f.form, "hr.username");
    password_ = line(this, f.form, "common.password");
    password_->setEchoMode(QLineEdit::Password);
    role_ = new QComboBox(this);
    role_->setMinimumHeight(34);
    f.form->addRow(i18n::tr(QStringLiteral("hr.role")), role_);
    branch_ = new QComboBox(this);
    branch_->setMinimumHeight(34);
    f.form->addRow(i18n::tr(QStringLiteral("common.branch")), branch_);

    const Session& s = session();
    const bool admin = s.can(QStringLiteral("admin"));
    // Each role item carries its code as item data; save() reads currentData, not the shown label.
    for (const LabelTable::Entry& e : ROLE_LABELS.entries()) role_->addItem(e.label, e.code);
    // For a non-administrator the admin entry stays listed but is disabled, and only when the
    // model and the item are both found. The default selection moves to manager.
    if (!admin) {
        // Only an administrator makes administrators.
        if (auto* model = qobject_cast<QStandardItemModel*>(role_->model()))
            if (QStandardItem* item = model->item(role_->findData(QStringLiteral("admin"))))
                item->setEnabled(false);
        role_->setCurrentIndex(role_->findData(QStringLiteral("manager")));
    }
    // The first branch entry holds an empty string as data, so choosing "—" saves an empty branch.
    branch_->addItem(QStringLiteral("—"), QString());
    // If the branch list fails, the error is shown and the dialog still opens with only the empty
    // entry.
    try {
        for (const Branch& b : hr::list_branches()) branch_->addItem(branch_name(b), b.uuid);
    } catch (const std::exception& e) {
        ui::alert(this, pos_ui::error_text(e));
    }

    // To edit, the user is found by scanning the whole user list. If the list fails or has no such
    // uuid, Save is disabled and loaded_ is false. The rest of the setup, including the Save
    // connection, is then skipped.
    if (!uuid.isEmpty()) {
        std::optional<User> user;
        try {
            for (const User& u : hr::list_users())
                if (u.uuid == uuid) user = u;
        } catch (const std::exception& e) {
            ui::alert(this, pos_ui::error_text(e));
        }
        if (!user) {
            loaded_ = false;
            save_->setEnabled(false);
            return;
        }
        full_name_->setText(user->full_name);
        username_->setText(user->username);
        username_->setReadOnly(true);  // a username never changes
        username_->setEnabled(false);
        // A role that is not in the label table is added under its own code. That way the current
        // role is still selected and saved unchanged.
        if (role_->findData(user->role) < 0) role_->addItem(user->role, user->role);
        role_->setCurrentIndex(role_->findData(user->role));
        int b = branch_->findData(user->branch_uuid);
        if (b < 0) {  // a closed branch stays the user's until another is chosen
            branch_->addItem(user->branch_name.isEmpty() ? user->branch_uuid : user->branch_name,
                             user->branch_uuid);
            b = branch_->count() - 1;
        }
        branch_->setCurrentIndex(b);
        // Another user's password is set by an administrator only.
        const bool own = s.user_uuid && *s.user_uuid == uuid;
        if (!own && !admin) {
            password_->setEnabled(false);
            password_->setPlaceholderText(i18n::tr(QStringLiteral("hr.password_admin_only")));
        } else {
            password_->setPlaceholderText(i18n::tr(QStringLiteral("hr.password_keep")));
        }
    }
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
}

// Trims the full name and username and requires both. When editing, the password text goes to
// update_user as typed, even if empty. For a new user, an empty password is refused before
// add_user is called. A failed hr call is shown and the dialog stays open so the entry can be
// corrected and saved again.
void UserDialog::save() {
    const QString full_name = full_name_->text().trimmed();
    const QString username = username_->text().trimmed();
    if (full_name.isEmpty() || username.isEmpty()) {
        ui::alert(this, i18n::tr(QStringLiteral("hr.fill_required")));
        return;
    }
    const QString role = role_->currentData().toString();
    const QString branch = branch_->currentData().toString();
    const QString password = password_->text();
    try {
        if (!uuid_.isEmpty()) {
            hr::update_user(uuid_, full_name, role, branch, password);
        } else {
            if (password.isEmpty()) {
                ui::alert(this, i18n::tr(QStringLiteral("hr.password_required")));
                return;
            }
            // Keeps the new user's uuid in uuid_ before the dialog accepts.
            uuid_ = hr::add_user(username, password, full_name, role, branch);
        }
    } catch (const std::exception& e) {
        ui::alert(this, pos_ui::error_text(e));
        return;
    }
    accept();
}

// ---- employee -------------------------------------------------------------

EmployeeDialog::EmployeeDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("employee_dialog"));
    const Frame f = frame(this, i18n::tr(QStringLiteral("hr.new_employee")));
    save_ = f.save;
    full_name_ = line(this, f.form, "hr.full_name");
    position_ = line(this, f.form, "hr.position");
    phone_ = line(this, f.form, "common.phone");
    salary_ = new QDoubleSpinBox(this);
    // Salary runs from 0 to 9,999,999 with three decimals, matching the text formatted just below.
    salary_->setRange(0, 9999999);
    salary_->setDecimals(3);
    salary_->setMinimumHeight(34);
    salary_->setSuffix(u' ' + i18n::tr(QStringLiteral("common.currency")));
    f.form->addRow(i18n::tr(QStringLiteral("hr.salary")), salary_);
    hire_date_ = new QDateEdit(QDate::currentDate(), this);
    hire_date_->setCalendarPopup(true);
    hire_date_->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    hire_date_->setMinimumHeight(34);
    f.form->addRow(i18n::tr(QStringLiteral("hr.hire_date")), hire_date_);
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
}

void EmployeeDialog::save() {
    if (full_name_->text().trimmed().isEmpty()) {
        ui::alert(this, i18n::tr(QStringLiteral("hr.employee_name_required")));
        return;
    }
    // The box holds three decimals; its text form is read exactly.
    const auto salary = Money::parse(QString::number(salary_->value(), 'f', 3));
    try {
        // Position and phone are trimmed. The hire date is sent as year-month-day text, whatever
        // the edit's display format.
        hr::add_employee({.full_name = full_name_->text(),
                          .position = position_->text().trimmed(),
                          .phone = phone_->text().trimmed(),
                          .salary = salary.value_or(Money()),
                          .hire_date = hire_date_->date().toString(QStringLiteral("yyyy-MM-dd"))});
    } catch (const std::exception& e) {
        ui::alert(this, pos_ui::error_text(e));
        return;
    }
    accept();
}

// ---- branch ---------------------------------------------------------------

BranchDialog::BranchDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("branch_dialog"));
    const Frame f = frame(this, i18n::tr(QStringLiteral("hr.new_branch")));
    save_ = f.save;
    name_ = line(this, f.form, "common.name");
    name_ar_ = line(this, f.form, "hr.name_ar");
    code_ = line(this, f.form, "hr.code");
    address_ = line(this, f.form, "hr.address_label");
    phone_ = line(this, f.form, "common.phone");
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
}

void BranchDialog::save() {
    const QString name = name_->text().trimmed();
    // The code is uppercased before the check, so "br1" is saved as "BR1". Only the name and the
    // code are required; the Arabic name, address and phone are trimmed and may be empty.
    const QString code = code_->text().trimmed().toUpper();
    if (name.isEmpty() || code.isEmpty()) {
        ui::alert(this, i18n::tr(QStringLiteral("hr.name_code_required")));
        return;
    }
    try {
        hr::add_branch(name, code, name_ar_->text().trimmed(), address_->text().trimmed(),
                       phone_->text().trimmed());
    } catch (const std::exception& e) {
        ui::alert(this, pos_ui::error_text(e));
        return;
    }
    accept();
}

}  // namespace hr_ui
