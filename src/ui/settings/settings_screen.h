#pragma once
// The settings screen: the shop's details and rules, business profile,
// payment methods and scale (the store tab), printers and the cash drawer,
// language, theme and backups, each on a tab. Every change goes through the
// service that owns it, which checks the user's role; the screen shows its
// controls disabled below a manager. Other areas add their own tab:
//
//   screen->add_tab(new NetworkTab(), "settings.tab_network");

#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>

class BackupTab;
class LanguageTab;
class PrintersTab;
class QLabel;
class QTabWidget;
class StoreTab;
class ThemeTab;

class SettingsScreen : public QWidget {
    Q_OBJECT
public:
    // The built-in tabs, in order.
    enum Tab { Store = 0, Printers, Language, Theme, Backup };

    explicit SettingsScreen(QWidget* parent = nullptr);

    // Appends a tab titled with the translation of `title_key`; returns its index.
    int add_tab(QWidget* page, const QString& title_key);

    QTabWidget* tabs() const { return tabs_; }
    // The tabs; those built on demand are built (and loaded) by asking.
    StoreTab* store_tab() const { return store_; }
    PrintersTab* printers_tab();
    LanguageTab* language_tab();
    ThemeTab* theme_tab();
    BackupTab* backup_tab();
    // Shown instead of working controls when the user is below a manager.
    QLabel* role_note() const { return role_note_; }

public Q_SLOTS:
    void refresh();
    // The open tab, carried across the rebuild after a change of language.
    QVariant export_state() const;
    void restore_state(const QVariant& state);

Q_SIGNALS:
    void navigate(const QString& screen_key);
    // The shop's data was replaced by a backup; the main window then returns
    // to the sign-in page.
    void data_restored();

private:
    void apply_role();
    void after_restore();
    void build(int index);

    QTabWidget* tabs_ = nullptr;
    QLabel* role_note_ = nullptr;
    StoreTab* store_ = nullptr;
    QPointer<PrintersTab> printers_;
    QPointer<LanguageTab> language_;
    QPointer<ThemeTab> theme_;
    QPointer<BackupTab> backup_;
};
