#pragma once

// The audit screen's rows: the entries matching the filters, newest first,
// read a page at a time as the view scrolls (fetch on demand), so a log of
// millions of entries opens as fast as a short one.
//
//   auto* model = new AuditLogModel(this);
//   view->setModel(model);
//   model->set_filter({.action = "login", .date_from = "2024-05-01"});

#include "modules/audit/audit.h"

#include <QAbstractTableModel>
#include <QList>
#include <QVariantMap>

#include <optional>

class AuditLogModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Time, User, Action, Description, Level, ColumnCount };
    static constexpr int PAGE_SIZE = 100;

    explicit AuditLogModel(QObject* parent = nullptr);

    // Starts again from the newest entry matching `filter` (its limit is
    // ignored). Throws what the service throws (a refusal, a bad date); the
    // model is then empty.
    void set_filter(const audit::LogFilter& filter);
    void reload();
    const audit::LogFilter& filter() const { return filter_; }
    const QVariantMap* entry(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // "🔓  Login" for the nine known actions, the stored action otherwise.
    static QString action_text(const QString& action);
    // The severity's label and colour ("#64748B" and the stored text for an
    // unknown one).
    static QString severity_text(const QString& severity);
    static QString severity_color(const QString& severity);

Q_SIGNALS:
    // A page that could not be read while scrolling; the list stops there.
    void load_failed(const QString& message);

private:
    audit::LogPage read_page();

    audit::LogFilter filter_;
    std::optional<audit::LogCursor> after_;
    QList<QVariantMap> rows_;
    bool more_ = false;
};

// The labelled actions, in the order the filter offers them, with their icons.
struct AuditActionIcon {
    const char* action;
    const char* icon;
};
inline constexpr AuditActionIcon AUDIT_ACTIONS[] = {
    {"login", "🔓"},  {"login_failed", "⛔"},   {"logout", "🔒"},
    {"create", "➕"}, {"update", "✏️"},    {"delete", "🗑️"},
    {"void", "🚫"},   {"edit_sale", "✏️"}, {"password_reset", "🔑"},
};
