/*
 * Builds the audit screen and keeps its filter widgets, today's count cards and the log list in
 * step. The filters are read into an audit::LogFilter by reload_list and handed to AuditLogModel,
 * which fetches further pages itself as the table scrolls. Combo and date changes reload at once,
 * while typing in the search bar restarts a single-shot timer and reloads only when it fires.
 * refresh reloads the user list, rebuilds the cards and then reloads the list; the constructor
 * loads no data, so the screen stays empty until refresh is called.
 */
#include "ui/audit/audit_screen.h"

#include "core/i18n/i18n.h"
#include "modules/audit/audit.h"
#include "ui/audit/audit_log_model.h"
#include "ui/pos/error_text.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/simple_widgets.h"

#include <QColor>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Creates a calendar date box in year-month-day form, kept left to right even in a right-to-left
// layout.
QDateEdit* date_box(const QDate& date, QWidget* parent) {
    auto* box = new QDateEdit(date, parent);
    box->setCalendarPopup(true);
    box->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // Digits and dashes laid right to left would read as day-month-year.
    box->setLayoutDirection(Qt::LeftToRight);
    // The inner line edit is set as well, since it is the part that shows the digits.
    if (auto* edit = box->findChild<QLineEdit*>()) edit->setLayoutDirection(Qt::LeftToRight);
    box->setMinimumHeight(36);
    return box;
}

}  // namespace

AuditScreen::AuditScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("audit_screen"));
    setLayoutDirection(i18n::get_direction());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(12);

    auto* top = new QHBoxLayout();
    top->addWidget(new PageTitle(QStringLiteral("📋  ") + i18n::tr(QStringLiteral("audit.title")),
                                 i18n::tr(QStringLiteral("audit.subtitle")), this),
                   1);
    // Left empty here; rebuild_cards fills it and empties it again on each refresh.
    cards_row_ = new QHBoxLayout();
    cards_row_->setSpacing(8);
    top->addLayout(cards_row_);
    column->addLayout(top);

    auto* filters = new QHBoxLayout();
    filters->setSpacing(8);
    search_ = new SearchBar(QStringLiteral("🔍  ") + i18n::tr(QStringLiteral("audit.search")), this);
    search_->setMinimumWidth(200);
    action_ = new QComboBox(this);
    // An empty data value means no filter; reload_list passes it on unchanged.
    action_->addItem(i18n::tr(QStringLiteral("audit.all_actions")), QString());
    for (const AuditActionIcon& a : AUDIT_ACTIONS) {
        const QString code = QString::fromLatin1(a.action);
        // The item text is the translated label, while the item data is the stored code that the
        // filter needs.
        action_->addItem(AuditLogModel::action_text(code), code);
    }
    level_ = new QComboBox(this);
    level_->addItem(i18n::tr(QStringLiteral("audit.all_levels")), QString());
    const std::pair<const char*, const char*> levels[] = {
        {"info", "🔵"}, {"warning", "🟠"}, {"critical", "🔴"}};
    for (const auto& [code, dot] : levels) {
        const QString c = QString::fromLatin1(code);
        // As with actions, the data holds the severity code and the text carries the dot and the
        // translated label.
        level_->addItem(QString::fromUtf8(dot) + u' ' + AuditLogModel::severity_text(c), c);
    }
    // Filled by reload_users; empty until the first refresh.
    user_ = new QComboBox(this);
    user_->setMinimumWidth(140);
    const QDate today = QDate::currentDate();
    // The default range runs from seven days ago to today.
    from_ = date_box(today.addDays(-7), this);
    to_ = date_box(today, this);
    refresh_button_ = new QPushButton(QStringLiteral("↻"), this);
    refresh_button_->setObjectName(QStringLiteral("btn_ghost"));
    refresh_button_->setToolTip(i18n::tr(QStringLiteral("common.refresh")));
    refresh_button_->setMinimumSize(36, 36);
    for (QComboBox* box : {action_, level_, user_}) box->setMinimumHeight(36);
    search_->setMinimumHeight(36);
    filters->addWidget(search_, 2);
    filters->addWidget(action_, 1);
    filters->addWidget(level_, 1);
    filters->addWidget(user_, 1);
    filters->addWidget(from_);
    filters->addWidget(to_);
    filters->addWidget(refresh_button_);
    column->addLayout(filters);

    model_ = new AuditLogModel(this);
    view_ = new QTableView(this);
    view_->setObjectName(QStringLiteral("audit_table"));
    view_->setModel(model_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setAlternatingRowColors(true);
    view_->setWordWrap(false);
    view_->verticalHeader()->hide();
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->verticalHeader()->setDefaultSectionSize(36);
    QHeaderView* header = view_->horizontalHeader();
    header->setDefaultAlignment(Qt::AlignVCenter | Qt::AlignLeading);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setSectionResizeMode(AuditLogModel::Description, QHeaderView::Stretch);
    view_->setColumnWidth(AuditLogModel::Time, 150);
    view_->setColumnWidth(AuditLogModel::User, 130);
    view_->setColumnWidth(AuditLogModel::Action, 160);
    view_->setColumnWidth(AuditLogModel::Level, 80);
    column->addWidget(view_, 1);

    auto* hint = new QLabel(QStringLiteral("💡  ") + i18n::tr(QStringLiteral("audit.hint")), this);
    hint->setTextFormat(Qt::PlainText);
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color:#64748B;"));
    column->addWidget(hint);

    // Every keystroke restarts the single-shot timer, so the list reloads once, SEARCH_PAUSE_MS
    // after the last change.
    search_pause_ = new QTimer(this);
    search_pause_->setSingleShot(true);
    search_pause_->setInterval(SEARCH_PAUSE_MS);
    connect(search_, &QLineEdit::textChanged, search_pause_, qOverload<>(&QTimer::start));
    connect(search_pause_, &QTimer::timeout, this, &AuditScreen::reload_list);
    for (QComboBox* box : {action_, level_, user_})
        connect(box, &QComboBox::currentIndexChanged, this, &AuditScreen::reload_list);
    for (QDateEdit* box : {from_, to_})
        connect(box, &QDateEdit::dateChanged, this, &AuditScreen::reload_list);
    connect(refresh_button_, &QPushButton::clicked, this, &AuditScreen::refresh);
    // Paging errors raised while scrolling arrive here as a message; errors on a full reload are
    // caught in reload_list.
    connect(model_, &AuditLogModel::load_failed, this,
            [this](const QString& message) { ui::alert(this, message); });
}

