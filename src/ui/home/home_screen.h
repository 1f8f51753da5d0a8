#pragma once

// The first screen after a manager's login: buttons to the screens the role
// may open, and a column of today's figures (debts, today against yesterday,
// the month, profit, best sellers, products to restock, products that stopped
// selling, loyalty points) with two small charts, sales by hour today and by
// day over the last 30 days.
//
// The figures are read on a worker thread with a connection of its own and
// applied when they arrive, so a year of sales never freezes the window; a
// refresh asked for while one is running runs once more after it.

#include "modules/dashboard/dashboard.h"

#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <functional>

class QGridLayout;
class QThread;
class QVBoxLayout;

namespace ui {
class BarChart;
}

// A quick-access button: its icon over its label, in its own colours.
class IconButton : public QPushButton {
    Q_OBJECT
public:
    IconButton(const QString& icon, const QString& label, const QString& color,
               const QString& background, QWidget* parent = nullptr);
    QString label() const { return label_->text(); }

private:
    QLabel* label_ = nullptr;
};

class HomeScreen : public QWidget {
    Q_OBJECT
public:
    // One row of the quick-access grid.
    struct QuickIcon {
        const char* key;  // translation key
        const char* icon;
        const char* screen;
        const char* color;
        const char* background;
        int level;  // lowest role level that sees it
    };
    static const QList<QuickIcon>& QUICK_ICONS();
    static constexpr int REFRESH_MS = 60'000;

    explicit HomeScreen(QWidget* parent = nullptr);
    ~HomeScreen() override;

    // What reads the figures (on the worker thread); the tests slow it down
    // to watch the window keep going. Returns the one it replaces.
    using Loader = std::function<dashboard::Figures()>;
    static Loader set_loader(Loader loader);

    // "1,250" for a whole value, else up to three decimals ("1,250.5").
    static QString fmt_figure(Money value);
    static QString fmt_figure(Qty value);

    // ---- for the tests ----
    bool loading() const { return worker_ != nullptr; }
    const dashboard::Figures& figures() const { return figures_; }
    QList<IconButton*> quick_buttons() const { return quick_buttons_; }
    QWidget* figures_column() const { return column_; }
    ui::BarChart* hour_chart() const { return hour_chart_; }
    ui::BarChart* day_chart() const { return day_chart_; }
    QTimer* refresh_timer() { return &timer_; }
    QPushButton* refresh_button() const { return refresh_btn_; }

public Q_SLOTS:
    // Reads the figures again (in the background) and rebuilds the column.
    void refresh();

Q_SIGNALS:
    void navigate(const QString& screen);
    // A refresh has landed and the column shows it.
    void figures_shown();

private:
    void build_quick_access(QVBoxLayout* into);
    void apply(const dashboard::Figures& figures);
    void rebuild_column();
    void update_clock();

    QTimer timer_;
    QTimer clock_timer_;
    QLabel* clock_ = nullptr;
    QPushButton* refresh_btn_ = nullptr;
    QList<IconButton*> quick_buttons_;
    QVBoxLayout* column_box_ = nullptr;
    QWidget* column_ = nullptr;
    ui::BarChart* hour_chart_ = nullptr;
    ui::BarChart* day_chart_ = nullptr;
    QThread* worker_ = nullptr;
    bool again_ = false;
    dashboard::Figures figures_;
};
