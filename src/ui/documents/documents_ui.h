#pragma once

// The documents printing takes its place in the screens: the shifts screen's
// Z report goes to the receipt printer, the debt screens get their 72 mm
// forms, and every table toolbar's print button prints its table on A4.
//
//   documents_ui::install_hooks();   // once, at start-up

#include "ui/widgets/table_toolbar.h"

class QWidget;

namespace documents_ui {

void install_hooks();

// The table as an A4 document on the default report printer (or the one the
// system's print dialog picks when that printer is not there).
ui::PrintOutcome print_table(const ui::TableReport& report, QWidget* parent);

}  // namespace documents_ui