void AuditScreen::rebuild_cards() {
    // deleteLater rather than delete, since a card may still be in use by pending events.
    for (QFrame* card : cards_) {
        cards_row_->removeWidget(card);
        card->deleteLater();
    }
    cards_.clear();
    card_values_.clear();
    audit::TodayActivity today;
    try {
        // If counting fails the old cards are already gone, so the row stays empty until a later
        // refresh succeeds.
        today = audit::count_today_activity();
    } catch (const std::exception& e) {
        ui::alert(this, pos_ui::error_text(e));
        return;
    }
    // Each card's value, caption key and colour, in the order that card_values exposes.
    const struct {
        int value;
        const char* key;
        const char* color;
    } figures[] = {{today.total, "audit.stat_today", "#3B82F6"},
                   {today.warnings, "audit.stat_sensitive", "#D97706"},
                   {today.logins, "audit.stat_logins", "#059669"}};
    for (const auto& f : figures) {
        const QColor c(QString::fromLatin1(f.color));
        auto* card = new QFrame(this);
        card->setObjectName(QStringLiteral("audit_card"));
        card->setMinimumWidth(110);
        // The background uses the card colour at alpha 26 out of 255 as a faint tint, and the text
        // uses the same colour at full strength.
        card->setStyleSheet(
            QStringLiteral(
                "QFrame#audit_card { background: rgba(%1, %2, %3, 26); border-radius: 10px; }"
                " QLabel { background: transparent; color: %4; font-weight: bold;"
                " font-size: 13px; }")
                .arg(c.red())
                .arg(c.green())
                .arg(c.blue())
                .arg(c.name()));
        auto* inner = new QVBoxLayout(card);
        inner->setContentsMargins(12, 6, 12, 6);
        inner->setSpacing(0);
        auto* value = new QLabel(QString::number(f.value), card);
        value->setAlignment(Qt::AlignCenter);
        auto* label = new QLabel(i18n::tr(QString::fromLatin1(f.key)), card);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        inner->addWidget(value);
        inner->addWidget(label);
        cards_row_->addWidget(card);
        cards_.append(card);
        card_values_.append(value);
    }
}

void AuditScreen::reload_users() {
    // The selected user's uuid is kept so the same user can be selected again after the list is
    // rebuilt.
    const QString chosen = user_->currentData().toString();
    // Blocking signals stops clear, addItem and setCurrentIndex from each triggering reload_list;
    // refresh reloads the list itself afterwards.
    const QSignalBlocker block(user_);
    user_->clear();
    user_->addItem(i18n::tr(QStringLiteral("audit.all_users")), QString());
    try {
        for (const audit::LoggedUser& u : audit::get_distinct_users())
            user_->addItem(u.user_name.isEmpty() ? QStringLiteral("—") : u.user_name, u.user_uuid);
    } catch (const std::exception& e) {
        // On failure only the "all users" entry remains.
        ui::alert(this, pos_ui::error_text(e));
    }
    // A user who no longer appears, or no earlier choice, falls back to index 0, which is all
    // users.
    const int again = chosen.isEmpty() ? 0 : user_->findData(chosen);
    user_->setCurrentIndex(again < 0 ? 0 : again);
}

void AuditScreen::reload_list() {
    // Stops a pending search pause so the same filters are not loaded a second time when it would
    // fire.
    search_pause_->stop();
    audit::LogFilter f;
    f.search = search_->text().trimmed();
    f.action = action_->currentData().toString();
    f.severity = level_->currentData().toString();
    f.user_uuid = user_->currentData().toString();
    // Dates are passed in the same yyyy-MM-dd form the boxes show.
    f.date_from = from_->date().toString(QStringLiteral("yyyy-MM-dd"));
    f.date_to = to_->date().toString(QStringLiteral("yyyy-MM-dd"));
    try {
        // set_filter throws after emptying the model, so a bad filter leaves an empty list and an
        // alert.
        model_->set_filter(f);
    } catch (const std::exception& e) {
        ui::alert(this, pos_ui::error_text(e));
    }
}

void AuditScreen::refresh() {
    // Users come first so the user filter holds a current list before the list reload reads its
    // selection.
    reload_users();
    rebuild_cards();
    reload_list();
}
