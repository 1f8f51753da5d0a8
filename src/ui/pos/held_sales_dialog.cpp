/*
 * Lists held sales in a three-column SmartTable (note, line count, date), passing each sale's uuid
 * to add_row as the row's data, and lets the user resume or delete the selected one. Resume, by
 * button or double-click, stores the uuid in chosen_ and accepts the dialog. Delete asks first,
 * calls pos::delete_held_sale and then reloads. reload is the only place the table is filled,
 * always between populate_start and populate_end.
 */
#include "ui/pos/held_sales_dialog.h"

#include "core/i18n/i18n.h"
#include "modules/pos/held_sales.h"
#include "ui/pos/error_text.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/smart_table.h"
#include "utils/format/format.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Lines in a stored cart; 0 when it cannot be read.
int line_count(const QString& cart_json) {
    // Counts the top-level array elements. Invalid JSON, or JSON that is not an array, gives 0, so
    // a damaged cart shows 0 lines instead of breaking the list. Example: a two-element array
    // gives 2.
    const QJsonDocument doc = QJsonDocument::fromJson(cart_json.toUtf8());
    return doc.isArray() ? static_cast<int>(doc.array().size()) : 0;
}

}  // namespace

HeldSalesDialog::HeldSalesDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("held_sales_dialog"));
    setWindowTitle(i18n::tr("pos.held_sales"));
    setLayoutDirection(i18n::get_direction());
    setMinimumSize(500, 380);
    auto* column = new QVBoxLayout(this);

    table_ = new SmartTable(
        {i18n::tr("pos.held_note"), i18n::tr("pos.held_lines"), i18n::tr("common.date")}, this);
    table_->stretch_col(0);
    column->addWidget(table_, 1);
    connect(table_, &SmartTable::cellDoubleClicked, this, [this] { resume_selected(); });

    auto* row = new QHBoxLayout();
    resume_ = new QPushButton(i18n::tr("pos.resume"), this);
    resume_->setObjectName(QStringLiteral("btn_primary"));
    delete_ = new QPushButton(i18n::tr("common.delete"), this);
    delete_->setObjectName(QStringLiteral("btn_danger"));
    auto* close = new QPushButton(i18n::tr("pos.close"), this);
    close->setObjectName(QStringLiteral("btn_ghost"));
    for (QPushButton* b : {resume_, delete_, close}) {
        b->setMinimumHeight(36);
        row->addWidget(b);
    }
    column->addLayout(row);
    connect(resume_, &QPushButton::clicked, this, &HeldSalesDialog::resume_selected);
    connect(delete_, &QPushButton::clicked, this, &HeldSalesDialog::delete_selected);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    reload();
}

void HeldSalesDialog::reload() {
    table_->populate_start();
    try {
        for (const QVariantMap& held : pos::list_held_sales()) {
            const int row = table_->add_row(
                {held.value(QStringLiteral("note")).toString(),
                 QString::number(line_count(held.value(QStringLiteral("cart_json")).toString())),
                 fmt_datetime(held.value(QStringLiteral("created_at")).toString())},
                held.value(QStringLiteral("uuid")));
            // Only the line-count and date columns are centred; the note stays at its default
            // alignment.
            for (int col = 1; col < 3; ++col)
                table_->item(row, col)->setTextAlignment(Qt::AlignCenter);
        }
    } catch (const std::exception& e) {
        // Rows added before the failure stay, and populate_end still runs after the alert.
        ui::alert(this, pos_ui::error_text(e));
    }
    table_->populate_end();
    // The first row is preselected, so Resume and Delete work without a click.
    if (table_->rowCount() > 0) table_->selectRow(0);
}

QString HeldSalesDialog::selected_uuid() const {
    const int row = table_->currentRow();
    // With no current row the result is empty, which both callers treat as nothing to do.
    return row < 0 ? QString() : table_->get_data(row).toString();
}

void HeldSalesDialog::resume_selected() {
    const QString uuid = selected_uuid();
    if (uuid.isEmpty()) return;
    chosen_ = uuid;
    accept();
}

void HeldSalesDialog::delete_selected() {
    const QString uuid = selected_uuid();
    if (uuid.isEmpty()) return;
    if (!ui::confirm(this, i18n::tr("pos.delete_held_q"))) return;
    try {
        pos::delete_held_sale(uuid);
    } catch (const std::exception& e) {
        ui::alert(this, pos_ui::error_text(e));
    }
    // The table is reloaded even when the delete failed, so it shows what is actually stored.
    reload();
}
