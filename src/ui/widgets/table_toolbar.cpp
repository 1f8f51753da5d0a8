/*
 * Builds a toolbar row that searches, counts and prints the rows of a SmartTable. The constructor
 * lays out an optional search bar, a count label and an optional print button. It then wires the
 * table's model two ways: row insertions and removals start a zero-interval single-shot timer that
 * runs apply_filter, and every data or structure change marks the cached folded row texts stale.
 * apply_filter hides rows rather than removing them, and reads the cache only when the query has
 * words. report gathers the visible rows and columns plus letterhead settings, and print_table
 * hands that report to the printer installed through set_table_printer.
 */
#include "ui/widgets/table_toolbar.h"

#include "core/i18n/i18n.h"
#include "core/settings/settings.h"
#include "core/text/fold.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/simple_widgets.h"
#include "ui/widgets/smart_table.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

namespace ui {

namespace {
// A function-local static holds the installed printer. It is an empty std::function until
// set_table_printer assigns one, and print_table tests it for emptiness.
TablePrinter& table_printer() {
    static TablePrinter printer;
    return printer;
}
}  // namespace

void set_table_printer(TablePrinter printer) { table_printer() = std::move(printer); }

}  // namespace ui

TableToolbar::TableToolbar(SmartTable* table, const QString& title, bool searchable, bool printable,
                           QWidget* parent)
    : QWidget(parent), table_(table), title_(title) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 8);
    row->setSpacing(8);
    setLayoutDirection(i18n::get_direction());

    if (searchable) {
        search_ = new SearchBar(QString(), this);
        row->addWidget(search_, 1);
        connect(search_, &QLineEdit::textChanged, this, &TableToolbar::apply_filter);
    } else {
        row->addStretch(1);
    }
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("muted"));
    row->addWidget(count_);
    if (printable) {
        print_ = new QPushButton(this);
        print_->setObjectName(QStringLiteral("secondary_btn"));
        print_->setMinimumHeight(36);
        row->addWidget(print_);
        connect(print_, &QPushButton::clicked, this, &TableToolbar::print_table);
    }
    // Runs after the widgets are created. search_ and print_ are either set or left null here, and
    // retranslate checks both before touching them.
    retranslate();

    // A bulk fill inserts many rows in one pass: filter once, on the next pass.
    refilter_.setSingleShot(true);
    // Interval zero fires the timer on the next pass of the event loop, after the current burst of
    // insertions has finished.
    refilter_.setInterval(0);
    connect(&refilter_, &QTimer::timeout, this, &TableToolbar::apply_filter);
    if (table_) {
        auto later = [this] {
            // A pending timer is left running, so many single-row insertions in one pass still
            // lead to a single apply_filter call.
            if (!refilter_.isActive()) refilter_.start();
        };
        connect(table_->model(), &QAbstractItemModel::rowsInserted, this, later);
        connect(table_->model(), &QAbstractItemModel::rowsRemoved, this, later);
        // The folded row texts are kept between keystrokes until the rows change.
        auto stale = [this] { texts_stale_ = true; };
        // dataChanged covers cell edits. An edit changes the text a search matches without
        // changing the row count, so the size check in row_texts alone would miss it.
        QAbstractItemModel* m = table_->model();
        connect(m, &QAbstractItemModel::dataChanged, this, stale);
        connect(m, &QAbstractItemModel::rowsInserted, this, stale);
        connect(m, &QAbstractItemModel::rowsRemoved, this, stale);
        connect(m, &QAbstractItemModel::rowsMoved, this, stale);
        connect(m, &QAbstractItemModel::columnsInserted, this, stale);
        connect(m, &QAbstractItemModel::columnsRemoved, this, stale);
        connect(m, &QAbstractItemModel::layoutChanged, this, stale);
        connect(m, &QAbstractItemModel::modelReset, this, stale);
    }
}

void TableToolbar::retranslate() {
    setLayoutDirection(i18n::get_direction());
    if (search_) {
        search_->setLayoutDirection(i18n::get_direction());
        search_->setPlaceholderText(i18n::tr("common.search"));
    }
    if (print_) print_->setText(QStringLiteral("🖨  ") + i18n::tr("common.print"));
}

