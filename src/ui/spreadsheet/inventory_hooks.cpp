/*
 * Registers the import wizard and export dialog openers as the inventory screen's spreadsheet
 * hooks.
 */
#include "ui/inventory/inventory_screen.h"
#include "ui/spreadsheet/export_dialog.h"

namespace spreadsheet_ui {

void install_inventory_hooks() {
    set_inventory_spreadsheet_hooks({.import_wizard = open_import, .export_dialog = open_export});
}

}  // namespace spreadsheet_ui
