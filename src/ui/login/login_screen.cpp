/*
 * Builds the sign-in page as a fixed-width card, centred by stretches on all four sides, holding a
 * branch chooser, username and password fields, a sign-in button, an error line and two link-style
 * buttons. Captions come only from retranslate, which runs once the widgets exist and again on
 * each language change. Every showing refills the branch list. sign_in hands the form to hr::login
 * and reports success through login_success; forgot_password opens the recovery dialog modally,
 * and ask_exit ends the program after confirmation.
 */
#include "ui/login/login_screen.h"

#include "core/errors.h"
#include "core/i18n/i18n.h"
#include "modules/hr/branches.h"
#include "modules/hr/login.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/simple_widgets.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QVBoxLayout>

LoginScreen::LoginScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("login_screen"));

    auto* outer = new QVBoxLayout(this);
    outer->addStretch(1);
    auto* centre = new QHBoxLayout();
    centre->addStretch(1);

    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("card"));
    card->setFixedWidth(380);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(32, 36, 32, 36);
    column->setSpacing(16);

    auto* logo = new BrandLogo(32, QStringLiteral("Davo"), true, card);
    auto* logo_row = new QHBoxLayout();
    logo_row->addStretch(1);
    logo_row->addWidget(logo);
    logo_row->addStretch(1);
    column->addLayout(logo_row);

    tagline_ = new QLabel(card);
    tagline_->setObjectName(QStringLiteral("login_tagline"));
    tagline_->setAlignment(Qt::AlignCenter);
    tagline_->setWordWrap(true);
    tagline_->setStyleSheet(QStringLiteral("color:#64748B;"));
    column->addWidget(tagline_);

    // Creates a caption label above an input, writes that label back through the referenced member
    // pointer so retranslate can fill it later, and appends the pair to the card's column.
    auto field = [&](QLabel*& label, QWidget* input) {
        auto* box = new QVBoxLayout();
        box->setSpacing(6);
        label = new QLabel(card);
        box->addWidget(label);
        input->setMinimumHeight(40);
        box->addWidget(input);
        column->addLayout(box);
    };
    branch_ = new QComboBox(card);
    branch_->setObjectName(QStringLiteral("login_branch"));
    field(branch_label_, branch_);
    username_ = new QLineEdit(card);
    username_->setObjectName(QStringLiteral("login_username"));
    field(username_label_, username_);
    password_ = new QLineEdit(card);
    password_->setObjectName(QStringLiteral("login_password"));
    password_->setEchoMode(QLineEdit::Password);
    field(password_label_, password_);

    sign_in_ = new QPushButton(card);
    sign_in_->setObjectName(QStringLiteral("btn_primary"));
    sign_in_->setMinimumHeight(44);
    sign_in_->setCursor(Qt::PointingHandCursor);
    QFont f(QStringLiteral("Segoe UI"), 13);
    f.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("Noto Sans Arabic"),
                   QStringLiteral("DejaVu Sans")});
    f.setBold(true);
    sign_in_->setFont(f);
    column->addWidget(sign_in_);

    error_ = new QLabel(card);
    error_->setObjectName(QStringLiteral("login_error"));
    error_->setAlignment(Qt::AlignCenter);
    error_->setWordWrap(true);
    // Plain text makes exception messages appear exactly as raised, so markup-like characters in
    // them are not rendered as rich text.
    error_->setTextFormat(Qt::PlainText);
    error_->setStyleSheet(QStringLiteral("color:#EF4444;"));
    column->addWidget(error_);

    // One under the other: side by side they do not fit the card in every language.
    auto* links = new QVBoxLayout();
    links->setSpacing(2);
    forgot_ = new QPushButton(card);
    exit_ = new QPushButton(card);
    for (QPushButton* b : {forgot_, exit_}) {
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(
            QStringLiteral("QPushButton { border:none; background:transparent; "
                           "color:#4F7EFF; } QPushButton:hover { "
                           "text-decoration: underline; }"));
    }
    exit_->setObjectName(QStringLiteral("login_exit"));
    forgot_->setObjectName(QStringLiteral("login_forgot"));
    links->addWidget(forgot_, 0, Qt::AlignHCenter);
    links->addWidget(exit_, 0, Qt::AlignHCenter);
    column->addLayout(links);

    centre->addWidget(card);
    centre->addStretch(1);
    outer->addLayout(centre);
    outer->addStretch(1);

    connect(sign_in_, &QPushButton::clicked, this, &LoginScreen::sign_in);
    // Enter in the password field signs in the same way as the button, so both paths go through
    // the empty-field check.
    connect(password_, &QLineEdit::returnPressed, this, &LoginScreen::sign_in);
    connect(forgot_, &QPushButton::clicked, this, &LoginScreen::forgot_password);
    connect(exit_, &QPushButton::clicked, this, &LoginScreen::ask_exit);

    // Must come after every label and button above exists, since retranslate dereferences each of
    // them.
    retranslate();
    // The page lives as long as the shell: it follows a change of language.
    i18n::i18n_manager().on_language_change(this, [this](const QString&) { retranslate(); });
}