const QStringList& TableToolbar::row_texts() {
    const int rows = table_->rowCount();
    // The cache is reused only when it is not marked stale and its length still equals the row
    // count. Either condition failing rebuilds every row.
    if (!texts_stale_ && row_texts_.size() == rows) return row_texts_;
    row_texts_.clear();
    row_texts_.reserve(rows);
    const int cols = table_->columnCount();
    QStringList cells;
    for (int r = 0; r < rows; ++r) {
        cells.clear();
        for (int c = 0; c < cols; ++c)
            if (const QTableWidgetItem* it = table_->item(r, c)) cells << text::fold(it->text());
        row_texts_ << cells.join(u' ');
    }
    texts_stale_ = false;
    return row_texts_;
}

void TableToolbar::apply_filter() {
    if (!table_) return;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words =
        search_ ? text::fold(search_->text()).split(blanks, Qt::SkipEmptyParts) : QStringList();
    const int rows = table_->rowCount();
    // With no words the cache is never built and every row matches.
    const QStringList* texts = words.isEmpty() ? nullptr : &row_texts();
    int shown = 0;
    for (int r = 0; r < rows; ++r) {
        bool match = true;
        if (texts) {
            const QString& haystack = texts->at(r);
            for (const QString& w : words) {
                // A row must contain every word, in any order and as any substring. The first
                // missing word ends the check.
                if (!haystack.contains(w)) {
                    match = false;
                    break;
                }
            }
        }
        // setRowHidden is called only when a row's state actually changes, so rows already in the
        // right state cause no relayout.
        if (table_->isRowHidden(r) == match) table_->setRowHidden(r, !match);
        if (match) ++shown;
    }
    update_count(shown, rows);
}

void TableToolbar::update_count(int shown, int total) {
    // The count shows only while the filter hides something, e.g. "12 / 40". With every row shown
    // the label is empty.
    count_->setText(shown < total ? QStringLiteral("%1 / %2").arg(shown).arg(total) : QString());
}

QList<int> TableToolbar::visible_rows() const {
    QList<int> out;
    if (!table_) return out;
    for (int r = 0; r < table_->rowCount(); ++r)
        if (!table_->isRowHidden(r)) out << r;
    return out;
}

ui::TableReport TableToolbar::report() const {
    ui::TableReport rep;
    rep.title = title_.isEmpty() ? i18n::tr("common.print") : title_;
    rep.rtl = i18n::is_rtl();
    if (!table_) return rep;
    QList<int> cols;
    for (int c = 0; c < table_->columnCount(); ++c) {
        // Hidden columns are left out of the headers and the cells alike. cols keeps the indexes
        // so each row's cells line up with the headers.
        if (table_->isColumnHidden(c)) continue;
        cols << c;
        const QTableWidgetItem* head = table_->horizontalHeaderItem(c);
        rep.headers << (head ? head->text() : QString());
    }
    for (int r : visible_rows()) {
        QStringList cells;
        for (int c : cols) {
            const QTableWidgetItem* it = table_->item(r, c);
            cells << (it ? it->text() : QString());
        }
        rep.rows << cells;
    }
    rep.store_name = QStringLiteral("Davo");
    // Any exception while reading settings leaves the default name and an empty address and phone.
    try {
        const SettingsPtr s = get_settings();
        if (!s->store_name.isEmpty()) rep.store_name = s->store_name;
        rep.store_address = s->store_address;
        rep.store_phone = s->store_phone;
    } catch (...) {
        // Printing the list matters more than the shop's letterhead.
    }
    const QString query = search_ ? search_->text().trimmed() : QString();
    // The trimmed search text goes into the note, so a printout of a filtered list shows the
    // filter it was made with.
    if (!query.isEmpty()) rep.note = i18n::tr("common.filter") + QStringLiteral(": ") + query;
    return rep;
}

void TableToolbar::print_table() {
    const ui::TableReport rep = report();
    // An empty report alerts instead of printing. This includes a report where the filter hides
    // every row.
    if (rep.rows.isEmpty()) {
        ui::alert(this, i18n::tr("common.no_data"));
        return;
    }
    ui::PrintOutcome outcome;
    if (const ui::TablePrinter& printer = ui::table_printer()) {
        try {
            // An exception from the printer becomes a failed outcome carrying its message, so it
            // reaches the alert below instead of escaping this slot.
            outcome = printer(rep, this);
        } catch (const std::exception& e) {
            outcome = {false, QString::fromUtf8(e.what())};
        }
    } else {
        outcome = {false, i18n::tr("common.print_unavailable")};
    }
    // A cancelled dialog counts as failure but shows no alert. Any other failure shows its error
    // text.
    if (!outcome.ok && outcome.error != u"cancelled")
        ui::alert(this,
                  i18n::tr("common.print_error_detail", {{QStringLiteral("err"), outcome.error}}));
}
