/*
 * Builds the dashboard: a header with a clock and a refresh button, a quick-access grid filtered
 * by the session's role level, and a column of figure cards drawn from a dashboard::Figures.
 * refresh() loads the figures on a worker thread through a replaceable loader. It then hands them
 * to apply() on the GUI thread, which stores them in figures_ and has rebuild_column discard and
 * redraw the whole column. Requests that arrive while a load runs are folded into one more load
 * after it. Two timers drive the screen: periodic refreshes while visible, and a clock update
 * every five seconds.
 */
#include "ui/home/home_screen.h"

#include "core/clock.h"
#include "core/i18n/i18n.h"
#include "core/session/session.h"
#include "core/themes/themes.h"
#include "ui/widgets/bar_chart.h"
#include "ui/widgets/simple_widgets.h"
#include "utils/format/format.h"

#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLocale>
#include <QScrollArea>
#include <QThread>
#include <QTimeZone>
#include <QVBoxLayout>

#include <memory>

namespace {

QString t(const char* key) { return i18n::tr(QString::fromLatin1(key)); }
QString t(const char* key, const i18n::Params& params) {
    return i18n::tr(QString::fromLatin1(key), params);
}
QString u8(const char* text) { return QString::fromUtf8(text); }

// Holds the loader set by set_loader for the whole program; while it is empty, refresh falls back
// to dashboard::get_figures.
HomeScreen::Loader& loader_slot() {
    static HomeScreen::Loader loader;
    return loader;
}

QLabel* text_label(const QString& text, QWidget* parent, const QString& style = QString()) {
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);  // names come from the shop's data
    l->setText(text);
    if (!style.isEmpty()) l->setStyleSheet(style);
    return l;
}

// A card with its icon and title over a divider; the caller fills `body`.
QFrame* section(const QString& icon, const QString& title, QWidget* parent, QVBoxLayout** body) {
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("card"));
    auto* box = new QVBoxLayout(card);
    box->setContentsMargins(16, 12, 16, 12);
    box->setSpacing(8);
    box->addWidget(text_label(icon + QStringLiteral("  ") + title, card,
                              QStringLiteral("font-size:15px; font-weight:bold;")));
    box->addWidget(new Divider(card));
    *body = box;
    // Callers append their rows through the card's own layout, below the divider.
    return card;
}

// A line of a list section: its rank when it has one and the name at the
// reading start, the figures at the end. A name is placed by the screen's
// direction, not by its own letters, so an Arabic name in an English screen
// still starts its line.
QWidget* list_row(int rank, const QString& name, const QList<QPair<QString, QString>>& figures,
                  QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("home_row"));
    row->setStyleSheet(QStringLiteral("background:transparent;"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 2, 0, 2);
    line->setSpacing(14);
    // Rank 0 means an unranked list, such as the stock sections, and adds no '#n' label.
    if (rank > 0)
        line->addWidget(text_label(QStringLiteral("#%1").arg(rank), row,
                                   QStringLiteral("color:#64748B; font-size:13px;")));
    auto* shown = text_label(name, row, QStringLiteral("font-size:13px;"));
    const bool rtl = QGuiApplication::layoutDirection() == Qt::RightToLeft;
    // AlignAbsolute makes Left and Right literal rather than mirrored, so the side is chosen here
    // from the application's direction instead of being flipped again by Qt.
    shown->setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter |
                        (rtl ? Qt::AlignRight : Qt::AlignLeft));
    line->addWidget(shown, 1);
    for (const auto& [text, color] : figures)
        line->addWidget(text_label(
            text, row, QStringLiteral("color:%1; font-size:13px; font-weight:bold;").arg(color)));
    return row;
}

// Puts a divider between entries: none before the first, and one before each later entry.
void add_rule(QVBoxLayout* body, QWidget* parent, bool first) {
    if (!first) body->addWidget(new Divider(parent));
}

QString money_text(Money m) { return HomeScreen::fmt_figure(m) + u' ' + t("common.currency"); }

// A stored UTC time as a local QDateTime; invalid when it cannot be read.
QDateTime stored_time(const QString& stamp) {
    // Only the first 19 characters, 'YYYY-MM-DDTHH:MM:SS', are parsed, dropping any fractional
    // seconds or zone suffix. The result is then marked as UTC, so secsTo compares it correctly
    // with now_utc.
    QDateTime d = QDateTime::fromString(stamp.left(19), Qt::ISODate);
    if (!d.isValid()) return {};
    d.setTimeZone(QTimeZone::utc());
    return d;
}

}  // namespace