void LoginScreen::retranslate() {
    tagline_->setText(i18n::tr("login.tagline"));
    branch_label_->setText(i18n::tr("common.branch"));
    username_label_->setText(i18n::tr("login.username"));
    username_->setPlaceholderText(i18n::tr("login.username_hint"));
    password_label_->setText(i18n::tr("common.password"));
    password_->setPlaceholderText(i18n::tr("login.password_hint"));
    sign_in_->setText(i18n::tr("login.sign_in"));
    forgot_->setText(i18n::tr("login.forgot"));
    exit_->setText(i18n::tr("login.exit"));
}

void LoginScreen::reload_branches() {
    // The selection is remembered by uuid rather than by index, since the refilled list may differ
    // in size or order.
    const QString chosen = branch_->currentData().toString();
    // Cleared before the query, so a failed query leaves an empty chooser rather than a stale
    // list.
    branch_->clear();
    QList<Branch> branches;
    try {
        branches = hr::list_branches();
    } catch (...) {
        return;  // signing in without a branch still works
    }
    // One entry per shown name; of two branches showing the same name, the
    // later in name order is the one chosen.
    QStringList order;
    QMap<QString, QString> uuid_of;
    for (const Branch& b : branches) {
        const QString shown = b.name_ar.isEmpty() ? b.name : b.name_ar;
        // order records only a name's first appearance, while insert overwrites. For branches "A"
        // (uuid 1) then "A" (uuid 2), in the order list_branches returns them, a single item "A"
        // is added carrying uuid 2.
        if (!uuid_of.contains(shown)) order << shown;
        uuid_of.insert(shown, b.uuid);
    }
    for (const QString& shown : order) branch_->addItem(shown, uuid_of.value(shown));
    // When the remembered uuid is gone, or nothing was chosen yet, findData gives -1 and the combo
    // keeps its first item selected.
    const int again = branch_->findData(chosen);
    if (again >= 0) branch_->setCurrentIndex(again);
}

void LoginScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Runs on every show, so branches added while the page was hidden, for example before a
    // sign-in after a logout, are listed.
    reload_branches();
    username_->setFocus();
}

void LoginScreen::sign_in() {
    // The username is trimmed, but the password is passed exactly as typed.
    const QString user = username_->text().trimmed();
    const QString pass = password_->text();
    const QString branch_uuid = branch_->currentData().toString();
    if (user.isEmpty() || pass.isEmpty()) {
        error_->setText(i18n::tr("login.enter_both"));
        return;
    }
    try {
        hr::login(user, pass, branch_uuid);
    } catch (const PermissionError& e) {
        error_->setText(e.message());
        return;
    } catch (...) {
        error_->setText(i18n::tr("login.error"));
        return;
    }
    error_->clear();
    Q_EMIT login_success();
}

void LoginScreen::forgot_password() {
    RecoveryDialog dialog(this,
                          recovery_options_ ? *recovery_options_ : default_recovery_options());
    dialog.exec();
    // Anything but a completed reset, including cancel, leaves the page as it was.
    if (!dialog.was_reset()) return;
    error_->clear();
    ui::info(this, i18n::tr("login.password_set"));
    // Only the password is cleared; the username is kept.
    password_->clear();
    username_->setFocus();
}

void LoginScreen::ask_exit() {
    if (!ui::confirm(this, i18n::tr("login.exit_confirm"))) return;
    // Emitted before quit, so slots connected in the same thread run while the event loop is still
    // running.
    Q_EMIT exit_confirmed();
    QCoreApplication::quit();
}

void LoginScreen::clear_fields() {
    username_->clear();
    password_->clear();
    username_->setFocus();
}
