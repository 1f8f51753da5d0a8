/*
 * Lets an administrator's password be set again with a code that the vendor signs for this device
 * and day. The constructor lays out the device id with copy and optional messaging buttons, the
 * code and new-password form, a status line and the buttons. It then decides whether the dialog
 * can finish at all: no administrator, unreadable accounts or a key of the wrong size becomes a
 * blocking notice that keeps setting disabled. set_password proves the code, counts failures in
 * the shared recovery::code_attempts lock, checks the new password and passes the proof to
 * hr::reset_password. A one-second timer follows the lock until it lifts.
 */
#include "ui/login/recovery_dialog.h"

#include "core/clock.h"
#include "core/errors.h"
#include "modules/hr/users.h"
#include "ui/login/dialog_text.h"
#include "ui/login/first_run_dialog.h"

#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Keeps a number like "+218 91 234 5678" in its own order inside Arabic text:
// after a left-to-right mark its digits, spaces and signs all read left to right.
QString isolated_ltr(const QString& text) { return QChar(0x200E) + text + QChar(0x200E); }

// Builds the numbered Arabic steps followed by one English paragraph. The vendor's phone joins the
// first step only when it is configured, wrapped by isolated_ltr.
QString instructions(const QString& phone) {
    QString first = QStringLiteral("١. أرسل معرّف الجهاز أدناه إلى المورّد");
    if (!phone.isEmpty()) first += QStringLiteral(" على ") + isolated_ltr(phone);
    return first + QStringLiteral("\n٢. سيرسل لك رمز استرجاع صالح لهذا الجهاز ولهذا اليوم فقط") +
           QStringLiteral("\n٣. أدخل الرمز واختر كلمة مرور جديدة\n\n") +
           QStringLiteral(
               "Send your Device ID to the vendor, enter the recovery code they send "
               "back, then choose a new password.");
}

// Prefers the message carried by AppError or DbError; any other standard exception falls back to
// what(), read as UTF-8.
QString error_text(const std::exception& e) {
    if (const auto* app = dynamic_cast<const AppError*>(&e)) return app->message();
    if (const auto* db = dynamic_cast<const DbError*>(&e)) return db->message();
    return QString::fromUtf8(e.what());
}

const QString kInvalidCode = QStringLiteral(
    "⚠️  الرمز غير صحيح لهذا الجهاز أو انتهت صلاحيته.\n"
    "Invalid or expired code for this device — codes last one day.");

}  // namespace

RecoveryOptions default_recovery_options() {
    // Gathers this computer's device id, the vendor's details and the configured public key.
    return {recovery::device_id(), recovery::vendor_info(), recovery::configured_public_key()};
}