// ---- IconButton -----------------------------------------------------------

IconButton::IconButton(const QString& icon, const QString& label, const QString& color,
                       const QString& background, QWidget* parent)
    : QPushButton(parent) {
    setObjectName(QStringLiteral("icon_button"));
    setFixedSize(108, 90);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("QPushButton#icon_button{background:%1; border:none;"
                                 " border-radius:12px;} QPushButton#icon_button:hover{"
                                 "border:1px solid %2;} QLabel{color:%2; background:transparent;"
                                 " border:none;}")
                      .arg(background, color));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(6, 8, 6, 8);
    box->setSpacing(4);
    auto* glyph = text_label(icon, this, QStringLiteral("font-size:24px;"));
    glyph->setAlignment(Qt::AlignCenter);
    label_ = text_label(label, this, QStringLiteral("font-size:12px; font-weight:bold;"));
    label_->setAlignment(Qt::AlignCenter);
    label_->setWordWrap(true);
    for (QLabel* l : {glyph, label_}) {
        // The labels let mouse events through, so a click anywhere on the tile reaches the button.
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        box->addWidget(l);
    }
    // The button has no text of its own, so the label serves as its accessible name.
    setAccessibleName(label);
}

// ---- HomeScreen -------------------------------------------------------------

const QList<HomeScreen::QuickIcon>& HomeScreen::QUICK_ICONS() {
    // The last field is the minimum role level. build_quick_access skips icons above
    // session().role_level, so level 2 sees pos, shifts, inventory, crm, debts and reports.
    static const QList<QuickIcon> icons{
        {i18n::tr_key("nav.pos"), "🛒", "pos", "#2563EB", "#EFF6FF", 1},
        {i18n::tr_key("nav.shifts"), "🧾", "shifts", "#16A34A", "#F0FDF4", 1},
        {i18n::tr_key("nav.inventory"), "📦", "inventory", "#EA580C", "#FFF7ED", 2},
        {i18n::tr_key("nav.crm"), "👥", "crm", "#9333EA", "#FDF4FF", 2},
        {i18n::tr_key("nav.debts"), "💳", "debts", "#E11D48", "#FFF1F2", 2},
        {i18n::tr_key("nav.accounting"), "📊", "accounting", "#0D9488", "#F0FDFA", 3},
        {i18n::tr_key("nav.reports"), "📈", "reports", "#3B82F6", "#EFF6FF", 2},
        {i18n::tr_key("nav.hr"), "👤", "hr", "#7C3AED", "#F5F3FF", 3},
        {i18n::tr_key("nav.audit"), "📋", "audit", "#64748B", "#F8FAFC", 3},
        {i18n::tr_key("nav.settings"), "⚙️", "settings", "#94A3B8", "#F8FAFC", 3},
    };
    return icons;
}

HomeScreen::Loader HomeScreen::set_loader(Loader loader) {
    // Returns the previous loader so a caller can restore it.
    return std::exchange(loader_slot(), std::move(loader));
}

QString HomeScreen::fmt_figure(Money value) {
    // fmt_amount groups the thousands; the decimals it always writes are
    // trimmed to those that say something.
    QString text = fmt_amount(value, QString()).trimmed();
    // Only a number with a decimal point loses trailing zeros. So 100 stays 100, while 1,250.50
    // becomes 1,250.5 and 3.00 becomes 3.
    if (text.contains(u'.')) {
        while (text.endsWith(u'0')) text.chop(1);
        if (text.endsWith(u'.')) text.chop(1);
    }
    // A tiny negative value that trims down to -0 is shown as plain 0.
    if (text == QLatin1String("-0")) text = QStringLiteral("0");
    return text;
}

// Reuses the money formatting on the quantity's raw units.
QString HomeScreen::fmt_figure(Qty value) { return fmt_figure(Money::from_units(value.units())); }

