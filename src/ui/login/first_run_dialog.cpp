/*
 * Runs the first-time setup that creates the first administrator and applies a business profile.
 * ensure_admin_exists shows FirstRunDialog only when the user list reads back empty.
 * create_account checks the fields in a fixed order and stops at the first problem, showing a
 * status line and marking that field. It then asks the owner to confirm the chosen profile,
 * creates the user, and last applies the profile. The dialog is accepted, and was_created set,
 * only once the user exists; a profile that fails to apply is only logged.
 */
#include "ui/login/first_run_dialog.h"

#include "core/errors.h"
#include "core/profiles/profiles.h"
#include "modules/hr/branches.h"
#include "modules/hr/users.h"
#include "ui/login/dialog_text.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// Takes the message of the program's own error types and falls back to what() for any other
// exception.
QString error_text(const std::exception& e) {
    if (const auto* app = dynamic_cast<const AppError*>(&e)) return app->message();
    if (const auto* db = dynamic_cast<const DbError*>(&e)) return db->message();
    return QString::fromUtf8(e.what());
}

// The first active branch by name, or none.
QString first_branch() {
    // Any failure reading branches yields an empty uuid, so the account is still created, with no
    // branch.
    try {
        const QList<Branch> branches = hr::list_branches();
        return branches.isEmpty() ? QString() : branches.first().uuid;
    } catch (...) {
        return {};
    }
}

QLabel* form_label(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    // Plain text so a label's text is never read as markup.
    l->setTextFormat(Qt::PlainText);
    return l;
}

}  // namespace

FirstRunDialog::FirstRunDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("first_run_dialog"));
    setWindowTitle(QStringLiteral("Davo — الإعداد الأول / First-time setup"));
    setModal(true);
    setMinimumWidth(460);
    // No close button: the only ways out are creating the account or Escape.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(12);

    auto* header = new QLabel(QStringLiteral("🔐  Davo"), this);
    header->setObjectName(QStringLiteral("first_run_header"));
    header->setStyleSheet(QStringLiteral("font-size:22px; font-weight:bold; color:#4F7EFF;"));
    // Passing the header's own text through set_lines gives it the same alignment handling as the
    // bilingual texts.
    login_ui::set_lines(header, header->text());
    column->addWidget(header);

    auto* intro = new QLabel(this);
    intro->setWordWrap(true);
    login_ui::set_lines(intro, QStringLiteral("أنشئ حساب المدير الخاص بك للدخول إلى النظام.\n"
                                              "Create your administrator account to sign in."));
    column->addWidget(intro);

    auto* form = new QFormLayout();
    form->setSpacing(10);
    full_name_ = new QLineEdit(this);
    username_ = new QLineEdit(this);
    password_ = new QLineEdit(this);
    password_->setEchoMode(QLineEdit::Password);
    confirm_ = new QLineEdit(this);
    confirm_->setEchoMode(QLineEdit::Password);
    business_type_ = new QComboBox(this);
    // The placeholder item carries an empty string as data, which create_account treats as no
    // choice.
    business_type_->addItem(QStringLiteral("— اختر النشاط / Choose —"), QString());
    for (const QString& id : profiles::profile_ids()) {
        const profiles::Profile* p = profiles::find_profile(id);
        // Ids without a profile are skipped.
        if (!p) continue;
        business_type_->addItem(p->name_ar + QStringLiteral("  /  ") + p->name_en, p->id);
    }
    business_type_->setCurrentIndex(0);
    for (QWidget* w : {static_cast<QWidget*>(full_name_), static_cast<QWidget*>(username_),
                       static_cast<QWidget*>(password_), static_cast<QWidget*>(confirm_),
                       static_cast<QWidget*>(business_type_)})
        w->setMinimumHeight(36);
    form->addRow(form_label(QStringLiteral("الاسم الكامل / Full name"), this), full_name_);
    form->addRow(form_label(QStringLiteral("اسم المستخدم / Username"), this), username_);
    form->addRow(form_label(QStringLiteral("كلمة المرور / Password"), this), password_);
    form->addRow(form_label(QStringLiteral("تأكيد كلمة المرور / Confirm password"), this),
                 confirm_);
    form->addRow(form_label(QStringLiteral("نوع النشاط / Business type"), this), business_type_);
    column->addLayout(form);

    auto* notice = new QLabel(this);
    login_ui::set_lines(
        notice,
        QStringLiteral("⚠️  احتفظ بكلمة المرور في مكان آمن. لا توجد كلمة مرور افتراضية — "
                       "إذا "
                       "نسيتها ستحتاج إلى رمز استرجاع من المورّد.\n"
                       "Keep this password safe. There is no default password — if you forget "
                       "it you will need a recovery code from your vendor."));
    notice->setObjectName(QStringLiteral("first_run_notice"));
    notice->setWordWrap(true);
    notice->setStyleSheet(
        QStringLiteral("background:#FEF3C7; color:#92400E; border:1px solid "
                       "#F59E0B; border-radius:8px; padding:10px;"));
    column->addWidget(notice);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("first_run_status"));
    status_->setWordWrap(true);
    status_->hide();
    column->addWidget(status_);

    create_ = new QPushButton(QStringLiteral("✅  إنشاء الحساب  /  Create account"), this);
    create_->setObjectName(QStringLiteral("btn_primary"));
    create_->setMinimumHeight(42);
    // Enter in the other fields must not create the account half filled in.
    create_->setAutoDefault(false);
    connect(create_, &QPushButton::clicked, this, &FirstRunDialog::create_account);
    connect(confirm_, &QLineEdit::returnPressed, this, &FirstRunDialog::create_account);
    column->addWidget(create_);

    for (QLineEdit* e : {full_name_, username_, password_, confirm_})
        connect(e, &QLineEdit::textEdited, status_, &QLabel::hide);
    connect(business_type_, &QComboBox::currentIndexChanged, status_, &QLabel::hide);
}