RecoveryDialog::RecoveryDialog(QWidget* parent, RecoveryOptions options)
    : QDialog(parent), options_(std::move(options)) {
    setObjectName(QStringLiteral("recovery_dialog"));
    setWindowTitle(QStringLiteral("Davo — استعادة كلمة المرور / Password recovery"));
    setModal(true);
    setMinimumWidth(470);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(12);

    auto* title = new QLabel(QStringLiteral("🔑  نسيت كلمة المرور؟"), this);
    title->setObjectName(QStringLiteral("recovery_title"));
    title->setStyleSheet(QStringLiteral("font-size:20px; font-weight:bold;"));
    login_ui::set_lines(title, title->text());
    column->addWidget(title);

    auto* steps = new QLabel(this);
    steps->setObjectName(QStringLiteral("recovery_instructions"));
    steps->setWordWrap(true);
    login_ui::set_lines(steps, instructions(options_.vendor.phone));
    column->addWidget(steps);

    auto* device_row = new QHBoxLayout();
    // Read-only, so the id can be selected and copied but not changed.
    device_ = new QLineEdit(options_.device_id, this);
    device_->setObjectName(QStringLiteral("recovery_device_id"));
    device_->setReadOnly(true);
    device_->setAlignment(Qt::AlignCenter);
    device_->setMinimumHeight(38);
    QFont bold = device_->font();
    bold.setBold(true);
    device_->setFont(bold);
    device_row->addWidget(device_, 1);

    copy_ = new QToolButton(this);
    copy_->setText(QStringLiteral("📋"));
    copy_->setToolTip(QStringLiteral("نسخ / Copy"));
    copy_->setMinimumSize(38, 38);
    connect(copy_, &QToolButton::clicked, this, &RecoveryDialog::copy_message);
    device_row->addWidget(copy_);

    // The link is built with an empty message only to test whether a messaging contact is
    // configured. Without one the button is never created and messaging_ stays null.
    if (recovery::messaging_link(options_.vendor.messaging, QString()).isValid()) {
        messaging_ = new QToolButton(this);
        messaging_->setObjectName(QStringLiteral("recovery_messaging"));
        messaging_->setText(QStringLiteral("💬"));
        messaging_->setToolTip(QStringLiteral("إرسال عبر واتساب / Send on WhatsApp"));
        messaging_->setMinimumSize(38, 38);
        messaging_->setStyleSheet(QStringLiteral(
            "QToolButton { background:#25D366; color:#FFFFFF; border:none; border-radius:6px; }"
            "QToolButton:hover { background:#1DA851; }"));
        connect(messaging_, &QToolButton::clicked, this, &RecoveryDialog::send_message);
        device_row->addWidget(messaging_);
    }
    column->addLayout(device_row);

    auto* form = new QFormLayout();
    form->setSpacing(10);
    code_ = new QLineEdit(this);
    code_->setObjectName(QStringLiteral("recovery_code"));
    code_->setPlaceholderText(QStringLiteral("الصق الرمز هنا / paste the code here"));
    code_->setAlignment(Qt::AlignCenter);
    // Room for the whole hint, whatever the labels beside it take.
    code_->setMinimumWidth(code_->fontMetrics().horizontalAdvance(code_->placeholderText()) + 32);
    account_ = new QComboBox(this);
    new_password_ = new QLineEdit(this);
    new_password_->setEchoMode(QLineEdit::Password);
    confirm_ = new QLineEdit(this);
    confirm_->setEchoMode(QLineEdit::Password);
    for (QWidget* w : {static_cast<QWidget*>(code_), static_cast<QWidget*>(account_),
                       static_cast<QWidget*>(new_password_), static_cast<QWidget*>(confirm_)})
        w->setMinimumHeight(36);
    form->addRow(QStringLiteral("رمز الاسترجاع / Recovery code"), code_);
    form->addRow(QStringLiteral("الحساب / Account"), account_);
    form->addRow(QStringLiteral("كلمة المرور الجديدة / New password"), new_password_);
    form->addRow(QStringLiteral("تأكيد / Confirm"), confirm_);
    column->addLayout(form);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("recovery_status"));
    status_->setWordWrap(true);
    status_->hide();
    column->addWidget(status_);

    auto* buttons = new QHBoxLayout();
    set_ = new QPushButton(QStringLiteral("✅  تعيين كلمة المرور / Set password"), this);
    set_->setObjectName(QStringLiteral("btn_primary"));
    set_->setMinimumHeight(40);
    // Neither button becomes the dialog's default button; submitting from the keyboard goes
    // through Enter in the confirmation field.
    set_->setAutoDefault(false);
    cancel_ = new QPushButton(QStringLiteral("إلغاء / Cancel"), this);
    cancel_->setMinimumHeight(40);
    cancel_->setAutoDefault(false);
    buttons->addWidget(set_, 1);
    buttons->addWidget(cancel_);
    column->addLayout(buttons);

    connect(set_, &QPushButton::clicked, this, &RecoveryDialog::set_password);
    connect(confirm_, &QLineEdit::returnPressed, this, &RecoveryDialog::set_password);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    for (QLineEdit* e : {code_, new_password_, confirm_})
        connect(e, &QLineEdit::textEdited, this, &RecoveryDialog::hide_status);
    // Any edit or account change clears an old error message; hide_status itself decides which
    // messages may go.
    connect(account_, &QComboBox::currentIndexChanged, this, &RecoveryDialog::hide_status);

    lock_timer_ = new QTimer(this);
    // One tick a second matches the seconds count in the lock message.
    lock_timer_->setInterval(1000);
    connect(lock_timer_, &QTimer::timeout, this, &RecoveryDialog::update_lock);

    try {
        // Only users whose role is exactly "admin" are offered, each stored with its uuid as item
        // data.
        for (const User& u : hr::list_users())
            if (u.role == QLatin1String("admin"))
                account_->addItem(
                    u.full_name + QStringLiteral("  (") + u.username + QStringLiteral(")"), u.uuid);
        if (account_->count() == 0)
            blocking_notice_ = QStringLiteral(
                "لا يوجد حساب مدير في هذا النظام / There is no administrator account on this "
                "system");
    } catch (const std::exception& e) {
        // A failure reading users becomes the blocking notice, carrying its reason, so the dialog
        // still opens but cannot set a password.
        blocking_notice_ =
            QStringLiteral("تعذّر قراءة الحسابات / Could not read the accounts: ") + error_text(e);
    }
    // Without the vendor's public key no code can be told from a forgery, so
    // none is accepted rather than any.
    if (blocking_notice_.isEmpty() && options_.public_key.size() != recovery::PUBLIC_KEY_BYTES)
        blocking_notice_ = QStringLiteral(
            "⚠️  لا يمكن التحقق من رموز الاسترجاع في هذه النسخة من البرنامج — "
            "اتصل "
            "بالمورّد.\n"
            "Recovery codes cannot be checked on this build — contact your vendor.");
    // A notice found earlier wins over the key check, so only the first reason is shown. With a
    // notice, the set button is disabled from the start; otherwise a lock still running from
    // earlier attempts is shown at once.
    if (!blocking_notice_.isEmpty()) {
        login_ui::show_status(status_, blocking_notice_);
        set_->setEnabled(false);
    } else if (recovery::code_attempts().locked()) {
        show_lock();
    }
}

void RecoveryDialog::hide_status() {
    // Blocking and lock messages stay in view while the user types, so only other messages are
    // hidden.
    if (!blocking_notice_.isEmpty() || recovery::code_attempts().locked()) return;
    status_->hide();
}