HomeScreen::HomeScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("home_screen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 18, 24, 12);
    outer->setSpacing(12);

    auto* header = new QHBoxLayout();
    header->setSpacing(12);
    header->addWidget(new PageTitle(t("home.title"), QString(), this));
    // Filled by update_clock, which the constructor calls once the layout is built.
    clock_ = text_label(QString(), this, QStringLiteral("font-size:14px;"));
    clock_->setObjectName(QStringLiteral("home_clock"));
    header->addWidget(clock_);
    header->addStretch(1);
    refresh_btn_ = new QPushButton(QStringLiteral("🔄  ") + t("home.refresh"), this);
    refresh_btn_->setObjectName(QStringLiteral("secondary_btn"));
    refresh_btn_->setMinimumHeight(36);
    connect(refresh_btn_, &QPushButton::clicked, this, &HomeScreen::refresh);
    header->addWidget(refresh_btn_);
    outer->addLayout(header);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("home_content"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 6, 0);
    column->setSpacing(14);
    build_quick_access(column);
    // column_box_ is kept so rebuild_column can insert each new column before the closing stretch
    // added next.
    column_box_ = column;
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    // Draws the column from figures_ as it stands, before any load has run.
    rebuild_column();
    update_clock();

    // REFRESH_MS paces the figures; the separate five-second clock timer below keeps running while
    // the screen is hidden.
    timer_.setInterval(REFRESH_MS);
    // A hidden screen reads nothing: showing it refreshes it anyway.
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (isVisible()) refresh();
    });
    timer_.start();
    clock_timer_.setInterval(5'000);
    connect(&clock_timer_, &QTimer::timeout, this, &HomeScreen::update_clock);
    clock_timer_.start();
}

HomeScreen::~HomeScreen() {
    // The worker writes into a result this screen no longer reads; it is
    // waited for so that no thread outlives the screen it reports to.
    if (worker_) {
        // Disconnecting first keeps the finished handler from running against a screen that is
        // being destroyed.
        worker_->disconnect(this);
        worker_->wait();
        delete worker_;
    }
}

void HomeScreen::build_quick_access(QVBoxLayout* into) {
    QVBoxLayout* body = nullptr;
    QFrame* card = section(QStringLiteral("🚀"), t("home.quick_access"), this, &body);
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    const themes::ThemeVars vars = themes::current_theme_vars();
    const QString surface = vars.value(QStringLiteral("surface"));
    // Judges darkness from the surface colour's red pair read as text, taking '#RRGGBB' form: '1E'
    // sorts before '80' and counts as dark, while 'F8' does not. Dark themes then get surface2
    // instead of each icon's light background.
    const bool dark = surface.mid(1, 2).toUpper() < QStringLiteral("80");
    const int level = session().role_level;
    int n = 0;
    for (const QuickIcon& q : QUICK_ICONS()) {
        // Icons above the user's role level are left out entirely, not disabled.
        if (level < q.level) continue;
        auto* b = new IconButton(
            u8(q.icon), i18n::tr(QString::fromLatin1(q.key)), QString::fromLatin1(q.color),
            dark ? vars.value(QStringLiteral("surface2")) : QString::fromLatin1(q.background),
            card);
        const QString screen = QString::fromLatin1(q.screen);
        connect(b, &QPushButton::clicked, this, [this, screen] { Q_EMIT navigate(screen); });
        // n counts only the icons shown, so hidden ones leave no gaps. At five per row, the sixth
        // icon starts row 1.
        grid->addWidget(b, n / 5, n % 5);
        quick_buttons_.append(b);
        ++n;
    }
    // An empty sixth column takes the spare width, keeping the tiles packed together at the start
    // of the row.
    grid->setColumnStretch(5, 1);
    body->addLayout(grid);
    into->addWidget(card);
}

void HomeScreen::update_clock() {
    const QDateTime now = clock_::now_utc().toLocalTime();
    const QString text = now.toString(QStringLiteral("HH:mm")) + QStringLiteral("    ") +
                         now.toString(QStringLiteral("dd/MM/yyyy"));
    // Sets the text only when the minute or day has changed, since the timer fires every five
    // seconds.
    if (clock_->text() != text) clock_->setText(text);
}

void HomeScreen::refresh() {
    update_clock();
    // A load in progress is not restarted. The request is remembered in again_ and served once the
    // load ends, however many requests arrive meanwhile.
    if (worker_) {
        again_ = true;
        return;
    }
    // The shared result outlives both lambdas: the worker writes it, and the finished handler
    // reads it on the GUI thread.
    auto result = std::make_shared<dashboard::Figures>();
    // The loader is copied now, so a later set_loader does not affect a load already started.
    Loader load = loader_slot() ? loader_slot() : Loader(&dashboard::get_figures);
    worker_ = QThread::create([result, load] { *result = load(); });
    worker_->setObjectName(QStringLiteral("home_figures"));
    // The receiver lives on the GUI thread, so finished is queued there and apply builds its
    // widgets on that thread.
    connect(worker_, &QThread::finished, this, [this, result] {
        // worker_ is cleared before apply and the again_ check, so the follow-up refresh can start
        // a new thread.
        worker_->deleteLater();
        worker_ = nullptr;
        apply(*result);
        if (std::exchange(again_, false)) refresh();
    });
    worker_->start(QThread::LowPriority);
}

