/*
 * Supplies audit log entries to a table view a page at a time, using a cursor kept between reads.
 * set_filter stores the filter and calls reload, which clears the rows and the cursor and reads
 * the first page. The view then calls canFetchMore and fetchMore, which read the following pages
 * while more_ is set. read_page is the only place that sets more_ and moves after_ forward. data
 * and headerData turn each stored field into text, colour and font for the five columns.
 */
#include "ui/audit/audit_log_model.h"

#include "core/i18n/i18n.h"
#include "ui/pos/error_text.h"
#include "utils/format/format.h"

#include <QColor>
#include <QFont>

AuditLogModel::AuditLogModel(QObject* parent) : QAbstractTableModel(parent) {}

void AuditLogModel::set_filter(const audit::LogFilter& filter) {
    filter_ = filter;
    reload();
}

void AuditLogModel::reload() {
    // The reset is closed even when the read throws, so the view is not left inside a reset; the
    // model is then empty and the exception reaches the caller.
    beginResetModel();
    rows_.clear();
    more_ = false;
    // Dropping the cursor makes the next read start again from the newest matching entry.
    after_.reset();
    try {
        const audit::LogPage page = read_page();
        rows_ = page.rows;
    } catch (...) {
        endResetModel();
        throw;
    }
    endResetModel();
}

audit::LogPage AuditLogModel::read_page() {
    audit::LogFilter f = filter_;
    // The caller's limit is always replaced by PAGE_SIZE.
    f.limit = PAGE_SIZE;
    audit::LogPage page = audit::list_logs_page(f, after_);
    more_ = page.more;
    // The cursor only moves on a page with rows, so an empty page leaves the last position in
    // place.
    if (!page.rows.isEmpty()) after_ = page.last;
    return page;
}

bool AuditLogModel::canFetchMore(const QModelIndex& parent) const {
    // Only the invisible root has rows, and only while the last read reported more.
    return !parent.isValid() && more_;
}

void AuditLogModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid() || !more_) return;
    audit::LogPage page;
    try {
        page = read_page();
    } catch (const std::exception& e) {
        // Clearing more_ stops the view from asking again, so a failing read is reported once and
        // the list ends at the rows already loaded.
        more_ = false;
        Q_EMIT load_failed(pos_ui::error_text(e));
        return;
    }
    if (page.rows.isEmpty()) return;
    // With 100 rows loaded and a page of 100, the new rows are inserted at 100 through 199.
    const int first = static_cast<int>(rows_.size());
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(page.rows.size()) - 1);
    rows_.append(page.rows);
    endInsertRows();
}

const QVariantMap* AuditLogModel::entry(int row) const {
    // Returns nullptr for a row out of range.
    return row >= 0 && row < rows_.size() ? &rows_.at(row) : nullptr;
}

int AuditLogModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int AuditLogModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QString AuditLogModel::action_text(const QString& action) {
    // Only actions listed in AUDIT_ACTIONS get an icon and a translated label, found under
    // "audit.action." plus the code.
    for (const AuditActionIcon& a : AUDIT_ACTIONS)
        if (action == QLatin1String(a.action))
            return QString::fromUtf8(a.icon) + QStringLiteral("  ") +
                   i18n::tr(QStringLiteral("audit.action.") + action);
    return action;
}

QString AuditLogModel::severity_text(const QString& severity) {
    // Only these three severities are translated; any other value is shown as stored.
    if (severity == QLatin1String("info") || severity == QLatin1String("warning") ||
        severity == QLatin1String("critical"))
        return i18n::tr(QStringLiteral("audit.severity.") + severity);
    return severity;
}

QString AuditLogModel::severity_color(const QString& severity) {
    if (severity == QLatin1String("info")) return QStringLiteral("#3B82F6");
    if (severity == QLatin1String("warning")) return QStringLiteral("#D97706");
    if (severity == QLatin1String("critical")) return QStringLiteral("#DC2626");
    return QStringLiteral("#64748B");
}

QVariant AuditLogModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const QVariantMap& m = rows_.at(index.row());
    const auto text = [&m](const char* column) {
        return m.value(QLatin1String(column)).toString();
    };
    switch (role) {
        case Qt::DisplayRole:
        // The tooltip repeats the cell text, so a cut-off description can be read in full.
        case Qt::ToolTipRole:
            switch (index.column()) {
                case Time:
                    return fmt_datetime(text("created_at"));
                case User:
                    return text("user_name").isEmpty() ? QStringLiteral("—") : text("user_name");
                case Action:
                    return action_text(text("action"));
                case Description:
                    return text("description").isEmpty() ? QStringLiteral("—")
                                                         : text("description");
                case Level:
                    return severity_text(text("severity"));
                default:
                    return {};
            }
        case Qt::ForegroundRole:
            // Only the Level column is coloured, using the same code-to-colour mapping as
            // severity_color.
            if (index.column() == Level) return QColor(severity_color(text("severity")));
            return {};
        case Qt::FontRole:
            if (index.column() == User || index.column() == Level) {
                QFont bold;
                bold.setBold(true);
                return bold;
            }
            return {};
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::AlignVCenter | Qt::AlignLeading);
        default:
            return {};
    }
}

QVariant AuditLogModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only column titles are given; vertical headers and other roles get nothing.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case Time:
            return i18n::tr(QStringLiteral("audit.col_time"));
        case User:
            return i18n::tr(QStringLiteral("audit.col_user"));
        case Action:
            return i18n::tr(QStringLiteral("audit.col_action"));
        case Description:
            return i18n::tr(QStringLiteral("audit.col_description"));
        case Level:
            return i18n::tr(QStringLiteral("audit.col_level"));
        default:
            return {};
    }
}
