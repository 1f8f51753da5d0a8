/*
 * Maps screen keys to factories and builds screens on demand. A function-local static table holds
 * one factory per key and is built on first use. create_screen runs the factory for a key, while
 * set_screen_factory swaps or removes an entry in that same table, so a replacement holds for
 * every later create_screen in the process. PlaceholderScreen is the page returned for a key that
 * has no screen class of its own.
 */
#include "ui/main_window/screens.h"

#include "core/i18n/i18n.h"
#include "ui/accounting/accounting_screen.h"
#include "ui/audit/audit_screen.h"
#include "ui/crm/crm_screen.h"
#include "ui/debts/debts_screen.h"
#include "ui/home/home_screen.h"
#include "ui/hr/hr_screen.h"
#include "ui/inventory/inventory_screen.h"
#include "ui/network/network_tab.h"
#include "ui/pos/pos_screen.h"
#include "ui/repairs/repairs_screen.h"
#include "ui/reports/reports_screen.h"
#include "ui/settings/settings_screen.h"
#include "ui/units/unit_types_screen.h"
#include "ui/treasury/treasury_screen.h"
#include "ui/vaults/vaults_screen.h"
#include "ui/shifts/shift_screen.h"
#include "ui/widgets/simple_widgets.h"

#include <QHash>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Captures the translation key rather than translated text, so each placeholder is translated in
// the language current when it is built.
ScreenFactory placeholder(const char* title_key) {
    return [title_key] { return new PlaceholderScreen(QString::fromLatin1(title_key)); };
}

QHash<QString, ScreenFactory>& factories() {
    // Initialised once, on the first call; every caller afterwards reads and edits this one table.
    static QHash<QString, ScreenFactory> table{
        {QStringLiteral("home"), [] { return new HomeScreen(); }},
        {QStringLiteral("pos"), [] { return new POSScreen(); }},
        {QStringLiteral("shifts"), [] { return new ShiftScreen(); }},
        {QStringLiteral("inventory"), [] { return new InventoryScreen(); }},
        {QStringLiteral("crm"), [] { return new CRMScreen(); }},
        {QStringLiteral("repairs"), [] { return new RepairsScreen(); }},
        {QStringLiteral("tables"), placeholder(i18n::tr_key("nav.tables"))},
        {QStringLiteral("accounting"), [] { return new AccountingScreen(); }},
        {QStringLiteral("reports"), [] { return new ReportsScreen(); }},
        {QStringLiteral("hr"), [] { return new HRScreen(); }},
        {QStringLiteral("debts"), [] { return new DebtsScreen(); }},
        {QStringLiteral("treasury"), [] { return new TreasuryScreen(); }},
        {QStringLiteral("vaults"), [] { return new VaultsScreen(); }},
        {QStringLiteral("unit_types"), [] { return new UnitTypesScreen(); }},
        {QStringLiteral("audit"), [] { return new AuditScreen(); }},
        {QStringLiteral("settings"),
         [] {
             // The network tab is attached after construction, so every settings screen built here
             // carries it.
             auto* screen = new SettingsScreen();
             screen->add_tab(new NetworkTab(), QStringLiteral("settings.tab_network"));
             return screen;
         }},
    };
    return table;
}

}  // namespace

QWidget* create_screen(const QString& key) {
    // An unknown key yields an empty function, which tests false, so the caller gets a blank
    // parentless widget instead of a failed call.
    const ScreenFactory f = factories().value(key);
    return f ? f() : new QWidget();
}

ScreenFactory set_screen_factory(const QString& key, ScreenFactory factory) {
    // The old factory is read before the change so the caller can put it back; handing back an
    // empty one removes the key again.
    ScreenFactory previous = factories().value(key);
    if (factory)
        factories().insert(key, std::move(factory));
    else
        factories().remove(key);
    return previous;
}

PlaceholderScreen::PlaceholderScreen(const QString& title_key, QWidget* parent)
    : QWidget(parent), title_key_(title_key) {
    setObjectName(QStringLiteral("placeholder_screen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(12);
    // The title is translated once, here, and the page title gets no subtitle.
    column->addWidget(new PageTitle(i18n::tr(title_key), QString(), this));
    auto* note = new QLabel(i18n::tr("nav.not_ready"), this);
    note->setObjectName(QStringLiteral("placeholder_note"));
    note->setWordWrap(true);
    // A fixed grey, not taken from the theme.
    note->setStyleSheet(QStringLiteral("color:#94A3B8; font-size:14px;"));
    column->addWidget(note);
    // The stretch keeps the title and note at the top of the page.
    column->addStretch(1);
}