void HomeScreen::apply(const dashboard::Figures& figures) {
    figures_ = figures;
    rebuild_column();
    // Emitted after the column is rebuilt, so listeners see the new widgets.
    Q_EMIT figures_shown();
}

void HomeScreen::rebuild_column() {
    // The old column is taken out of the layout at once but deleted only when control returns to
    // the event loop.
    if (column_) {
        column_box_->removeWidget(column_);
        column_->deleteLater();
    }
    // Chart pointers are cleared because their widgets go with the old column; the chart section
    // below sets them again.
    hour_chart_ = nullptr;
    day_chart_ = nullptr;
    column_ = new QWidget(column_box_->parentWidget());
    column_->setObjectName(QStringLiteral("home_figures"));
    auto* col = new QVBoxLayout(column_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(14);
    const dashboard::Figures& f = figures_;

    // The error note appears only for a failed load that reported a message.
    if (!f.ok && !f.error.isEmpty()) {
        auto* note = text_label(t("home.load_failed", {{QStringLiteral("err"), f.error}}), column_,
                                QStringLiteral("color:#DC2626; font-size:13px;"));
        note->setObjectName(QStringLiteral("home_error"));
        note->setWordWrap(true);
        col->addWidget(note);
    }

    // 1. Debts owed to and by the shop, and the overdue banner.
    if (f.debts && (f.debts->total_receivable != Money() || f.debts->total_payable != Money())) {
        // Reached only when debts were loaded and at least one total is non-zero; the overdue
        // banner also needs a positive count.
        auto* pair = new QHBoxLayout();
        pair->setSpacing(14);
        auto* owed = new StatCard(t("home.customer_debts"), money_text(f.debts->total_receivable),
                                  QStringLiteral("👥"), QStringLiteral("#DC2626"), column_);
        owed->set_value(money_text(f.debts->total_receivable), t("home.total_owed_to_us"));
        auto* owe = new StatCard(t("home.supplier_debts"), money_text(f.debts->total_payable),
                                 QStringLiteral("🏭"), QStringLiteral("#D97706"), column_);
        owe->set_value(money_text(f.debts->total_payable), t("home.total_we_owe"));
        owed->setProperty("figure", QStringLiteral("receivable"));
        owe->setProperty("figure", QStringLiteral("payable"));
        pair->addWidget(owed, 1);
        pair->addWidget(owe, 1);
        col->addLayout(pair);
        if (f.debts->overdue_count > 0) {
            auto* banner = new QFrame(column_);
            banner->setObjectName(QStringLiteral("overdue_banner"));
            banner->setStyleSheet(QStringLiteral(
                "QFrame#overdue_banner{background:#FEF3C7; border:1px solid #F59E0B;"
                " border-radius:10px;} QLabel{color:#92400E; background:transparent;}"));
            auto* line = new QHBoxLayout(banner);
            line->setContentsMargins(14, 8, 14, 8);
            line->addWidget(
                text_label(QStringLiteral("⏰  ") +
                               t("home.overdue_count",
                                 {{QStringLiteral("n"), QString::number(f.debts->overdue_count)}}),
                           banner, QStringLiteral("font-weight:bold;")),
                1);
            auto* view = new QPushButton(t("home.view_debts"), banner);
            view->setObjectName(QStringLiteral("view_debts"));
            view->setMinimumHeight(32);
            connect(view, &QPushButton::clicked, this,
                    [this] { Q_EMIT navigate(QStringLiteral("debts")); });
            line->addWidget(view);
            col->addWidget(banner);
        }
    }

    // 2. Today's summary: six cards, three to a row.
    {
        QVBoxLayout* body = nullptr;
        QFrame* card = section(QStringLiteral("📊"), t("home.today_summary"), column_, &body);
        card->setProperty("section", QStringLiteral("today_summary"));
        auto* grid = new QGridLayout();
        grid->setSpacing(12);
        const Money diff = f.today - f.yest;
        // Equal days count as up and show '(+)'; diff is shown as an absolute amount after the
        // sign.
        const bool up = f.today >= f.yest;
        const Money profit = f.profit();
        // Zero revenue gives a margin of 0 instead of dividing by zero; otherwise a profit of 250
        // on revenue of 1,000 reads 25.0.
        const double margin =
            f.rev == Money() ? 0.0 : profit.to_double() / f.rev.to_double() * 100.0;
        // The month card names the local month and year in the interface language's locale.
        const QDate today = clock_::now_utc().toLocalTime().date();
        const QLocale locale(i18n::get_language());
        struct Figure {
            const char* id;
            QString label, icon, color, value, sub;
        };
        const Figure cards[] = {
            {"today", t("home.today_sales"), QStringLiteral("💰"), QStringLiteral("#2563EB"),
             money_text(f.today),
             t("home.vs_yesterday",
               {{QStringLiteral("sign"), up ? QStringLiteral("(+)") : QStringLiteral("(-)")},
                {QStringLiteral("v"), money_text(diff.abs())}})},
            {"count", t("home.invoice_count"), QStringLiteral("🧾"), QStringLiteral("#7C3AED"),
             fmt_figure(Money::whole(f.count)), t("home.invoices_today")},
            {"month", t("home.month_sales"), QStringLiteral("📅"), QStringLiteral("#0D9488"),
             money_text(f.month),
             locale.standaloneMonthName(today.month()) + u' ' + QString::number(today.year())},
            {"rev", t("home.revenue"), QStringLiteral("📈"), QStringLiteral("#0EA5E9"),
             money_text(f.rev), t("home.total_sales")},
            {"cost", t("common.cost"), QStringLiteral("📦"), QStringLiteral("#D97706"),
             money_text(f.cost), t("home.cost_of_goods")},
            {"profit", t("home.net_profit"), QStringLiteral("💵"),
             profit >= Money() ? QStringLiteral("#059669") : QStringLiteral("#DC2626"),
             money_text(profit),
             t("home.margin_pct", {{QStringLiteral("v"), QString::number(margin, 'f', 1)}})},
        };
        // Six cards at three per row fill two rows, so index 4 goes to row 1, column 1.
        int i = 0;
        for (const Figure& fig : cards) {
            auto* sc = new StatCard(fig.label, fig.value, fig.icon, fig.color, card);
            sc->set_value(fig.value, fig.sub);
            sc->setProperty("figure", QString::fromLatin1(fig.id));
            grid->addWidget(sc, i / 3, i % 3);
            ++i;
        }
        body->addLayout(grid);
        col->addWidget(card);
    }

    // The two charts side by side: today by hour, the last 30 days by day.
    {
        auto* pair = new QHBoxLayout();
        pair->setSpacing(14);
        const auto chart_card = [&](const char* title_key, const QString& icon,
                                    ui::BarChart** chart) {
            QVBoxLayout* body = nullptr;
            QFrame* card = section(icon, t(title_key), column_, &body);
            auto* c = new ui::BarChart(card);
            c->setMinimumHeight(170);
            c->set_empty_text(t("home.no_sales"));
            // Bar values use the same trimmed figure format as the cards.
            c->set_value_format(
                [](double v) { return HomeScreen::fmt_figure(Money::from_double(v)); });
            body->addWidget(c);
            pair->addWidget(card, 1);
            *chart = c;
        };
        chart_card("home.sales_by_hour", QStringLiteral("🕒"), &hour_chart_);
        chart_card("home.last_30_days", QStringLiteral("📆"), &day_chart_);
        hour_chart_->set_bar_color(QColor(QStringLiteral("#2563EB")));
        day_chart_->set_bar_color(QColor(QStringLiteral("#0D9488")));
        QStringList hours, days;
        QList<double> hour_values, day_values;
        // Hour labels are the bucket indexes 0, 1, 2 and so on of by_hour.
        for (int h = 0; h < f.by_hour.size(); ++h) {
            hours << QString::number(h);
            hour_values << f.by_hour[h].to_double();
        }
        // Days are labelled dd/MM, in the order by_day lists them.
        for (const dashboard::DayTotal& d : f.by_day) {
            days << d.day.toString(QStringLiteral("dd/MM"));
            day_values << d.total.to_double();
        }
        hour_chart_->set_data(hours, hour_values);
        day_chart_->set_data(days, day_values);
        col->addLayout(pair);
    }

    // 3. Today's best sellers.
    if (!f.top.isEmpty()) {
        QVBoxLayout* body = nullptr;
        QFrame* card = section(QStringLiteral("🏆"), t("home.top_today"), column_, &body);
        card->setProperty("section", QStringLiteral("top_today"));
        // Ranks start at 1, and every row after the first is preceded by a divider.
        for (int i = 0; i < f.top.size(); ++i) {
            const dashboard::TopSeller& s = f.top[i];
            add_rule(body, card, i == 0);
            body->addWidget(list_row(i + 1, s.name,
                                     {{t("home.pieces", {{QStringLiteral("v"), fmt_figure(s.qty)}}),
                                       QStringLiteral("#64748B")},
                                      {money_text(s.revenue), QStringLiteral("#059669")}},
                                     card));
        }
        col->addWidget(card);
    }

    // 4. Products to restock.
    if (!f.low.isEmpty()) {
        QVBoxLayout* body = nullptr;
        QFrame* card = section(QStringLiteral("⚠️"), t("home.needs_restock"), column_, &body);
        card->setProperty("section", QStringLiteral("needs_restock"));
        for (int i = 0; i < f.low.size(); ++i) {
            const dashboard::StockRow& s = f.low[i];
            add_rule(body, card, i == 0);
            // Zero or negative stock is shown as out of stock in red; anything else shows the
            // amount remaining in amber.
            const bool out = s.stock <= Qty();
            body->addWidget(
                list_row(0, s.name,
                         {{out ? QStringLiteral("⚠️  ") + t("home.out_of_stock")
                               : t("home.remaining", {{QStringLiteral("v"), fmt_figure(s.stock)}}),
                           out ? QStringLiteral("#DC2626") : QStringLiteral("#D97706")}},
                         card));
        }
        col->addWidget(card);
    }

    // 5. Products that stopped selling.
    if (!f.slow.isEmpty()) {
        QVBoxLayout* body = nullptr;
        QFrame* card = section(QStringLiteral("🐢"), t("home.slow_movers"), column_, &body);
        card->setProperty("section", QStringLiteral("slow_movers"));
        const QDateTime now = clock_::now_utc();
        for (int i = 0; i < f.slow.size(); ++i) {
            const dashboard::StockRow& s = f.slow[i];
            add_rule(body, card, i == 0);
            QString age;
            // An empty timestamp means the product was never sold; an unreadable one shows as
            // unknown rather than as an age.
            if (s.last_sold_at.isEmpty()) {
                age = t("home.never_sold");
            } else if (const QDateTime when = stored_time(s.last_sold_at); when.isValid()) {
                // Counts whole days, rounded down by integer division, so 100,000 seconds reads as
                // 1 day.
                age = t("home.last_sold_days",
                        {{QStringLiteral("n"), QString::number(when.secsTo(now) / 86'400)}});
            } else {
                age = t("home.unknown");
            }
            body->addWidget(
                list_row(0, s.name,
                         {{t("home.stock_of", {{QStringLiteral("v"), fmt_figure(s.stock)}}),
                           QStringLiteral("#D97706")},
                          {age, QStringLiteral("#64748B")}},
                         card));
        }
        col->addWidget(card);
    }

    // 6. Customers with the most loyalty points.
    if (f.points && !f.points->top_customers.isEmpty()) {
        QVBoxLayout* body = nullptr;
        // Reached only when points were loaded and some customer holds them; the title carries the
        // shop's total points.
        QFrame* card = section(
            QStringLiteral("🎁"),
            t("home.top_points", {{QStringLiteral("v"), fmt_figure(f.points->total_points)}}),
            column_, &body);
        card->setProperty("section", QStringLiteral("top_points"));
        for (int i = 0; i < f.points->top_customers.size(); ++i) {
            const crm::PointsHolder& p = f.points->top_customers[i];
            add_rule(body, card, i == 0);
            body->addWidget(list_row(
                i + 1, p.name,
                {{QStringLiteral("🎁  ") +
                      t("home.points_of", {{QStringLiteral("v"), fmt_figure(p.loyalty_points)}}),
                  QStringLiteral("#7C3AED")}},
                card));
        }
        col->addWidget(card);
    }

    // After the quick access, before the closing stretch.
    column_box_->insertWidget(column_box_->count() - 1, column_);
}
