#include "app/wiring.h"

#include "app/startup.h"
#include "core/i18n/i18n.h"
#include "core/profiles/profiles.h"
#include "modules/accounting/catch_up.h"
#include "modules/accounting/subscribers.h"
#include "modules/backup/backup.h"
#include "modules/batches/batches.h"
#include "modules/crm/subscribers.h"
#include "modules/discounts/discounts.h"
#include "modules/inventory/categories.h"
#include "modules/printing/printers.h"
#include "modules/recipes/recipes.h"
#include "modules/scale/scale.h"
#include "modules/serials/serials.h"
#include "modules/shortcuts/shortcuts.h"
#include "modules/treasury/subscribers.h"
#include "modules/units/till_units.h"
#include "modules/variants/till_variants.h"
#include "ui/checkout/checkout_flow.h"
#include "ui/documents/documents_ui.h"
#include "ui/login/first_run_dialog.h"
#include "ui/main_window/main_window.h"
#include "ui/pos/pos_hooks.h"
#include "ui/sale_docs/return_dialog.h"
#include "ui/spreadsheet/export_dialog.h"
#include "ui/theme/theme.h"
#include "ui/variants/variant_picker_dialog.h"

#include <QPrinterInfo>

namespace startup {

void install_service_hooks() {
    Hooks& h = hooks();
    // The pre-upgrade snapshot of the bootstrap goes through the backup service.
    backup::install_hooks();
    install_catalog_hook();
    h.auto_daily_backup = [] { backup::auto_daily_backup(); };
    h.load_language = i18n::load_language_at_startup;
    // No user yet: the owner creates the first administrator, or the program ends.
    h.ensure_admin_exists = [] { return ::ensure_admin_exists(nullptr); };
    h.install_theme = [](QApplication& app, const QString& theme_id) {
        themes::install_theme(app, theme_id);
    };
    // What a till left unposted when it stopped goes into the books before
    // the shop opens (a bounded amount; the accounting screen posts the rest).
    h.post_unposted = [] { accounting::post_pending(accounting::STARTUP_LIMIT); };
    // Qt's own printer list comes first; the services fall back to the
    // spooler and the listing command when it is empty.
    // The services that listen to events register when the main window is
    // built, in the order their handlers must run: accounting, customers,
    // treasury.
    MainWindow::set_event_services_loader([] {
        accounting::register_subscribers();
        crm::register_subscribers();
        treasury::register_subscribers();
    });
    printers::set_system_printer_source([] { return QPrinterInfo::availablePrinterNames(); });
    // Scale stickers, quantity tiers and pinned products on the till.
    scale::install_till_hook();
    discounts::install_till_hook();
    shortcuts::install_till_hook();
    // The shop's packaging units and variants answer the till's questions, a
    // variant line takes the variant's own stock in the sale, and a product
    // with variants asks the cashier which one.
    units::install_till_hook();
    variants::install_hooks();
    pos_ui::set_variant_picker(&variants_ui::pick_variant);
    // Lots, serial numbers and recipes take part in receiving, the sale, its
    // returns and the till's scan; each acts only while its capability is on.
    batches::install_hooks();
    serials::install_hooks();
    recipes::install_hooks();
    // The till's returns button opens the returns dialog (through the dialog
    // seam, so a test drives it instead of a modal loop).
    pos_ui::set_returns_opener([](QWidget* parent) {
        ReturnDialog dialog(parent);
        CheckoutDialogSeam::exec(dialog);
    });
    // The inventory screen's import and export buttons.
    spreadsheet_ui::install_inventory_hooks();
    // The Z report, the debts' receipt-paper forms and every table's A4 printout.
    documents_ui::install_hooks();
}

void install_catalog_hook() {
    const inventory::CategorySeedHook catalog = inventory::category_seed_hook();
    profiles::set_category_hook({catalog.list_categories, catalog.add_category});
}

}  // namespace startup
