/*
 * Builds the modal start-up dialog that shows a database failure and the offered backups. Each row
 * keeps its backup's path under kPathRole, and restore_selected copies the current row's path into
 * chosen_ before accepting, so chosen_path holds a value only after a restore was asked for. Quit
 * rejects and leaves chosen_ empty. With no backups, the hint, list and restore button are hidden
 * and only the message and Quit remain.
 */
#include "app/rescue_dialog.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Qt::UserRole is the first role Qt leaves to the application, so the path stored on column 0 does
// not clash with that cell's display text or tooltip.
constexpr int kPathRole = Qt::UserRole;

// Dates and sizes are left-to-right runs; isolated, a right-to-left list
// cannot reorder their parts ("09:30 01/05/2024", "MB 12.50").
QString ltr(const QString& text) { return QChar(0x2066) + text + QChar(0x2069); }

// A value that parses as ISO is shown as day/month/year then hours:minutes; one that does not
// parse is shown exactly as given, still isolated, so the cell is never blank.
QString shown_date(const QString& local_iso) {
    const QDateTime t = QDateTime::fromString(local_iso, Qt::ISODate);
    return ltr(t.isValid() ? t.toString(QStringLiteral("dd/MM/yyyy  HH:mm")) : local_iso);
}

}  // namespace

// Matching is exact: only these four spellings are translated ("pre_restore" with an underscore,
// "pre-upgrade" with a hyphen), and any other label, empty included, is shown unchanged.
QString DatabaseRescueDialog::label_text(const QString& label) {
    if (label == u"auto") return QStringLiteral("تلقائية / automatic");
    if (label == u"manual") return QStringLiteral("يدوية / manual");
    if (label == u"pre_restore") return QStringLiteral("قبل استعادة / before a restore");
    if (label == u"pre-upgrade") return QStringLiteral("قبل تحديث / before an upgrade");
    return label;
}

DatabaseRescueDialog::DatabaseRescueDialog(const QString& message,
                                           const std::vector<backup::BackupRecord>& backups,
                                           QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("database_rescue"));
    setWindowTitle(QStringLiteral("Davo — قاعدة البيانات / Database"));
    setModal(true);
    setMinimumWidth(620);

    auto* root = new QVBoxLayout(this);
    root->setSpacing(12);

    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(48, 48));
    icon->setAlignment(Qt::AlignTop);
    top->addWidget(icon);
    // The message carries a file path and SQLite's own words: plain text.
    message_ = new QLabel(message, this);
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    // Selectable, so the owner can copy the path and the error text out of the dialog.
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    top->addWidget(message_, 1);
    root->addLayout(top);

    auto* hint = new QLabel(QStringLiteral("يمكنك استعادة إحدى أحدث النسخ الاحتياطية والمتابعة\n"
                                           "You can restore one of the newest backups and go on"),
                            this);
    hint->setTextFormat(Qt::PlainText);
    hint->setWordWrap(true);
    hint->setObjectName(QStringLiteral("section_title"));
    root->addWidget(hint);

    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("rescue_backups"));
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setHeaderLabels({QStringLiteral("التاريخ / Date"), QStringLiteral("النوع / Type"),
                            QStringLiteral("الحجم / Size")});
    // Rows keep the order of backups, so the first record becomes the preselected row; a size_mb
    // of 12.5 is shown as "12.50 MB".
    for (const backup::BackupRecord& b : backups) {
        auto* item = new QTreeWidgetItem(list_);
        item->setText(0, shown_date(b.created_at));
        item->setText(1, label_text(b.label));
        item->setText(2, ltr(QString::number(b.size_mb, 'f', 2) + QStringLiteral(" MB")));
        // AlignAbsolute makes AlignRight mean the physical right edge; without it, the
        // right-to-left layout would mirror the sizes to the left.
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
        item->setToolTip(0, b.name);
        item->setData(0, kPathRole, b.path);
    }
    list_->header()->setStretchLastSection(false);
    list_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    list_->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    list_->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    // Tall enough for every offered backup, no taller.
    const int rows = std::max<int>(1, static_cast<int>(backups.size()));
    // With no rows, sizeHintForRow has nothing to measure, so one line of the font plus 8 px is
    // used instead.
    const int row_height =
        backups.empty() ? list_->fontMetrics().height() + 8 : list_->sizeHintForRow(0);
    list_->setFixedHeight(list_->header()->sizeHint().height() + rows * row_height +
                          2 * list_->frameWidth() + 4);
    // Preselecting the first row lets Restore or Enter act at once; restore_selected ignores the
    // click when no row is current.
    if (list_->topLevelItemCount() > 0) list_->setCurrentItem(list_->topLevelItem(0));
    root->addWidget(list_);

    auto* buttons = new QHBoxLayout;
    restore_ = new QPushButton(
        QStringLiteral("استعادة النسخة المحددة / Restore the selected backup"), this);
    restore_->setObjectName(QStringLiteral("btn_primary"));
    restore_->setDefault(true);
    quit_ = new QPushButton(QStringLiteral("خروج / Quit"), this);
    quit_->setObjectName(QStringLiteral("btn_ghost"));
    // Nothing to offer: the message and the way out only.
    const bool offer = list_->topLevelItemCount() > 0;
    hint->setVisible(offer);
    list_->setVisible(offer);
    restore_->setVisible(offer);
    // The default button moves to Quit, so Enter never lands on a hidden button.
    if (!offer) {
        restore_->setDefault(false);
        quit_->setDefault(true);
    }
    buttons->addWidget(restore_);
    buttons->addStretch(1);
    buttons->addWidget(quit_);
    root->addLayout(buttons);

    // The button and a double click share one slot, so both record the same current row's path.
    connect(restore_, &QPushButton::clicked, this, &DatabaseRescueDialog::restore_selected);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, &DatabaseRescueDialog::restore_selected);
    connect(quit_, &QPushButton::clicked, this, &QDialog::reject);
}

void DatabaseRescueDialog::restore_selected() {
    const QTreeWidgetItem* item = list_->currentItem();
    // With no current row, the dialog simply stays open.
    if (!item) return;
    chosen_ = item->data(0, kPathRole).toString();
    accept();
}
