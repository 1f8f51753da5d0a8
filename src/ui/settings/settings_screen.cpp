/*
 * Lays out the settings screen as a title, a warning shown to users below a manager, and a tab
 * widget whose pages are all disabled for them. The store tab is built at once; the printer,
 * language, theme and backup tabs are registered through ui::add_lazy_tab with a factory that also
 * records the page in its QPointer member. A page is built when it becomes current or when its
 * accessor is called. apply_role runs again after every build or added tab so new pages follow the
 * role. A restore from the backup tab is relayed as data_restored, then the enclosing MainWindow
 * is asked to sign out.
 */
#include "ui/settings/settings_screen.h"

#include "core/i18n/i18n.h"
#include "core/session/session.h"
#include "ui/main_window/main_window.h"
#include "ui/settings/backup_tab.h"
#include "ui/settings/look_tabs.h"
#include "ui/settings/printers_tab.h"
#include "ui/settings/store_tab.h"
#include "ui/widgets/lazy_tabs.h"
#include "ui/widgets/simple_widgets.h"

#include <QLabel>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

SettingsScreen::SettingsScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("settings_screen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(12);
    column->addWidget(
        new PageTitle(i18n::tr("settings.title"), i18n::tr("settings.subtitle"), this));
    role_note_ = new QLabel(i18n::tr("settings.manager_only"), this);
    role_note_->setObjectName(QStringLiteral("label_warning"));
    role_note_->setWordWrap(true);
    column->addWidget(role_note_);

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("settings_tabs"));
    column->addWidget(tabs_, 1);

    store_ = new StoreTab();
    // The store tab's navigate signal is forwarded unchanged, so the units button reaches whoever
    // listens on this screen.
    connect(store_, &StoreTab::navigate, this, &SettingsScreen::navigate);
    tabs_->addTab(store_, i18n::tr("settings.store"));
    // The second lambda loads the printers tab; it can use printers_ because the factory has set
    // it by then.
    ui::add_lazy_tab(
        tabs_, [this]() -> QWidget* { return printers_ = new PrintersTab(); },
        i18n::tr("settings.printer"), [this] { printers_->load(); });
    ui::add_lazy_tab(
        tabs_, [this]() -> QWidget* { return language_ = new LanguageTab(); },
        i18n::tr("settings.language"));
    ui::add_lazy_tab(
        tabs_, [this]() -> QWidget* { return theme_ = new ThemeTab(); },
        QStringLiteral("🎨 ") + i18n::tr("settings.tab_theme"));
    ui::add_lazy_tab(
        tabs_,
        [this]() -> QWidget* {
            backup_ = new BackupTab();
            // Connected inside the factory because the backup tab does not exist until it is first
            // built.
            connect(backup_, &BackupTab::data_restored, this, &SettingsScreen::after_restore);
            return backup_;
        },
        i18n::tr("settings.tab_backup"), [this] { backup_->load(); });
    // After the last tab: adding the first one already announced a change.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int i) { build(i); });
    // Covers the pages present at construction; later pages are handled by build and add_tab.
    apply_role();
}

// apply_role follows the build so a page made just now gets the same enabled state as the others.
void SettingsScreen::build(int index) {
    ui::ensure_tab_built(tabs_, index);
    apply_role();
}

PrintersTab* SettingsScreen::printers_tab() {
    // printers_ is null until the tab is built, and again if the page is destroyed, since QPointer
    // clears itself; build relies on the Tab enum matching the order tabs were added (Printers is
    // 1).
    if (!printers_) build(Printers);
    return printers_;
}

LanguageTab* SettingsScreen::language_tab() {
    if (!language_) build(Language);
    return language_;
}

ThemeTab* SettingsScreen::theme_tab() {
    if (!theme_) build(Theme);
    return theme_;
}

BackupTab* SettingsScreen::backup_tab() {
    if (!backup_) build(Backup);
    return backup_;
}

int SettingsScreen::add_tab(QWidget* page, const QString& title_key) {
    const int index = tabs_->addTab(page, i18n::tr(title_key));
    apply_role();
    return index;
}

void SettingsScreen::refresh() {
    store_->load();
    // The store tab was reloaded just above; only a different current tab is passed on, and the
    // other lazy tabs are left as they are.
    if (tabs_->currentIndex() != Store) ui::ensure_tab_built(tabs_, tabs_->currentIndex());
    apply_role();
}

QVariant SettingsScreen::export_state() const { return tabs_->currentIndex(); }

void SettingsScreen::restore_state(const QVariant& state) {
    const int index = state.toInt();
    // An index from a different tab set is ignored: a saved 6 with 5 tabs leaves the current tab
    // unchanged.
    if (index >= 0 && index < tabs_->count()) tabs_->setCurrentIndex(index);
}

void SettingsScreen::apply_role() {
    // The services refuse anyway; below a manager nothing here can be used.
    const bool allowed = session().can(QStringLiteral("manager"));
    // Covers every page, including those added through add_tab.
    for (int i = 0; i < tabs_->count(); ++i) tabs_->widget(i)->setEnabled(allowed);
    role_note_->setVisible(!allowed);
}

void SettingsScreen::after_restore() {
    Q_EMIT data_restored();
    // Back to sign-in once the click that restored has returned: signing out
    // disposes of every screen, this one included.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* window = qobject_cast<MainWindow*>(w)) {
            // The window is the context object, so the queued call is dropped if the window is
            // destroyed first.
            QTimer::singleShot(0, window, &MainWindow::logout_now);
            return;
        }
}