// Run at the start of each attempt so only the field of the current problem stays marked.
void FirstRunDialog::clear_marks() {
    for (QWidget* w : {static_cast<QWidget*>(full_name_), static_cast<QWidget*>(username_),
                       static_cast<QWidget*>(password_), static_cast<QWidget*>(confirm_),
                       static_cast<QWidget*>(business_type_)})
        login_ui::mark_field(w, false);
}

// With no field given, as for the business type or a failed creation, only the status line is
// shown.
void FirstRunDialog::fail(const QString& message, QWidget* field) {
    login_ui::show_status(status_, message);
    if (field) {
        login_ui::mark_field(field, true);
        field->setFocus();
    }
}

bool FirstRunDialog::confirm_business_type(QWidget* parent, const QString& name_ar,
                                           const QString& name_en) {
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(QStringLiteral("تأكيد النشاط / Confirm the activity"));
    box.setText(QStringLiteral("سيُعدّ النظام كـ «") + name_ar + QStringLiteral("».\n") +
                QStringLiteral("The system will be set up as \"") + name_en +
                QStringLiteral("\"."));
    QPushButton* yes =
        box.addButton(QStringLiteral("نعم، متابعة / Yes, continue"), QMessageBox::AcceptRole);
    QPushButton* back = box.addButton(QStringLiteral("رجوع / Go back"), QMessageBox::RejectRole);
    // Back is both the default and the escape button, so Enter, Escape or closing the box leaves
    // clickedButton on back and returns false.
    box.setDefaultButton(back);
    box.setEscapeButton(back);
    box.exec();
    return box.clickedButton() == yes;
}

void FirstRunDialog::create_account() {
    clear_marks();
    const QString full_name = full_name_->text().trimmed();
    const QString username = username_->text().trimmed();
    // The password is not trimmed, so spaces count toward its length, and the confirmation must
    // match it exactly.
    const QString password = password_->text();
    const QString min = QString::number(MIN_PASSWORD_LENGTH);

    // Checks run in this order and return at the first failure, so only one field is marked at a
    // time.
    if (full_name.isEmpty())
        return fail(QStringLiteral("أدخل الاسم الكامل / Enter the full name"), full_name_);
    if (username.isEmpty())
        return fail(QStringLiteral("أدخل اسم المستخدم / Enter a username"), username_);
    if (username.contains(u' '))
        return fail(QStringLiteral("اسم المستخدم بدون مسافات / Username cannot contain spaces"),
                    username_);
    // size() counts UTF-16 code units; with the minimum of 6, "abc12" has 5 and fails while
    // "abc123" passes.
    if (password.size() < MIN_PASSWORD_LENGTH)
        return fail(QStringLiteral("كلمة المرور ") + min +
                        QStringLiteral(" أحرف على الأقل / Password must be at least ") + min +
                        QStringLiteral(" characters"),
                    password_);
    if (confirm_->text() != password)
        return fail(QStringLiteral("كلمتا المرور غير متطابقتين / The passwords do not match"),
                    confirm_);
    const QString type = business_type_->currentData().toString();
    if (type.isEmpty())
        return fail(QStringLiteral("اختر نوع النشاط / Choose the business type"), nullptr);

    const profiles::Profile* profile = profiles::find_profile(type);
    // An id without a profile is shown by its id in both languages.
    const QString name_ar = profile ? profile->name_ar : type;
    const QString name_en = profile ? profile->name_en : type;
    // Declining creates nothing and leaves the form as filled in.
    if (!confirm_business_type(this, name_ar, name_en))
        return fail(QStringLiteral("لم يتم الإنشاء — اختر النشاط ثم أكّد / Nothing was created — "
                                   "choose the activity and confirm"),
                    nullptr);

    try {
        // The first user gets the admin role and the first branch, or an empty branch uuid when
        // there is none.
        hr::add_user(username, password, full_name, QStringLiteral("admin"), first_branch());
    } catch (const std::exception& e) {
        return fail(QStringLiteral("تعذّر إنشاء الحساب / Could not create: ") + error_text(e),
                    nullptr);
    }

    try {
        // Runs only after the user exists; a failure here is written to standard output and does
        // not undo the account.
        profiles::apply(type);
    } catch (const std::exception& e) {
        // The account exists; the owner can choose the type again in Settings.
        std::fprintf(stdout, "[first-run] business profile not applied: %s\n",
                     error_text(e).toUtf8().constData());
        std::fflush(stdout);
    }

    // Set only here, so Escape or any failure before this point leaves was_created() false.
    was_created_ = true;
    accept();
}

bool ensure_admin_exists(QWidget* parent) {
    try {
        if (!hr::list_users().isEmpty()) return true;
    } catch (...) {
        // A shop whose users cannot be read is not a new shop.
        return true;
    }
    // exec() blocks until the dialog closes. Escape rejects it, so the result is false unless
    // create_account reached accept().
    FirstRunDialog dialog(parent);
    dialog.exec();
    return dialog.was_created();
}