void RecoveryDialog::fail(const QString& message, QWidget* field) {
    login_ui::show_status(status_, message);
    // A null field, used for backend errors, shows the message without marking or focusing
    // anything.
    if (field) {
        login_ui::mark_field(field, true);
        field->setFocus();
    }
}

void RecoveryDialog::show_lock() {
    // seconds_left is read fresh on each call, so successive timer ticks lower the shown count,
    // for example from 30 to 29.
    const QString n = QString::number(recovery::code_attempts().seconds_left());
    login_ui::show_status(status_, QStringLiteral("⏳  محاولات خاطئة كثيرة — انتظر ") + n +
                                       QStringLiteral(" ثانية ثم حاول مجدداً.\n") +
                                       QStringLiteral("Too many wrong codes — wait ") + n +
                                       QStringLiteral(" seconds and try again."));
    set_->setEnabled(false);
    // The isActive check keeps repeated calls from restarting the timer.
    if (!lock_timer_->isActive()) lock_timer_->start();
}

void RecoveryDialog::update_lock() {
    if (recovery::code_attempts().locked()) {
        show_lock();
        return;
    }
    lock_timer_->stop();
    // The timer stops once the lock lifts, but a blocking notice still keeps the button disabled
    // and its message shown.
    if (!blocking_notice_.isEmpty()) return;
    set_->setEnabled(true);
    status_->hide();
}

void RecoveryDialog::set_password() {
    // Also guards Enter in the confirmation field, which reaches this method even while the set
    // button is disabled.
    if (!blocking_notice_.isEmpty()) return;
    if (recovery::code_attempts().locked()) return show_lock();
    // Clears the marks left by the previous attempt before anything is checked again.
    for (QWidget* w : {static_cast<QWidget*>(code_), static_cast<QWidget*>(new_password_),
                       static_cast<QWidget*>(confirm_), static_cast<QWidget*>(account_)})
        login_ui::mark_field(w, false);

    // The proof is what lets the people service set a password with nobody
    // signed in; a rejected code gives none.
    std::optional<recovery::RecoveryProof> proof = recovery::prove_code(
        options_.public_key, options_.device_id, code_->text(), clock_::today_local());
    // A rejected code counts toward the shared lock. The failure that reaches the limit shows the
    // lock message instead of the invalid-code text, and the code is selected so it can be
    // retyped.
    if (!proof) {
        recovery::code_attempts().record_failure();
        login_ui::mark_field(code_, true);
        if (recovery::code_attempts().locked())
            show_lock();
        else
            login_ui::show_status(status_, kInvalidCode);
        code_->selectAll();
        code_->setFocus();
        return;
    }
    // Success is recorded before the password checks, so a later short or mismatched password is
    // not counted as a wrong code; the next attempt proves the code again.
    recovery::code_attempts().record_success();

    const QString password = new_password_->text();
    const QString min = QString::number(MIN_PASSWORD_LENGTH);
    // If MIN_PASSWORD_LENGTH were 8, a seven-character password would fail here. Length is
    // QString::size, which counts UTF-16 code units.
    if (password.size() < MIN_PASSWORD_LENGTH)
        return fail(QStringLiteral("كلمة المرور ") + min +
                        QStringLiteral(" أحرف على الأقل / At least ") + min +
                        QStringLiteral(" characters"),
                    new_password_);
    if (confirm_->text() != password)
        return fail(QStringLiteral("كلمتا المرور غير متطابقتين / Passwords do not match"),
                    confirm_);
    const QString uuid = account_->currentData().toString();
    if (uuid.isEmpty()) return fail(QStringLiteral("اختر الحساب / Choose an account"), account_);

    try {
        // The proof is moved into the call and not reused. If the reset throws, the message is
        // shown without marking a field, and a retry proves the code again.
        hr::reset_password(uuid, password, QStringLiteral("recovery code"), std::move(*proof));
    } catch (const std::exception& e) {
        return fail(QStringLiteral("تعذّر التغيير / Could not change it: ") + error_text(e),
                    nullptr);
    }
    // Set before accept, so a caller reading was_reset after exec returns sees true.
    was_reset_ = true;
    accept();
}

void RecoveryDialog::copy_message() {
    // The clipboard gets the vendor message built from the device id, not just the bare id shown
    // in the field.
    QGuiApplication::clipboard()->setText(recovery::vendor_message(options_.device_id));
    const QString copied = QStringLiteral("✓ تم النسخ / Copied");
    if (blocking_notice_.isEmpty())
        login_ui::show_status(status_, copied, false);
    else  // the reason the dialog cannot finish stays in view
        login_ui::show_status(status_, copied + u'\n' + blocking_notice_);
}

void RecoveryDialog::send_message() {
    const QUrl link = recovery::messaging_link(options_.vendor.messaging,
                                               recovery::vendor_message(options_.device_id));
    // Falls back to copying when the link cannot be built or the system cannot open it, so the
    // message can still be sent by hand.
    if (!link.isValid() || !QDesktopServices::openUrl(link)) copy_message();
}
